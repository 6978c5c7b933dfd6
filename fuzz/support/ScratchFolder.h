#pragma once

// A folder of the fuzz target's own, made once per process (in memory where /dev/shm is
// there) and removed when the process ends; each input starts with empty subfolders in it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolvane::fuzz {

inline const std::filesystem::path& scratchFolder() {
  // Never destroyed, so that the exit handler still finds it.
  static const auto* folder = [] {
    std::error_code error;
    const auto base = std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                       : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tolvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;  // nothing is left to report to at exit
    std::filesystem::remove_all(*folder, ignored);
  }) == 0;
  (void)removedAtExit;
  return *folder;
}

// scratchFolder()/name, emptied (it does not exist afterwards).
inline std::filesystem::path freshPath(const std::string& name) {
  const auto path = scratchFolder() / name;
  std::filesystem::remove_all(path);
  return path;
}

}  // namespace tolvane::fuzz
