/*
 * Serves all reads through take and all writes through makeRoom, which each hand out a view at the
 * position and advance it. The views point into the vector, so they hold only until it grows.
 */
#include "base/ByteStream.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/LittleEndian.h"

namespace tolvane {

ByteStream ByteStream::fromFile(const std::filesystem::path& path) {
  return ByteStream(readWholeFile(path));
}

std::size_t ByteStream::remaining() const noexcept {
  // A seek or a cut can leave the position past the end, where a plain subtraction would wrap.
  return position_ < bytes_.size() ? bytes_.size() - position_ : 0;
}

std::span<const std::uint8_t> ByteStream::take(std::size_t count) {
  // Checked before the position moves, so a failed read leaves it unchanged.
  if (count > remaining()) throw ReadError();
  const std::span<const std::uint8_t> taken(bytes_.data() + position_, count);
  position_ += count;
  return taken;
}

std::span<std::uint8_t> ByteStream::makeRoom(std::size_t count) {
  // Writing 2 bytes at position 10 of a 4-byte stream makes it 12 long, with zeros in bytes 4 to
  // 9.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  const std::span<std::uint8_t> room(bytes_.data() + position_, count);
  position_ += count;
  return room;
}

void ByteStream::read(std::span<std::uint8_t> out) {
  const auto in = take(out.size());
  std::copy(in.begin(), in.end(), out.begin());
}

std::vector<std::uint8_t> ByteStream::readBytes(std::size_t count) {
  const auto in = take(count);
  return {in.begin(), in.end()};
}

std::uint8_t ByteStream::readU8() { return take(1)[0]; }
std::uint16_t ByteStream::readU16le() { return tolvane::readU16le(take(2), 0); }
std::uint32_t ByteStream::readU32le() { return tolvane::readU32le(take(4), 0); }

void ByteStream::write(std::span<const std::uint8_t> in) {
  // Without this, an empty write past the end would still grow the stream up to the position.
  if (in.empty()) return;
  const auto room = makeRoom(in.size());
  std::memmove(room.data(), in.data(), in.size());
}

void ByteStream::writeU8(std::uint8_t value) { makeRoom(1)[0] = value; }
void ByteStream::writeU16le(std::uint16_t value) { tolvane::writeU16le(makeRoom(2), 0, value); }
void ByteStream::writeU32le(std::uint32_t value) { tolvane::writeU32le(makeRoom(4), 0, value); }

void ByteStream::copyFrom(ByteStream& source, std::size_t count) {
  const auto in = source.take(count);
  if (&source == this) {
    // Growing our own vector could move the bytes we are copying from.
    const std::vector<std::uint8_t> copy(in.begin(), in.end());
    write(copy);
  } else {
    write(in);
  }
}

void ByteStream::saveToFile(const std::filesystem::path& path) const { replaceFile(path, bytes_); }

}  // namespace tolvane
