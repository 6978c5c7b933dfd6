#pragma once

// Pictures the benchmarks encode and decode.
#include <algorithm>
#include <cstdint>
#include <random>

#include "base/Picture.h"

namespace tolvane {

// A photo-like picture: every pixel its own colour.
inline Picture noisyPicture(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  std::mt19937 random(1);
  Picture picture(width, height, format);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) picture.setPixel(x, y, random() & 0xFFFFFF);
  return picture;
}

// A typical animation frame: flat areas broken into runs of 1 to 400 pixels, mean about 100.
inline Picture framePicture(std::uint32_t width, std::uint32_t height, unsigned seed = 2) {
  std::mt19937 random(seed);
  std::geometric_distribution<int> runLength(0.01);
  Picture picture(width, height, PixelFormat::Rgb565);
  std::uint32_t value = 0;
  int left = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      if (left-- <= 0) {
        value = random() & 0xFFDF;
        left = std::min(runLength(random), 400);
      }
      picture.setPixel(x, y, value);
    }
  return picture;
}

}  // namespace tolvane
