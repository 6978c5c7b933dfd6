#pragma once

#include <cstdint>
#include <span>

#include "base/Picture.h"

namespace tolvane {

// A JPEG file as a 32-bit picture, through libjpeg-turbo: baseline, progressive and
// greyscale files. Throws Error saying what is wrong with the file; a file whose data
// ends before the picture is complete counts as damaged.
Picture readJpeg(std::span<const std::uint8_t> file);

// The size a JPEG file declares in its frame header, read without decoding a scan; Error
// as readJpeg for damaged markers or a size above the limits.
PictureHeader readJpegHeader(std::span<const std::uint8_t> file);

}  // namespace tolvane
