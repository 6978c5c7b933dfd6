#include "rsrc2/Rsrc2Format.h"

#include <algorithm>
#include <cstdio>

#include "base/Files.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

std::string hex32(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

void readSlots(std::span<const std::uint8_t> bytes, TRSRC2Frames& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    slots[i] = TRSRC2Frame::read(bytes.subspan(i * TRSRC2Frame::kSize, TRSRC2Frame::kSize));
}

void writeSlots(std::span<std::uint8_t> out, const TRSRC2Frames& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    slots[i].write(out.subspan(i * TRSRC2Frame::kSize, TRSRC2Frame::kSize));
}

constexpr std::size_t kSlotsSize = kRSRC2FrameSlots * TRSRC2Frame::kSize;

}  // namespace

// Header: field offsets as in the file, 0 to 68.
TRSRC2Header TRSRC2Header::read(std::span<const std::uint8_t> bytes) {
  TRSRC2Header h;
  h.Magic = readU32le(bytes, 0);
  h.Opaque4 = readU32le(bytes, 4);
  h.InternalOffset = readU32le(bytes, 8);
  h.InternalSize = readU32le(bytes, 12);
  h.ExternalOffset = readU32le(bytes, 16);
  h.ExternalSize = readU32le(bytes, 20);
  h.FollowsInternal = readU32le(bytes, 24);
  h.FollowsAll = readU32le(bytes, 28);
  h.Opaque32 = {readU32le(bytes, 32), readU32le(bytes, 36)};
  h.InternalWidth = readU32le(bytes, 40);
  h.InternalHeight = readU32le(bytes, 44);
  h.ExternalWidth = readU32le(bytes, 48);
  h.ExternalHeight = readU32le(bytes, 52);
  h.Opaque56 = {readU32le(bytes, 56), readU32le(bytes, 60)};
  h.HasInternal = readU32le(bytes, 64);
  h.HasExternal = readU32le(bytes, 68);
  return h;
}

void TRSRC2Header::write(std::span<std::uint8_t> out) const {
  writeU32le(out, 0, Magic);
  writeU32le(out, 4, Opaque4);
  writeU32le(out, 8, InternalOffset);
  writeU32le(out, 12, InternalSize);
  writeU32le(out, 16, ExternalOffset);
  writeU32le(out, 20, ExternalSize);
  writeU32le(out, 24, FollowsInternal);
  writeU32le(out, 28, FollowsAll);
  writeU32le(out, 32, Opaque32[0]);
  writeU32le(out, 36, Opaque32[1]);
  writeU32le(out, 40, InternalWidth);
  writeU32le(out, 44, InternalHeight);
  writeU32le(out, 48, ExternalWidth);
  writeU32le(out, 52, ExternalHeight);
  writeU32le(out, 56, Opaque56[0]);
  writeU32le(out, 60, Opaque56[1]);
  writeU32le(out, 64, HasInternal);
  writeU32le(out, 68, HasExternal);
}

TRSRC2Frame TRSRC2Frame::read(std::span<const std::uint8_t> bytes) {
  return {readU32le(bytes, 0), readU32le(bytes, 4), readU32le(bytes, 8)};
}

void TRSRC2Frame::write(std::span<std::uint8_t> out) const {
  writeU32le(out, 0, Offset);
  writeU32le(out, 4, Size);
  writeU32le(out, 8, Duration);
}

// Section: SoundSize 0, SoundOffset 4, InternalCount 8, InternalFrames 12,
// ExternalCount 396, ExternalFrames 400.
TRSRC2Section TRSRC2Section::read(std::span<const std::uint8_t> bytes) {
  TRSRC2Section s;
  s.SoundSize = readU32le(bytes, 0);
  s.SoundOffset = readU32le(bytes, 4);
  s.InternalCount = readU32le(bytes, 8);
  readSlots(bytes.subspan(12, kSlotsSize), s.InternalFrames);
  s.ExternalCount = readU32le(bytes, 396);
  readSlots(bytes.subspan(400, kSlotsSize), s.ExternalFrames);
  return s;
}

