#pragma once

#include <filesystem>

#include "base/Picture.h"

namespace tolvane {

// A replacement picture file as a raster picture of its own size, the reader chosen by the
// extension without regard to case: ".bmp" (16-bit 5-6-5 files stay 16-bit, everything else
// becomes 32-bit), ".jpg"/".jpeg" and ".png" (32-bit). Any other extension, a damaged file or
// a picture above the size limits throws Error naming the file.
Picture loadPicture(const std::filesystem::path& path);

}  // namespace tolvane
