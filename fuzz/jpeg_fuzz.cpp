// The JPEG loader on any bytes: a picture or an Error, never a crash or a leak; the
// header reader declares the size of every picture the loader gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/Errors.h"
#include "base/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tolvane::Picture> picture;
  try {
    picture.emplace(tolvane::readJpeg({data, size}));
  } catch (const tolvane::Error&) {
    return 0;
  }
  const auto header = tolvane::readJpegHeader({data, size});  // may not throw now
  if (header.size != tolvane::PictureSize{picture->width(), picture->height()}) std::abort();
  return 0;
}
