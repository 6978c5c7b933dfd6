/*
 * Builds a new archive from an old one by replacing the pixel data of chosen images. The
 * constructor does all checking and arithmetic: it validates each target, patches its sizes, sorts
 * the targets by position and shifts the index offsets. Afterwards pieces lists the spans that
 * make up the result, and size, bytes and save all walk that list. The old archive and the new
 * streams are referred to, not copied.
 */
#include "rbm/RbmSplice.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/Errors.h"
#include "base/Files.h"
#include "rbm/RbmArchive.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxArchiveSize = std::numeric_limits<std::uint32_t>::max();

std::string tooLong(std::uint64_t newSize) {
  return " would make the archive " + std::to_string(newSize) +
         " bytes long, more than its 32-bit offsets can address";
}

// A stream must leave room for the 40 header bytes, because RecordSize holds their sum in 32 bits.
// With a single replacement an oversized archive is blamed on that image; with several, only the
// total can be named.
void checkFits(std::span<const RbmReplacement> replacements, std::uint64_t newSize) {
  for (const auto& replacement : replacements)
    if (replacement.stream.size() > kMaxArchiveSize - TRBMImageHeader::kSize ||
        (replacements.size() == 1 && newSize > kMaxArchiveSize))
      throw Error(rbmImageLabel(replacement.k),
                  std::to_string(replacement.stream.size()) + " bytes of pixel data" + tooLong(newSize));
  if (newSize > kMaxArchiveSize)
    throw Error("the new pixel data of " + std::to_string(replacements.size()) + " images" + tooLong(newSize));
}

// A second replacement of one image would subtract its old length twice and leave two targets over
// the same bytes.
void checkOnce(std::vector<bool>& replaced, std::size_t k) {
  if (replaced[k]) throw Error(rbmImageLabel(k), "given new pixel data twice");
  replaced[k] = true;
}

}  // namespace

std::span<const std::uint8_t> rbmSpliceTarget(std::span<const std::uint8_t> archive, const TRBMHeader& header,
                                              const std::vector<TRBMIndexEntry>& index, const RbmRecords& records,
                                              std::size_t k) {
  if (k >= index.size())
    throw Error("There is no " + rbmImageLabel(k) + ": the archive has " + std::to_string(index.size()) +
                " images");
  const auto& entry = index[k];
  // pieces writes the header and index as one block and continues from its end, so no target may
  // start before that point.
  if (entry.ImageOffset < header.indexEnd())
    throw Error(rbmImageLabel(k), "its record at offset " + std::to_string(entry.ImageOffset) +
                                      " lies inside the header and index (" + std::to_string(header.indexEnd()) +
                                      " bytes)");
  const auto pixels = rbmPixelData(archive, k, entry, readRBMImageHeader(archive, k, entry));
  // New pixel data for an image whose record shares bytes with another's would change both.
  if (const auto other = records.overlapping(k))
    throw Error(rbmOverlapProblem(records, k, *other) + ": replacing it would change " + rbmImageLabel(*other) +
                " too");
  return pixels;
}

// The temporary array lives until the delegated constructor returns. That is long enough, since
// only the stream spans inside it are kept.
RbmSplice::RbmSplice(std::span<const std::uint8_t> archive, std::size_t k, std::span<const std::uint8_t> stream)
    : RbmSplice(archive, std::span<const RbmReplacement>(std::array{RbmReplacement{k, stream}})) {}

