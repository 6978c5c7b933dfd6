// The BMP reader on any bytes: a picture or an Error, and a picture it gives has the size the
// header reader declares, no more pixels than a run-length file's data can describe, and
// survives our writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/Bmp.h"
#include "base/Errors.h"
#include "support/PictureChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tolvane::Picture> picture;
  try {
    picture.emplace(tolvane::readBmp({data, size}));
  } catch (const tolvane::Error&) {
    return 0;
  }
  tolvane::fuzz::checkLoadedPicture(*picture, tolvane::readBmpHeader({data, size}));
  return 0;
}
