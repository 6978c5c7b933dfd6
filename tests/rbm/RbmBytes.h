#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/ImageUtils.h"
#include "base/LittleEndian.h"
#include "base/Picture.h"
#include "rbm/RbmFormat.h"

// RBM archives built in code for tests: one image per record, records back to back behind
// the index, in index order.
namespace tolvane::testing {

// Bytes laid out field by field, for archives that the writers below would not make.
struct Fields {
  std::vector<std::uint8_t> bytes;
  Fields& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  Fields& raw(const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  Fields& zeros(std::size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  // `count` bytes counting up from `seed` in steps of 7.
  Fields& pixels(std::size_t count, std::uint8_t seed) {
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(seed + i * 7));
    return *this;
  }
};

// An image header: ID, Num, ImageDataSize, Compressed, Width, Height, BitFormat,
// Transparent, HeaderSpare, Unknown3.
inline std::vector<std::uint8_t> imageHeader(std::uint32_t id, std::uint32_t dataSize, std::uint32_t width,
                                             std::uint32_t height) {
  return Fields{}.u32(id).u32(id + 1).u32(dataSize).u32(0).u32(width).u32(height).u32(16).u32(1).u32(0x5A5A).u32(28)
      .bytes;
}

// Three images, index at 12 to 59, records at 60 (pixel data 200 bytes), 300 (100 bytes)
// and 440 (50 bytes), 530 bytes in all.
inline std::vector<std::uint8_t> threeImages() {
  return Fields{}
      .u32(0).u32(256).u32(3)                 // header
      .u32(256).u32(11).u32(60).u32(240)      // entry 1: marker, spare, offset, record size
      .u32(256).u32(12).u32(300).u32(140)     // entry 2
      .u32(256).u32(13).u32(440).u32(90)      // entry 3
      .raw(imageHeader(1, 200, 10, 10)).pixels(200, 1)
      .raw(imageHeader(2, 100, 10, 5)).pixels(100, 2)
      .raw(imageHeader(3, 50, 5, 5)).pixels(50, 3)
      .bytes;
}

struct RbmImage {
  TRBMImageHeader header;
  std::vector<std::uint8_t> pixels;
  std::uint32_t entryMarker = kRbmMarker;
  std::uint32_t entrySpare = 0;
};

// A picture in which no colour repeats within 512 pixels, so that a moved or mixed-up
// pixel shows; `seed` shifts the colours.
inline Picture patternPicture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                              std::uint32_t seed = 0) {
  Picture picture(width, height, format);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t n = y * width + x + seed * 977;
      const std::uint32_t rgb = packBgr0(static_cast<std::uint8_t>(n * 8), static_cast<std::uint8_t>(n / 32 * 16 + 4),
                                         static_cast<std::uint8_t>(255 - n * 8));
      picture.setPixel(x, y, format == PixelFormat::Rgb565 ? bgr0ToRgb565(rgb) : rgb);
    }
  return picture;
}

// The image of `picture` encoded at `bitFormat` (packed when asked), Unknown3 28.
inline RbmImage rbmImage(Picture picture, std::uint8_t bitFormat, bool pack = false, std::uint32_t id = 0) {
  const auto stream =
      EncodeBitmap(picture, bitFormat, pack, [](CodecMessage m) { ADD_FAILURE() << "codec message " << int(m); });
  RbmImage image;
  image.pixels.assign(stream->bytes().begin(), stream->bytes().end());
  image.header = {id,     id + 100, static_cast<std::uint32_t>(image.pixels.size()), pack ? 1u : 0u,
                  picture.width(), picture.height(), bitFormat, 0, 0xABCD, kRbmUnknown3};
  return image;
}

// The image with its stream cut to its first `bytes` bytes, ImageDataSize too: the pixels
// the stream no longer reaches decode white.
inline RbmImage cutShort(RbmImage image, std::size_t bytes) {
  image.pixels.resize(bytes);
  image.header.ImageDataSize = static_cast<std::uint32_t>(bytes);
  return image;
}

// Four images of every kind a replacement meets: 4 x 3 unpacked 16-bit; 4 x 3 packed 16-bit
// (white, 4 bytes); 2 x 2 18-bit; 3 x 2 16-bit cut short to 8 bytes (its last pixels white).
inline std::vector<RbmImage> mixedImages() {
  return {rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1),
          rbmImage(Picture(4, 3, PixelFormat::Rgb565), 16, true, 2),
          rbmImage(patternPicture(2, 2, PixelFormat::Bgr0, 3), 18, false, 3),
          cutShort(rbmImage(patternPicture(3, 2, PixelFormat::Rgb565, 4), 16, false, 4), 8)};
}

