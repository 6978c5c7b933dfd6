#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder in memory (tmpfs, /dev/shm), a file system whose every change the kernel
// tells of, wherever the test folder lies; removed with all it holds when it goes. Empty
// where the machine has no /dev/shm.
class MemoryFolder {
public:
  explicit MemoryFolder(const std::string& name) {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    if (!std::filesystem::is_directory(memory, error)) return;
    path_ = memory / ("tolvane-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  ~MemoryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};
