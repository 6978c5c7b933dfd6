// The PNG loader on any bytes: a picture or an Error, never a crash or a leak.
#include <cstddef>
#include <cstdint>

#include "base/Errors.h"
#include "base/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    tolvane::readPng({data, size});
  } catch (const tolvane::Error&) {
  }
  return 0;
}
