/*
 * Converts the container's fixed-size records between their stored bytes and structs, and name
 * fields to and from text. The span versions of read decode fields at constant offsets; the stream
 * versions first fill an array of exactly kSize bytes and pass it on, so a layout is decoded in
 * one place. The write methods emit fields in that same order, so both sides must change together.
 * Counts and offsets are taken as stored; fitsIn is a separate question for the caller to ask.
 */
#include "container/ContainerFormat.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

bool isBlankOrControl(std::uint8_t byte) { return byte <= 0x20; }

ContainerName readName(std::span<const std::uint8_t> bytes) {
  // The copy below takes 44 bytes whatever the span holds, so a shorter one has to stop here.
  if (bytes.size() < kContainerNameSize) throw ReadError();
  ContainerName name;
  std::copy_n(bytes.begin(), kContainerNameSize, name.begin());
  return name;
}

template <std::size_t N>
std::array<std::uint8_t, N> readRecord(ByteStream& in) {
  std::array<std::uint8_t, N> bytes;
  in.read(bytes);
  return bytes;
}

}  // namespace

std::string trimmedName(const ContainerName& field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  // Both searches stay before the first NUL, and the backward one stops at `first`, so a field of
  // blanks gives an empty string. Blanks inside a name are kept.
  auto first = std::find_if_not(field.begin(), end, isBlankOrControl);
  auto last = end;
  while (last != first && isBlankOrControl(*(last - 1))) --last;
  return std::string(first, last);
}

ContainerName nameField(std::string_view name) {
  if (name.size() > kContainerNameSize)
    throw Error("Name too long for a container entry (" + std::to_string(name.size()) +
                " bytes, at most 44): " + std::string(name));
  // The braces zero the field, which supplies the padding behind a shorter name.
  ContainerName field{};
  std::copy(name.begin(), name.end(), field.begin());
  return field;
}

TContainerHeader TContainerHeader::read(std::span<const std::uint8_t> bytes) {
  return {readU32le(bytes, 0), readU32le(bytes, 4)};
}

void TContainerHeader::write(ByteStream& out) const {
  out.writeU32le(RootCount);
  out.writeU32le(ContainerKind);
}

TDirEntry TDirEntry::read(std::span<const std::uint8_t> bytes) {
  return {readName(bytes), readU32le(bytes, 44)};
}

void TDirEntry::write(ByteStream& out) const {
  out.write(Name);
  out.writeU32le(RecordOffset);
}

std::uint64_t TDirRecord::entriesSize() const {
  // Widened before multiplying: 100,000,000 subdirectories take 4,800,000,000 bytes, which 32 bits
  // would wrap.
  return std::uint64_t{DirCount} * TDirEntry::kSize + std::uint64_t{FileCount} * TFileEntry::kSize;
}

TDirRecord TDirRecord::read(std::span<const std::uint8_t> bytes) {
  return {readU32le(bytes, 0), readU32le(bytes, 4), readU32le(bytes, 8)};
}

TDirRecord TDirRecord::read(ByteStream& in) { return read(readRecord<kSize>(in)); }

void TDirRecord::write(ByteStream& out) const {
  out.writeU32le(ParentOffset);
  out.writeU32le(DirCount);
  out.writeU32le(FileCount);
}

bool TFileEntry::fitsIn(std::uint64_t containerSize) const {
  // The sum is made in 64 bits so that it cannot wrap. Ending exactly at the container's end fits.
  return std::uint64_t{DataOffset} + Size <= containerSize;
}

std::string TFileEntry::pastEndText(std::uint64_t containerSize) const {
  return "its bytes run past the end of the container (offset " + std::to_string(DataOffset) + ", " +
         std::to_string(Size) + " bytes, container " + std::to_string(containerSize) + " bytes)";
}

TFileEntry TFileEntry::read(std::span<const std::uint8_t> bytes) {
  return {readName(bytes), readU32le(bytes, 44), readU32le(bytes, 48)};
}

TFileEntry TFileEntry::read(ByteStream& in) { return read(readRecord<kSize>(in)); }

void TFileEntry::write(ByteStream& out) const {
  out.write(Name);
  out.writeU32le(DataOffset);
  out.writeU32le(Size);
}

}  // namespace tolvane
