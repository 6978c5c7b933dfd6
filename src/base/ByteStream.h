#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tolvane {

// A growable in-memory byte stream with one read/write position.
// Reads never go past the end (ReadError); writes and seeks past the end grow the
// stream, filling the gap with zero bytes.
class ByteStream {
public:
  ByteStream() = default;
  explicit ByteStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  static ByteStream fromFile(const std::filesystem::path& path);

  std::size_t size() const noexcept { return bytes_.size(); }
  std::size_t position() const noexcept { return position_; }
  std::size_t remaining() const noexcept;
  void seek(std::size_t position) noexcept { position_ = position; }
  void seekToEnd() noexcept { position_ = bytes_.size(); }
  // Grows with zero bytes or cuts; the position stays where it was.
  void resize(std::size_t size) { bytes_.resize(size); }

  void read(std::span<std::uint8_t> out);
  std::vector<std::uint8_t> readBytes(std::size_t count);
  std::uint8_t readU8();
  std::uint16_t readU16le();
  std::uint32_t readU32le();

  void write(std::span<const std::uint8_t> in);
  void writeU8(std::uint8_t value);
  void writeU16le(std::uint16_t value);
  void writeU32le(std::uint32_t value);
  // Copies `count` bytes from the source's position (advancing it) to this position.
  void copyFrom(ByteStream& source, std::size_t count);

  std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  std::span<std::uint8_t> mutableBytes() noexcept { return bytes_; }
  std::vector<std::uint8_t> release() && { return std::move(bytes_); }
  // Replaces the file atomically with the whole stream.
  void saveToFile(const std::filesystem::path& path) const;

private:
  std::span<const std::uint8_t> take(std::size_t count);
  std::span<std::uint8_t> makeRoom(std::size_t count);

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace tolvane
