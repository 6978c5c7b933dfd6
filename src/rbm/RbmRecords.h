#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rbm/RbmFormat.h"

// Where the image records of an RBM archive lie, and which of them share bytes. Rewriting
// the pixel data of an image whose record overlaps another's would change that other image
// too, so a replacement refuses such an image and `rbm list` names the overlap.
namespace tolvane {

// The bytes an image's record claims, [start, end): its 40-byte image header at ImageOffset
// and, when that header lies in the file, the ImageDataSize bytes behind it. The end may lie
// past the end of the file.
struct RbmRecordExtent {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

class RbmRecords {
public:
  RbmRecords(std::span<const std::uint8_t> file, const std::vector<TRBMIndexEntry>& index);

  const RbmRecordExtent& extent(std::size_t k) const { return extents_.at(k); }
  // Another image (from 0) whose record shares bytes with image k's: of those that do, the
  // one whose record starts first, the lower number on a tie; nullopt when none does.
  std::optional<std::size_t> overlapping(std::size_t k) const;

private:
  std::vector<RbmRecordExtent> extents_;  // by image, from 0
  std::vector<std::size_t> byStart_;      // the images ordered by their record's start, then number
  std::vector<std::uint64_t> reach_;      // the furthest end of the records up to each place of byStart_
};

// "RBM image 1: its record (offset 60, 260 bytes) overlaps the record of RBM image 2
// (offset 280, 140 bytes)".
std::string rbmOverlapProblem(const RbmRecords& records, std::size_t k, std::size_t other);

}  // namespace tolvane