RbmSplice::RbmSplice(std::span<const std::uint8_t> archive, std::span<const RbmReplacement> replacements)
    : archive_(archive) {
  const auto header = readRBMHeader(archive);
  auto index = readRBMIndex(archive, header);
  // Built from the offsets as they stand in the file, before any entry is changed.
  const RbmRecords records(archive, index);
  std::vector<bool> replaced(index.size());
  std::uint64_t newSize = archive.size();
  for (const auto& replacement : replacements) {
    const auto pixels = rbmSpliceTarget(archive, header, index, records, replacement.k);
    checkOnce(replaced, replacement.k);
    auto& entry = index[replacement.k];
    auto image = readRBMImageHeader(archive, replacement.k, entry);
    // With an equal length both size fields keep their old values, whatever RecordSize held.
    if (replacement.stream.size() != pixels.size()) {
      image.ImageDataSize = static_cast<std::uint32_t>(replacement.stream.size());
      entry.RecordSize = image.ImageDataSize + static_cast<std::uint32_t>(TRBMImageHeader::kSize);
    }
    Target target{replacement.stream, {}, entry.ImageOffset,
                  static_cast<std::uint64_t>(pixels.data() - archive.data()) + pixels.size()};
    image.write(target.imageHeader);
    targets_.push_back(target);
    // Subtracting first cannot go below zero, since the old pixel data of separate records are
    // distinct parts of the archive.
    newSize = newSize - pixels.size() + replacement.stream.size();
  }
  // The narrowing casts above may have cut a length that is too large. This throws before any such
  // value is written to index_.
  checkFits(replacements, newSize);
  // Records do not overlap, so the targets lie in the same order by start and by end.
  std::sort(targets_.begin(), targets_.end(),
            [](const Target& a, const Target& b) { return a.recordStart < b.recordStart; });

  // moved[i]: the sum of the length changes of the first i targets. Unsigned arithmetic:
  // adding it moves an offset modulo 2^32.
  std::vector<std::uint32_t> moved(targets_.size() + 1, 0);
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    const auto& target = targets_[i];
    // Recovers the old pixel length from the record: 320 - 60 - 40 = 220. A new stream of 200
    // bytes then adds -20, held as 4294967276.
    const auto oldLength = target.pixelEnd - target.recordStart - TRBMImageHeader::kSize;
    moved[i + 1] = moved[i] + static_cast<std::uint32_t>(target.stream.size() - oldLength);
  }
  for (auto& entry : index) {
    // Counts the targets whose old pixel data ends at or before this entry's offset. With a target
    // ending at 320 and shortened by 20, an entry at 320 wraps to 300, while the target's own
    // entry at 60 stays.
    const auto before = std::upper_bound(targets_.begin(), targets_.end(), std::uint64_t{entry.ImageOffset},
                                         [](std::uint64_t offset, const Target& t) { return offset < t.pixelEnd; });
    entry.ImageOffset += moved[static_cast<std::size_t>(before - targets_.begin())];
  }
  // Starts from the old bytes so that the header is kept, then overwrites each entry in its old
  // place.
  index_.assign(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(header.indexEnd()));
  for (std::size_t j = 0; j < index.size(); ++j)
    index[j].write(std::span(index_).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * j));
}

// Header and index; then for each target in the order of the file, the bytes before its
// record, its image header and its new pixel data; then the rest of the archive.
std::vector<std::span<const std::uint8_t>> RbmSplice::pieces() const {
  std::vector<std::span<const std::uint8_t>> pieces{index_};
  std::uint64_t at = index_.size();
  for (const auto& target : targets_) {
    // The gap is empty when a record starts right where the previous piece ended; an empty span
    // adds nothing to the output.
    pieces.push_back(archive_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(target.recordStart - at)));
    pieces.push_back(target.imageHeader);
    pieces.push_back(target.stream);
    // Continuing from the old end is what drops the old header and pixel data.
    at = target.pixelEnd;
  }
  pieces.push_back(archive_.subspan(static_cast<std::size_t>(at)));
  return pieces;
}

std::uint64_t RbmSplice::size() const {
  std::uint64_t total = 0;
  for (const auto piece : pieces()) total += piece.size();
  return total;
}

std::vector<std::uint8_t> RbmSplice::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size()));
  for (const auto piece : pieces()) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Writes piece by piece, so the new archive is never assembled in memory.
void RbmSplice::save(const std::filesystem::path& target) const {
  replaceFile(target, [this](FileSink& file) {
    for (const auto piece : pieces()) file.write(piece);
  });
}

std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream) {
  return RbmSplice(archive, k, stream).bytes();
}

}  // namespace tolvane
