#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/ImageUtils.h"
#include "base/Errors.h"
#include "base/Picture.h"
#include "rbm/RbmFormat.h"

// Reading an RBM archive held whole in memory. Nothing is ever read outside the file: a
// record that runs past its end throws ReadError saying what, where and how much.
namespace tolvane {

// The header at offset 0; ReadError when the file is shorter than 12 bytes.
TRBMHeader readRBMHeader(std::span<const std::uint8_t> file);
// The ImageCount entries from offset 12; ReadError naming the count and the file size when
// they do not fit in the file, before anything is allocated.
std::vector<TRBMIndexEntry> readRBMIndex(std::span<const std::uint8_t> file, const TRBMHeader& header);
// The image header at the entry's ImageOffset; `k` (from 0) names the image in messages.
TRBMImageHeader readRBMImageHeader(std::span<const std::uint8_t> file, std::size_t k,
                                   const TRBMIndexEntry& entry);
// The ImageDataSize bytes behind the image header.
std::span<const std::uint8_t> rbmPixelData(std::span<const std::uint8_t> file, std::size_t k,
                                           const TRBMIndexEntry& entry, const TRBMImageHeader& header);

// Why a header fails the open check, in words.
std::string rbmHeaderProblem(const TRBMHeader& header);
// "RBM image 3: its BitFormat 17 is neither 16 nor 18 in its low 8 bits", for image k (from
// 0), followed by `consequence` (": it cannot be replaced").
Error rbmBitFormatError(std::size_t k, const TRBMImageHeader& header, std::string_view consequence = {});

enum class RbmImageStatus {
  Ok,            // every check passes and the pixels can be decoded
  EntryCheck,    // EntryMarker is not 256
  ImageCheck,    // Unknown3 is not 28
  BadBitFormat,  // the low 8 bits of BitFormat are neither 16 nor 18
  ReadError,     // the image header or pixel data run past the end of the file, or the
                 // header's size is one no picture can have or its data cannot describe
};

// What the browser would find when showing one image.
struct RbmImageInfo {
  RbmImageStatus status = RbmImageStatus::Ok;
  TRBMIndexEntry entry;
  std::optional<TRBMImageHeader> header;  // when the entry check passed and it was read
  std::string problem;                    // what keeps the image from being shown
};

class RbmArchive {
public:
  // The archive in `bytes`; nullopt when its header fails the open check. A file shorter
  // than the header or an index that does not fit throws FormatError
  // "<fileName>: not an RBM archive: <what is wrong>".
  static std::optional<RbmArchive> open(std::vector<std::uint8_t> bytes, std::string_view fileName);
  // As open, but a header that fails the check throws the same Error, saying how.
  static RbmArchive load(std::vector<std::uint8_t> bytes, std::string_view fileName);

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const TRBMHeader& header() const { return header_; }
  const std::vector<TRBMIndexEntry>& index() const { return index_; }
  std::size_t imageCount() const { return index_.size(); }

  TRBMImageHeader imageHeader(std::size_t k) const;
  std::span<const std::uint8_t> pixelData(std::size_t k, const TRBMImageHeader& header) const;
  // DecodeBitmap of the image's pixel data, given the low 8 bits of BitFormat; nullopt
  // (after `show`) for another BitFormat. A size no picture can have (a side of 0 or above
  // 65535, more than 256 M pixels), or one out of all proportion to the pixel data
  // (checkStreamProportion), throws Error naming the image before anything is allocated.
  std::optional<Picture> decodeImage(std::size_t k, const TRBMImageHeader& header,
                                     const CodecMessageSink& show) const;
  // The browser's checks on image k in their order, and whether its pixels can be read and
  // decoded, without decoding them: the index entry's EntryMarker, the image header within
  // the file, its Unknown3, the pixel data within the file, the BitFormat, then the size.
  // The window and the command line both go by it.
  RbmImageInfo inspect(std::size_t k) const;

private:
  RbmArchive(std::vector<std::uint8_t> bytes, TRBMHeader header, std::vector<TRBMIndexEntry> index)
      : bytes_(std::move(bytes)), header_(header), index_(std::move(index)) {}

  std::vector<std::uint8_t> bytes_;
  TRBMHeader header_;
  std::vector<TRBMIndexEntry> index_;
};

}  // namespace tolvane
