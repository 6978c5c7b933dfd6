#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/Errors.h"
#include "base/Picture.h"

namespace tolvane {

// Pictures up to this many pixels (16 MiB at 32 bits) load whatever their file's size.
inline constexpr std::uint64_t kPixelsOfAnyFile = std::uint64_t{1} << 22;

// A picture file whose size is not the one the caller expects.
class PictureSizeMismatch : public FileFailure {
public:
  PictureSizeMismatch(const std::filesystem::path& path, PictureSize declared, PictureSize expected);
  PictureSize declared;
  PictureSize expected;
};

// A replacement picture file as a raster picture of its own size, the reader chosen by the
// extension without regard to case: ".bmp" (16-bit 5-6-5 files stay 16-bit, everything else
// becomes 32-bit), ".jpg"/".jpeg" and ".png" (32-bit). Any other extension, a damaged file or
// a picture above the size limits throws Error naming the file.
// With `expected`, a file whose header declares another width or height throws
// PictureSizeMismatch before any pixel is decoded. Without it, a compressed file (run-length
// BMP, PNG, JPEG) that declares more pixels than its data can describe at its format's
// densest coding, and more than kPixelsOfAnyFile, is refused before its pixels are built.
Picture loadPicture(const std::filesystem::path& path,
                    std::optional<PictureSize> expected = std::nullopt);

// Whether loadPicture reads a file of this extension (".PNG", dot included).
bool isPictureExtension(std::string_view extension);

}  // namespace tolvane
