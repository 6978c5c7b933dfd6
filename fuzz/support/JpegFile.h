#pragma once

// JPEG files written through libjpeg-turbo from samples and coding choices the caller
// makes, so that a fuzz target or a test can hand the reader valid files of every kind.
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <vector>

namespace tolvane::fuzz {

// What the samples hold and the file stores: RGB samples are coded as YCbCr; CMYK samples
// are stored as CMYK or as YCCK.
enum class JpegColours { rgb, grey, cmyk, ycck };

struct JpegRecipe {
  std::uint32_t width = 1, height = 1;
  JpegColours colours = JpegColours::rgb;
  bool progressive = false;  // the library's standard progression
  std::vector<jpeg_scan_info> scans;  // a progression of the caller's own instead
  bool arithmetic = false;   // arithmetic instead of Huffman coding
  int quality = 75;          // 1 to 100
  int restartRows = 0;       // a restart marker every so many MCU rows; 0: none
  int lumaH = 1, lumaV = 1;  // sampling factors of the first component, 1 or 2 each
  std::vector<std::uint8_t> samples;  // samplesPerPixel a pixel, rows top-down
};

int samplesPerPixel(JpegColours colours);

// The file; throws std::runtime_error when libjpeg refuses the recipe.
std::vector<std::uint8_t> jpegFile(const JpegRecipe& recipe);

}  // namespace tolvane::fuzz
