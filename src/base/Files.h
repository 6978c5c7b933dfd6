#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace tolvane {

// The whole content of a file. Throws Error "Cannot open file ..." when it cannot be read.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path);

// Where a file's new content is written, piece by piece.
class FileSink {
public:
  FileSink(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void write(std::span<const std::uint8_t> bytes);

private:
  int fd_;
  std::filesystem::path path_;
};

// Replaces `target` atomically: `produce` writes the new content into a temporary file
// in the same folder, which is flushed (to the disk, when it replaces an existing file)
// and renamed over the target. The target keeps its
// permission bits. An existing target that is not writable (no write permission bit, or
// no write access) is refused like a file that cannot be created. On any failure,
// including an exception thrown by `produce`, the old file stays as it was and no
// temporary file is left behind; the failure propagates.
void replaceFile(const std::filesystem::path& target,
                 const std::function<void(FileSink&)>& produce);
void replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Creates or truncates `path` and writes `bytes` to it directly (plain copies: extracted
// files, exported pictures and sounds).
void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace tolvane
