/*
 * Translates between the bytes of an RSRC2 image and its header and table structures, and cuts or
 * replaces byte ranges of the image. Each structure's read and write use the same offsets, so an
 * unchanged copy writes back the bytes it came from. Parsing tests length and magic before it cuts
 * any span, and the nested readers then get spans of exactly their size. Item offsets are not
 * tested at parsing but when an item's bounds are checked or its bytes are read.
 */
#include "rsrc2/Rsrc2Format.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/Files.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

std::string hex32(std::uint32_t value) {
  // "0x", eight digits and the closing zero make 11 characters; a 32-bit value never needs more
  // digits.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Reads all 32 slots whatever the count says, so the unused ones survive a rewrite. Slot 2 starts
// at byte 24.
void readSlots(std::span<const std::uint8_t> bytes, TRSRC2Frames& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    slots[i] = TRSRC2Frame::read(bytes.subspan(i * TRSRC2Frame::kSize, TRSRC2Frame::kSize));
}

void writeSlots(std::span<std::uint8_t> out, const TRSRC2Frames& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    slots[i].write(out.subspan(i * TRSRC2Frame::kSize, TRSRC2Frame::kSize));
}

// 32 slots of 12 bytes are 384 bytes: the list at 12 ends at 396, where ExternalCount lies, and
// the list at 400 ends at 784, the size of a section.
constexpr std::size_t kSlotsSize = kRSRC2FrameSlots * TRSRC2Frame::kSize;

}  // namespace

// Every word of the header at its offset in the header.
constexpr std::pair<std::size_t, std::uint32_t TRSRC2Header::*> kHeaderWords[] = {
    {0, &TRSRC2Header::Magic},           {4, &TRSRC2Header::Opaque4},
    {8, &TRSRC2Header::InternalOffset},  {12, &TRSRC2Header::InternalSize},
    {16, &TRSRC2Header::ExternalOffset}, {20, &TRSRC2Header::ExternalSize},
    {24, &TRSRC2Header::FollowsInternal}, {28, &TRSRC2Header::FollowsAll},
    {32, &TRSRC2Header::Opaque32},       {36, &TRSRC2Header::Opaque36},
    {40, &TRSRC2Header::InternalWidth},  {44, &TRSRC2Header::InternalHeight},
    {48, &TRSRC2Header::ExternalWidth},  {52, &TRSRC2Header::ExternalHeight},
    {56, &TRSRC2Header::Opaque56},       {60, &TRSRC2Header::Opaque60},
    {64, &TRSRC2Header::HasInternal},    {68, &TRSRC2Header::HasExternal},
};

TRSRC2Header TRSRC2Header::read(std::span<const std::uint8_t> bytes) {
  TRSRC2Header header;
  // Reading and writing share one list of offsets, so they cannot disagree. A word missing from it
  // would be read as its default and not written at all.
  for (const auto& [at, word] : kHeaderWords) header.*word = readU32le(bytes, at);
  return header;
}

void TRSRC2Header::write(std::span<std::uint8_t> out) const {
  for (const auto& [at, word] : kHeaderWords) writeU32le(out, at, this->*word);
}

TRSRC2Frame TRSRC2Frame::read(std::span<const std::uint8_t> bytes) {
  // The values go to the members by position, so this order must match the declaration of
  // TRSRC2Frame.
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
  // The startup section lies at byte 0 and the shutdown section at 784, together 1568 bytes.
  for (std::size_t i = 0; i < t.Sections.size(); ++i)
    t.Sections[i] = TRSRC2Section::read(bytes.subspan(i * TRSRC2Section::kSize, TRSRC2Section::kSize));
  return t;
}

void TRSRC2Table::write(std::span<std::uint8_t> out) const {
  for (std::size_t i = 0; i < Sections.size(); ++i)
    Sections[i].write(out.subspan(i * TRSRC2Section::kSize, TRSRC2Section::kSize));
}

