#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "rbm/RbmFormat.h"

namespace tolvane {

// The archive with the pixel data of image k (from 0) replaced by `stream`, held as the
// pieces it is written from, so that a large archive is written without being copied.
//
// A stream of the old length takes the old pixel data's place and changes nothing else. A
// stream of another length, d bytes longer (or shorter), is spliced in: the bytes behind
// the old pixel data follow the new stream, image k's ImageDataSize becomes the stream's
// length and its entry's RecordSize 40 more, and every entry whose record lay behind the
// old pixel data has its ImageOffset moved by d (modulo 2^32). In an archive whose records
// lie back to back in index order these are exactly the entries after k. The header, the
// order of the entries and every other field and byte stay as they were.
//
// The splice refers to `archive` and `stream`, which must outlive it.
class RbmSplice {
public:
  // Throws Error when the archive's header or index cannot be read, there is no image k,
  // its record lies inside the header and index, runs past the end of the file or overlaps
  // another image's record (see RbmRecords), or the new archive would not fit 32-bit offsets.
  RbmSplice(std::span<const std::uint8_t> archive, std::size_t k, std::span<const std::uint8_t> stream);

  std::uint64_t size() const;
  std::vector<std::uint8_t> bytes() const;
  // Replaces the file at `target` atomically with the new archive (see replaceFile).
  void save(const std::filesystem::path& target) const;

private:
  std::array<std::span<const std::uint8_t>, 5> pieces() const;

  std::span<const std::uint8_t> archive_;
  std::span<const std::uint8_t> stream_;
  std::vector<std::uint8_t> index_;  // header and index as they become
  std::array<std::uint8_t, TRBMImageHeader::kSize> imageHeader_{};  // image k's, as it becomes
  std::uint64_t recordStart_ = 0;  // image k's ImageOffset
  std::uint64_t pixelEnd_ = 0;     // the end of its old pixel data
};

// The spliced archive as one block of bytes.
std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream);

}  // namespace tolvane
