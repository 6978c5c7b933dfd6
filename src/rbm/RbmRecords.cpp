/*
 * Works out which bytes of the file each image record claims and finds, for a given image, another
 * record that shares some of them. The constructor computes the extents, sorts the images by start
 * and keeps a running maximum of the ends. With these overlapping needs two binary searches and a
 * look at one neighbour instead of comparing every pair.
 */
#include "rbm/RbmRecords.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace tolvane {
namespace {

// The sums are 64-bit, so an offset near 2^32 cannot wrap. A record at 60 with an ImageDataSize of
// 220 gives 60 + 40 + 220, the extent [60, 320). If the header itself runs past the file, its size
// field is not read and the extent stays at 40 bytes.
RbmRecordExtent claimedRecord(std::span<const std::uint8_t> file, const TRBMIndexEntry& entry) {
  const std::uint64_t start = entry.ImageOffset;
  std::uint64_t end = start + TRBMImageHeader::kSize;
  if (end <= file.size())
    end += TRBMImageHeader::read(file.subspan(static_cast<std::size_t>(start), TRBMImageHeader::kSize))
               .ImageDataSize;
  return {start, end};
}

std::string recordText(const RbmRecordExtent& record) {
  return "(offset " + std::to_string(record.start) + ", " + std::to_string(record.end - record.start) +
         " bytes)";
}

}  // namespace

RbmRecords::RbmRecords(std::span<const std::uint8_t> file, const std::vector<TRBMIndexEntry>& index) {
  extents_.reserve(index.size());
  for (const auto& entry : index) extents_.push_back(claimedRecord(file, entry));
  byStart_.resize(index.size());
  std::iota(byStart_.begin(), byStart_.end(), std::size_t{0});
  // The image number breaks ties, so the order is strict and the lower_bound in overlapping lands
  // exactly on image k.
  std::sort(byStart_.begin(), byStart_.end(), [this](std::size_t a, std::size_t b) {
    return std::tie(extents_[a].start, a) < std::tie(extents_[b].start, b);
  });
  reach_.reserve(index.size());
  std::uint64_t furthest = 0;
  // A running maximum never falls, which is what lets overlapping search reach_ with upper_bound.
  for (const auto k : byStart_) reach_.push_back(furthest = std::max(furthest, extents_[k].end));
}

// Take records [60, 320), [100, 140) and [280, 420). reach_ is 320, 320, 420. For the third, the
// first reach above 280 is at place 0, so the first image is the answer. Records that merely
// touch, one ending where the next starts, do not overlap.
std::optional<std::size_t> RbmRecords::overlapping(std::size_t k) const {
  const auto& record = extent(k);
  const auto place = static_cast<std::size_t>(
      std::lower_bound(byStart_.begin(), byStart_.end(), k, [this, &record](std::size_t other, std::size_t self) {
        return std::tie(extents_[other].start, other) < std::tie(record.start, self);
      }) -
      byStart_.begin());
  // Every record placed before image k's starts at or before it: the first of them to reach
  // past k's start overlaps it and starts first.
  const auto reaching = std::upper_bound(reach_.begin(), reach_.begin() + std::ptrdiff_t(place), record.start);
  if (reaching != reach_.begin() + std::ptrdiff_t(place)) return byStart_[std::size_t(reaching - reach_.begin())];
  // Otherwise the record placed next starts first of those at or behind k's start.
  if (place + 1 < byStart_.size() && extents_[byStart_[place + 1]].start < record.end) return byStart_[place + 1];
  return std::nullopt;
}

std::string rbmOverlapProblem(const RbmRecords& records, std::size_t k, std::size_t other) {
  return rbmImageLabel(k) + ": its record " + recordText(records.extent(k)) + " overlaps the record of " +
         rbmImageLabel(other) + " " + recordText(records.extent(other));
}

}  // namespace tolvane
