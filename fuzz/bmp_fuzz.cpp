// The BMP reader on any bytes: a picture or an Error, and a picture it gives has the size the
// header reader declares and survives our writer and reader unchanged. (A run-length file
// may end its data early, so a small one can give a large picture.)
#include <cstddef>
#include <cstdint>

#include "base/Bmp.h"
#include "support/PictureChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolvane::fuzz::checkAnyFile({data, size}, tolvane::readBmp, tolvane::readBmpHeader);
  return 0;
}
