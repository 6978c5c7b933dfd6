#pragma once

#include <cstdint>
#include <span>

#include "base/Picture.h"

namespace tolvane {

// A PNG file as a 32-bit picture, through libpng: every colour type and bit depth,
// palettes with transparency, interlaced files. Alpha and transparency are dropped and
// the colour channels kept as stored (16-bit channels rounded to 8 bits, no gamma
// correction). Throws Error saying what is wrong with the file.
Picture readPng(std::span<const std::uint8_t> file);

// The size a PNG file declares in its header, read without decoding any image data; Error
// as readPng for a damaged header or a size above the limits.
PictureHeader readPngHeader(std::span<const std::uint8_t> file);

}  // namespace tolvane
