#pragma once

#include <cstdint>
#include <vector>

#include "base/Picture.h"

// A picture in at most 256 colours, as palette formats (GIF) store it.
namespace tolvane {

inline constexpr std::size_t kMaxPaletteColours = 256;

struct IndexedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB, 1 to 256 colours
  std::vector<std::uint8_t> indices;   // one per pixel, rows top-down
};

// A picture (either pixel format, taken as its 8-bit channels) in a palette. A picture of at
// most 256 colours gets exactly its colours, in ascending order of their value, and every
// pixel keeps its colour. Any other picture gets 256 colours chosen by median cut (boxes of
// the picture's colours split at the median of their widest channel, each colour the mean of
// its box weighted by pixels) and its pixels spread over them by Floyd-Steinberg error
// diffusion, so that gradients keep their average colour instead of breaking into bands.
IndexedPicture indexColours(const Picture& picture);

}  // namespace tolvane