std::optional<std::string> RSRC2Mismatch(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  // The length test uses the size of the whole file, as `head` may be only its beginning; the
  // second test keeps the read of the magic word inside `head`. A file of exactly 34408 bytes
  // passes, with an empty data area.
  if (fileSize < kRSRC2DataOffset || head.size() < kRSRC2MagicEnd)
    return "it has " + std::to_string(fileSize) + " bytes, fewer than the " + std::to_string(kRSRC2DataOffset) +
           " that reach the end of its header and table";
  const auto magic = readU32le(head, kRSRC2HeaderOffset);
  if (magic != kRSRC2Magic)
    return "the word at offset " + std::to_string(kRSRC2HeaderOffset) + " is " + hex32(magic) + ", not " +
           hex32(kRSRC2Magic);
  return std::nullopt;
}

RSRC2File ParseRSRC2(std::vector<std::uint8_t> image) {
  // Must come before the spans are cut, since subspan does not check its range.
  if (auto mismatch = RSRC2Mismatch(image, image.size())) throw FormatError(std::move(*mismatch));
  const std::span<const std::uint8_t> bytes(image);
  RSRC2File file;
  file.header = TRSRC2Header::read(bytes.subspan(kRSRC2HeaderOffset, TRSRC2Header::kSize));
  file.table = TRSRC2Table::read(bytes.subspan(kRSRC2TableOffset, TRSRC2Table::kSize));
  // The image is moved only after the header and table have been copied out of it through `bytes`.
  file.image = std::move(image);
  return file;
}

RSRC2File LoadRSRC2(const std::filesystem::path& path) {
  // Reading stays outside inFile, so a file that cannot be read is not reported as being of the
  // wrong format.
  auto image = readWholeFile(path);
  return inFile(path, "an RSRC2 file", [&] { return ParseRSRC2(std::move(image)); });
}

void CheckRSRC2ItemBounds(std::uint64_t imageSize, std::uint32_t offset, std::uint32_t size, std::string_view what) {
  // The sum is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
  // pass. An item ending exactly at the end of the image is accepted; one of size 0 that starts
  // beyond the end is not.
  if (std::uint64_t{offset} + size > imageSize)
    throw ReadError("RSRC2 " + std::string(what), "its data runs past the end of the file (offset " +
                                                      std::to_string(offset) + ", " + std::to_string(size) +
                                                      " bytes, file " + std::to_string(imageSize) + " bytes)");
}

std::span<const std::uint8_t> ReadRSRC2Item(std::span<const std::uint8_t> image, std::uint32_t offset,
                                            std::uint32_t size, std::string_view what) {
  CheckRSRC2ItemBounds(image.size(), offset, size, what);
  return image.subspan(offset, size);
}

void StoreRSRC2Tables(std::span<std::uint8_t> image, const TRSRC2Header& header, const TRSRC2Table& table) {
  // Refused before anything is written, so an image that is too short stays as it was.
  if (image.size() < kRSRC2DataOffset)
    throw Error("An RSRC2 image of " + std::to_string(image.size()) + " bytes has no room for its tables");
  header.write(image.subspan(kRSRC2HeaderOffset, TRSRC2Header::kSize));
  table.write(image.subspan(kRSRC2TableOffset, TRSRC2Table::kSize));
}

// Moves bytes only; the offsets stored in the header and table are not adjusted. Replacing 3 bytes
// at offset 4 of a 10-byte image by 5 gives 4 + 5 + 3 = 12 bytes.
std::vector<std::uint8_t> SpliceRSRC2(std::span<const std::uint8_t> image, std::uint32_t offset,
                                      std::uint32_t oldSize, std::span<const std::uint8_t> newBytes) {
  // An offset equal to the image's size is allowed and appends the new bytes.
  if (offset > image.size())
    throw ReadError("RSRC2 splice at offset " + std::to_string(offset) + " lies beyond the end of the file (" +
                    std::to_string(image.size()) + " bytes)");
  // The old end is held to the image: with 100 bytes, offset 90 and oldSize 20 it is 100, not 110,
  // and nothing follows the new bytes.
  const std::size_t oldEnd = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{offset} + oldSize, image.size()));
  std::vector<std::uint8_t> out;
  out.reserve(offset + newBytes.size() + (image.size() - oldEnd));
  out.insert(out.end(), image.begin(), image.begin() + offset);
  out.insert(out.end(), newBytes.begin(), newBytes.end());
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(oldEnd), image.end());
  return out;
}

}  // namespace tolvane
