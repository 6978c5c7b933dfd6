#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/Errors.h"
#include "base/Picture.h"

namespace tolvane {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// A picture file whose size is not the one the caller expects.
class PictureSizeMismatch : public Error {
public:
  PictureSizeMismatch(const std::filesystem::path& path, PictureSize declared, PictureSize expected);
  PictureSize declared;
  PictureSize expected;
};

// A replacement picture file as a raster picture of its own size, the reader chosen by the
// extension without regard to case: ".bmp" (16-bit 5-6-5 files stay 16-bit, everything else
// becomes 32-bit), ".jpg"/".jpeg" and ".png" (32-bit). Any other extension, a damaged file or
// a picture above the size limits throws Error naming the file. With `expected`, a picture
// of another width or height throws PictureSizeMismatch.
Picture loadPicture(const std::filesystem::path& path,
                    std::optional<PictureSize> expected = std::nullopt);

}  // namespace tolvane