// The picture the image shows, as the browser decodes it.
inline Picture decoded(const RbmImage& image) {
  return *DecodeBitmap(image.pixels, static_cast<std::uint8_t>(image.header.BitFormat), image.header.Width,
                       image.header.Height, [](CodecMessage m) { ADD_FAILURE() << "codec message " << int(m); });
}

// The picture as a replacement stores it: unpacked at `bitFormat`.
inline std::vector<std::uint8_t> unpacked(Picture picture, std::uint8_t bitFormat) {
  const auto stream = EncodeBitmap(picture, bitFormat, false, [](CodecMessage m) { ADD_FAILURE() << "codec message " << int(m); });
  return {stream->bytes().begin(), stream->bytes().end()};
}

// Offsets of the records of `images` laid out back to back behind the index.
inline std::vector<std::uint32_t> rbmOffsets(const std::vector<RbmImage>& images) {
  std::vector<std::uint32_t> offsets;
  std::uint32_t at = static_cast<std::uint32_t>(TRBMHeader::kSize + TRBMIndexEntry::kSize * images.size());
  for (const auto& image : images) {
    offsets.push_back(at);
    at += static_cast<std::uint32_t>(TRBMImageHeader::kSize + image.pixels.size());
  }
  return offsets;
}

// The archive: header 0, 256, count; index; records. ImageDataSize and RecordSize are the
// ones the headers give, whatever the pixels' length.
inline std::vector<std::uint8_t> rbmArchive(const std::vector<RbmImage>& images) {
  const auto offsets = rbmOffsets(images);
  std::vector<std::uint8_t> bytes(TRBMHeader::kSize + TRBMIndexEntry::kSize * images.size());
  TRBMHeader{0, kRbmMarker, static_cast<std::uint32_t>(images.size())}.write(bytes);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& image = images[i];
    const TRBMIndexEntry entry{image.entryMarker, image.entrySpare, offsets[i],
                               image.header.ImageDataSize + static_cast<std::uint32_t>(TRBMImageHeader::kSize)};
    entry.write(std::span(bytes).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
    std::vector<std::uint8_t> record(TRBMImageHeader::kSize);
    image.header.write(record);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  }
  return bytes;
}

// An archive of three images in which the records of two share bytes, with where those two
// records lie as the archive was built.
struct OverlapCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t image, other;  // the two images, numbered from 1
  std::uint64_t imageOffset, imageLength, otherOffset, otherLength;
};

// Each way two records can overlap, made of three images (their pictures at least 1 pixel).
inline std::vector<OverlapCase> overlappingArchives(const std::vector<RbmImage>& three) {
  const auto offsets = rbmOffsets(three);
  const auto length = [&](std::size_t i, std::uint64_t more = 0) {
    return TRBMImageHeader::kSize + three[i].pixels.size() + more;
  };
  const auto offsetField = [](std::size_t i) { return TRBMHeader::kSize + TRBMIndexEntry::kSize * i + 8; };
  std::vector<OverlapCase> cases;

  auto runsOn = three;  // image 1's data runs 4 bytes into image 2's header
  runsOn[0].header.ImageDataSize += 4;
  cases.push_back({"data runs into the next record", rbmArchive(runsOn), 1, 2, offsets[0], length(0, 4),
                   offsets[1], length(1)});

  auto shared = rbmArchive(three);  // images 2 and 3 at image 2's record
  writeU32le(shared, offsetField(2), offsets[1]);
  cases.push_back({"two entries at one record", shared, 2, 3, offsets[1], length(1), offsets[1], length(1)});

  // Image 1 at the last record, image 3 at the first; image 2's data, in between, runs 4
  // bytes into image 1's header.
  auto swapped = three;
  swapped[1].header.ImageDataSize += 4;
  auto outOfOrder = rbmArchive(swapped);
  writeU32le(outOfOrder, offsetField(0), offsets[2]);
  writeU32le(outOfOrder, offsetField(2), offsets[0]);
  cases.push_back({"a record runs into one of an earlier image, out of index order", outOfOrder, 2, 1, offsets[1],
                   length(1, 4), offsets[2], length(2)});
  return cases;
}

// The refusal to replace `image` of the pair, which names the other.
inline std::string overlapRefusal(const OverlapCase& c, std::uint32_t image) {
  const bool first = image == c.image;
  const auto record = [](std::uint64_t offset, std::uint64_t length) {
    return "(offset " + std::to_string(offset) + ", " + std::to_string(length) + " bytes)";
  };
  const auto other = std::to_string(first ? c.other : c.image);
  return "RBM image " + std::to_string(image) + ": its record " +
         (first ? record(c.imageOffset, c.imageLength) : record(c.otherOffset, c.otherLength)) +
         " overlaps the record of RBM image " + other + " " +
         (first ? record(c.otherOffset, c.otherLength) : record(c.imageOffset, c.imageLength)) +
         ": replacing it would change RBM image " + other + " too";
}

}  // namespace tolvane::testing
