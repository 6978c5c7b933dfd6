#pragma once

// Windows BMP files: the writer of exported pictures and the reader of replacement pictures.

#include <cstdint>
#include <span>
#include <vector>

#include "base/Picture.h"

namespace tolvane {

// BITMAPFILEHEADER: 14 bytes, "BM", file size, two reserved words, offset of the pixel rows.
struct BmpFileHeader {
  static constexpr std::size_t kSize = 14;
  std::uint32_t fileSize = 0;
  std::uint32_t pixelOffset = 0;

  static BmpFileHeader read(std::span<const std::uint8_t> file);
  void write(std::span<std::uint8_t> out) const;
};

// The information header, 40 bytes as written. Read from the 40-byte header and its
// longer V2-V5 forms, and from the 12-byte OS/2 core header (16-bit sides, no compression).
struct BmpInfoHeader {
  static constexpr std::uint32_t kCoreSize = 12;
  static constexpr std::uint32_t kInfoSize = 40;
  std::uint32_t headerSize = kInfoSize;
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows bottom-up; negative: top-down
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;

  // At offset 14 of the file.
  static BmpInfoHeader read(std::span<const std::uint8_t> file);
  void write(std::span<std::uint8_t> out) const;
};

enum BmpCompression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiAlphaBitfields = 6,
};

// The BMP file of a picture in its own format: 16-bit with bit-field masks
// 0xF800/0x07E0/0x001F, or 32-bit uncompressed; 40-byte header; rows bottom-up, each
// padded with zero bytes to a multiple of 4.
std::vector<std::uint8_t> writeBmp(const Picture& picture);

// A BMP file as a picture: 16-bit 5-6-5 for 16-bit 5-6-5 bit fields (values kept as they
// are), 32-bit for everything else. Takes 1/4/8-bit palettes, RLE4 and RLE8, 16-bit 5-5-5
// and bit fields, 24-bit, 32-bit with and without masks, either row order, the core, 40-byte
// and V2-V5 headers. Alpha is dropped. Throws Error saying what is wrong with the file.
Picture readBmp(std::span<const std::uint8_t> file);

// The size a BMP file declares, read from its headers alone; Error as readBmp for headers
// that are damaged or declare a size above the limits.
PictureHeader readBmpHeader(std::span<const std::uint8_t> file);

}  // namespace tolvane
