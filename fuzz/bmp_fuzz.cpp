// The BMP reader on any bytes: a picture or an Error, and a picture it gives survives
// our writer and reader unchanged and has the size the header reader declares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Bmp.h"
#include "base/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto picture = tolvane::readBmp({data, size});
    const auto header = tolvane::readBmpHeader({data, size});
    if (header.size != tolvane::PictureSize{picture.width(), picture.height()}) std::abort();
    if (picture.pixelCount() > (1u << 20)) return 0;  // keep runs fast
    if (tolvane::readBmp(tolvane::writeBmp(picture)) != picture) std::abort();
  } catch (const tolvane::Error&) {
  }
  return 0;
}
