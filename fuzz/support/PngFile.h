#pragma once

// PNG files written through libpng from samples the caller chooses, so that a fuzz target
// can hand the reader valid files of every colour type, depth and layout and know the
// colours it must get back.
#include <array>
#include <cstdint>
#include <vector>

namespace tolvane::fuzz {

struct PngRecipe {
  int colorType = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;   // 1, 2, 4, 8 or 16, as the colour type allows
  std::uint32_t width = 1, height = 1;
  bool interlaced = false;
  int filters = 0;  // PNG_FILTER_* flags; 0 lets libpng choose
  // channels(colorType) samples a pixel, rows top-down, each below 2^bitDepth.
  std::vector<std::uint16_t> samples;
  std::vector<std::array<std::uint8_t, 3>> palette;  // colour type 3: every index < size
  bool transparency = false;  // a tRNS chunk: palette alphas, or the first pixel's colour
};

int pngChannels(int colorType);
// The file; throws std::runtime_error when libpng refuses the recipe.
std::vector<std::uint8_t> pngFile(const PngRecipe& recipe);

}  // namespace tolvane::fuzz
