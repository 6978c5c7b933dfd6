#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace tolvane::testing