void TRSRC2Section::write(std::span<std::uint8_t> out) const {
  writeU32le(out, 0, SoundSize);
  writeU32le(out, 4, SoundOffset);
  writeU32le(out, 8, InternalCount);
  writeSlots(out.subspan(12, kSlotsSize), InternalFrames);
  writeU32le(out, 396, ExternalCount);
  writeSlots(out.subspan(400, kSlotsSize), ExternalFrames);
}

TRSRC2Table TRSRC2Table::read(std::span<const std::uint8_t> bytes) {
  TRSRC2Table t;
  for (std::size_t i = 0; i < t.Sections.size(); ++i)
    t.Sections[i] = TRSRC2Section::read(bytes.subspan(i * TRSRC2Section::kSize, TRSRC2Section::kSize));
  return t;
}

void TRSRC2Table::write(std::span<std::uint8_t> out) const {
  for (std::size_t i = 0; i < Sections.size(); ++i)
    Sections[i].write(out.subspan(i * TRSRC2Section::kSize, TRSRC2Section::kSize));
}

RSRC2File ParseRSRC2(std::vector<std::uint8_t> image) {
  if (image.size() < kRSRC2DataOffset)
    throw NotRSRC2File("not an RSRC2 file: it has " + std::to_string(image.size()) +
                       " bytes, fewer than the " + std::to_string(kRSRC2DataOffset) +
                       " that reach the end of its header and table");
  const std::span<const std::uint8_t> bytes(image);
  const auto magic = readU32le(bytes, kRSRC2HeaderOffset);
  if (magic != kRSRC2Magic)
    throw NotRSRC2File("not an RSRC2 file: the word at offset " + std::to_string(kRSRC2HeaderOffset) +
                       " is " + hex32(magic) + ", not " + hex32(kRSRC2Magic));
  RSRC2File file;
  file.header = TRSRC2Header::read(bytes.subspan(kRSRC2HeaderOffset, TRSRC2Header::kSize));
  file.table = TRSRC2Table::read(bytes.subspan(kRSRC2TableOffset, TRSRC2Table::kSize));
  file.image = std::move(image);
  return file;
}

RSRC2File LoadRSRC2(const std::filesystem::path& path) {
  auto image = readWholeFile(path);
  try {
    return ParseRSRC2(std::move(image));
  } catch (const NotRSRC2File& e) {
    throw NotRSRC2File(path.string() + ": " + e.what());
  }
}

std::span<const std::uint8_t> ReadRSRC2Item(std::span<const std::uint8_t> image, std::uint32_t offset,
                                            std::uint32_t size, std::string_view what) {
  if (std::uint64_t{offset} + size > image.size())
    throw ReadError("RSRC2 " + std::string(what) + ": its data runs past the end of the file (offset " +
                    std::to_string(offset) + ", " + std::to_string(size) + " bytes, file " +
                    std::to_string(image.size()) + " bytes)");
  return image.subspan(offset, size);
}

void StoreRSRC2Tables(std::span<std::uint8_t> image, const TRSRC2Header& header, const TRSRC2Table& table) {
  if (image.size() < kRSRC2DataOffset)
    throw Error("An RSRC2 image of " + std::to_string(image.size()) + " bytes has no room for its tables");
  header.write(image.subspan(kRSRC2HeaderOffset, TRSRC2Header::kSize));
  table.write(image.subspan(kRSRC2TableOffset, TRSRC2Table::kSize));
}

std::vector<std::uint8_t> SpliceRSRC2(std::span<const std::uint8_t> image, std::uint32_t offset,
                                      std::uint32_t oldSize, std::span<const std::uint8_t> newBytes) {
  if (offset > image.size())
    throw ReadError("RSRC2 splice at offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                    std::to_string(image.size()) + " bytes)");
  const std::size_t oldEnd = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{offset} + oldSize, image.size()));
  std::vector<std::uint8_t> out;
  out.reserve(offset + newBytes.size() + (image.size() - oldEnd));
  out.insert(out.end(), image.begin(), image.begin() + offset);
  out.insert(out.end(), newBytes.begin(), newBytes.end());
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(oldEnd), image.end());
  return out;
}

}  // namespace tolvane
