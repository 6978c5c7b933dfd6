#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"

// Files and bytes as text, for tests that write or expect short contents.
namespace tolvane::testing {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The whole content of the regular file at `path`; an Error when there is none.
inline std::string fileText(const std::filesystem::path& path) {
  const auto bytes = readWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace tolvane::testing
