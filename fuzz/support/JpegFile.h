#pragma once

// JPEG files written through libjpeg-turbo from samples and coding choices the caller
// makes, so that a fuzz target can hand the reader valid files of every kind it takes.
#include <cstdint>
#include <vector>

namespace tolvane::fuzz {

struct JpegSpec {
  std::uint32_t width = 1, height = 1;
  bool grey = false;         // one component; otherwise RGB samples coded as YCbCr
  bool progressive = false;  // the library's standard progression
  bool arithmetic = false;   // arithmetic instead of Huffman coding
  int quality = 75;          // 1 to 100
  int restartRows = 0;       // a restart marker every so many MCU rows; 0: none
  int lumaH = 1, lumaV = 1;  // sampling factors of the first component, 1 or 2 each
  std::vector<std::uint8_t> samples;  // 1 or 3 a pixel, rows top-down
};

// The file; throws std::runtime_error when libjpeg refuses the spec.
std::vector<std::uint8_t> jpegFile(const JpegSpec& spec);

}  // namespace tolvane::fuzz
