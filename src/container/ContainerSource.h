#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
  // The file the bytes come from, so that nothing is written over it; none in memory.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }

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

// A container file (regular files only), open for reading until the source is destroyed.
// Its length is taken when it is opened; bytes that are gone since read as past the end.
class FileSource : public ByteSource {
public:
  explicit FileSource(const std::filesystem::path& path) : file_(path) {}
  std::uint64_t size() const override { return file_.size(); }
  void readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  // Copied by the kernel, never through this process's memory.
  void copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const override;
  std::optional<FileIdentity> identity() const override { return file_.identity(); }

private:
  InputFile file_;
};

}  // namespace tolvane
