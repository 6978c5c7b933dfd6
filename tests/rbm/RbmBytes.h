#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "codec/ImageUtils.h"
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

}  // namespace tolvane::testing
