#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/Files.h"

// Random access to the bytes of an open container, so that a large container is never
// read whole just to list its tree or to copy one file out of it.
namespace tolvane {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` with the bytes at `offset`; throws ReadError when they run past the end.
  virtual void readAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  // Writes `count` bytes from `offset` to the sink, in pieces.
  virtual void copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const;

  std::vector<std::uint8_t> bytesAt(std::uint64_t offset, std::uint64_t count) const;
};

// A container held in memory (tests, fuzzing).
class MemorySource : public ByteSource {
public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  void copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const override;

private:
  std::span<const std::uint8_t> bytes_;
};

// A container file, open for reading until the source is destroyed. Its length is taken
// when it is opened; bytes that are gone since read as past the end.
class FileSource : public ByteSource {
public:
  explicit FileSource(const std::filesystem::path& path);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;
  std::uint64_t size() const override { return size_; }
  void readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace tolvane
