#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Errors.h"

// Little-endian integers at a byte position of a buffer. Every access is bounds-checked:
// a read past the end throws ReadError, a write past the end throws Error.
namespace tolvane {

namespace detail {
inline void requireRange(std::size_t size, std::size_t offset, std::size_t width) {
  if (offset > size || size - offset < width) throw ReadError();
}
}  // namespace detail

inline std::uint16_t readU16le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  detail::requireRange(bytes.size(), offset, 2);
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t readU32le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  detail::requireRange(bytes.size(), offset, 4);
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline void writeU16le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 2) throw Error("Write beyond end of buffer");
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeU32le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) throw Error("Write beyond end of buffer");
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace tolvane
