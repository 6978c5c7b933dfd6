// Windows-1252 text: any UTF-8 the converter accepts must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = tolvane::utf8ToCp1252(input)) {
    if (tolvane::cp1252ToUtf8(*bytes) != input) std::abort();
  }
  const auto utf8 = tolvane::cp1252ToUtf8(input);
  if (tolvane::utf8ToCp1252(utf8) != input) std::abort();
  return 0;
}
