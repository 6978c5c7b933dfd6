#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "rbm/RbmFormat.h"
#include "rbm/RbmRecords.h"

namespace tolvane {

// New pixel data for image k (from 0): a device pixel stream, which must outlive the splice.
struct RbmReplacement {
  std::size_t k = 0;
  std::span<const std::uint8_t> stream;
};

// The archive with the pixel data of some images replaced, held as the pieces it is written
// from, so that a large archive is written in one pass without being copied.
//
// A stream of the old length takes the old pixel data's place and changes nothing else. A
// stream of another length, d bytes longer (or shorter), is spliced in: the bytes behind the
// old pixel data follow the new stream, the image's ImageDataSize becomes the stream's length
// and its entry's RecordSize 40 more. Every entry has its ImageOffset moved by the sum of the
// d of the replaced images whose old pixel data ends at or before it (modulo 2^32), so every
// record moves with its bytes; in an archive whose records lie back to back in index order
// these are the entries after each replaced image. The header, the order of the entries and
// every other field and byte stay as they were.
//
// The splice refers to `archive` and the streams, which must outlive it.
class RbmSplice {
public:
  // Throws Error when the archive's header or index cannot be read, an image is replaced
  // twice, one of them cannot take new pixel data (see rbmSpliceTarget), or the new archive
  // would not fit 32-bit offsets.
  RbmSplice(std::span<const std::uint8_t> archive, std::span<const RbmReplacement> replacements);
  RbmSplice(std::span<const std::uint8_t> archive, std::size_t k, std::span<const std::uint8_t> stream);

  std::uint64_t size() const;
  std::vector<std::uint8_t> bytes() const;
  // Replaces the file at `target` atomically with the new archive (see replaceFile).
  void save(const std::filesystem::path& target) const;

private:
  // One replaced image, as it is written.
  struct Target {
    std::span<const std::uint8_t> stream;
    std::array<std::uint8_t, TRBMImageHeader::kSize> imageHeader{};  // as it becomes
    std::uint64_t recordStart = 0;  // its ImageOffset
    std::uint64_t pixelEnd = 0;     // the end of its old pixel data
  };

  std::vector<std::span<const std::uint8_t>> pieces() const;

  std::span<const std::uint8_t> archive_;
  std::vector<std::uint8_t> index_;  // header and index as they become
  std::vector<Target> targets_;      // by where their records lie
};

// Image k's old pixel data, if new pixel data may take its place. Throws Error when there is
// no image k, its record lies inside the header and index, runs past the end of the file or
// overlaps another image's record (`records` of the same archive and index).
std::span<const std::uint8_t> rbmSpliceTarget(std::span<const std::uint8_t> archive, const TRBMHeader& header,
                                              const std::vector<TRBMIndexEntry>& index, const RbmRecords& records,
                                              std::size_t k);

// The spliced archive as one block of bytes.
std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream);

}  // namespace tolvane
