#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/Bmp.h"
#include "base/Picture.h"

namespace tolvane::testing {

// A picture whose pixels, row by row from the top, are `values` in its own format.
inline Picture pictureOf(std::uint32_t width, std::uint32_t height, PixelFormat format,
                         const std::vector<std::uint32_t>& values) {
  Picture picture(width, height, format);
  for (std::uint32_t i = 0; i < values.size(); ++i) picture.setPixel(i % width, i / width, values[i]);
  return picture;
}

// Every pixel value, row by row from the top.
inline std::vector<std::uint32_t> pixelsOf(const Picture& picture) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) values.push_back(picture.pixel(x, y));
  return values;
}

// 16-bit little-endian words as bytes.
inline std::vector<std::uint8_t> words16(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (auto w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return bytes;
}

inline std::vector<std::uint8_t> words32(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (auto w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return bytes;
}

inline void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A BMP file as editors write them. `inHeader` follows the first 40 bytes of the
// information header (the masks), and the header is then padded to `headerSize`.
struct BmpRecipe {
  std::uint32_t headerSize = 40;
  std::int32_t width = 0, height = 0;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint8_t> inHeader = {};
  std::vector<std::uint8_t> palette = {};
  std::vector<std::uint8_t> pixels = {};
};

inline std::vector<std::uint8_t> bmpFile(const BmpRecipe& s) {
  std::vector<std::uint8_t> info;
  if (s.headerSize == 12) {
    putU32(info, 12);
    putU16(info, static_cast<std::uint32_t>(s.width));
    putU16(info, static_cast<std::uint32_t>(s.height));
    putU16(info, 1);
    putU16(info, s.bitCount);
  } else {
    putU32(info, s.headerSize);
    putU32(info, static_cast<std::uint32_t>(s.width));
    putU32(info, static_cast<std::uint32_t>(s.height));
    putU16(info, 1);
    putU16(info, s.bitCount);
    putU32(info, s.compression);
    putU32(info, static_cast<std::uint32_t>(s.pixels.size()));
    for (std::uint32_t v : {2835u, 2835u, s.colorsUsed, 0u}) putU32(info, v);
    info.insert(info.end(), s.inHeader.begin(), s.inHeader.end());
    if (info.size() < s.headerSize) info.resize(s.headerSize, 0);
  }
  std::vector<std::uint8_t> head{'B', 'M'};
  const auto offset = static_cast<std::uint32_t>(14 + info.size() + s.palette.size());
  putU32(head, offset + static_cast<std::uint32_t>(s.pixels.size()));
  putU32(head, 0);
  putU32(head, offset);
  return cat({head, info, s.palette, s.pixels});
}

// A run-length BMP that declares width x height and holds `runs` runs of 255 pixels, then
// its end mark: a few bytes may declare any size.
inline std::vector<std::uint8_t> rleBmp(std::int32_t width, std::int32_t height, std::size_t runs) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < runs; ++i) pixels.insert(pixels.end(), {255, 1});
  pixels.insert(pixels.end(), {0, 1});
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitCount = 8;
  recipe.compression = kBiRle8;
  recipe.colorsUsed = 2;
  recipe.palette = {0, 0, 0, 0, 255, 255, 255, 0};
  recipe.pixels = pixels;
  return bmpFile(recipe);
}

}  // namespace tolvane::testing
