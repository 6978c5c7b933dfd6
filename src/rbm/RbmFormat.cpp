/*
 * Converts the RBM records between their bytes in the file and structs, and makes and parses the
 * numbered labels and name endings of images. The read and write of a record must agree on field
 * order and offsets, or a record written back would change. They make no check of the file's size
 * or the markers themselves; the caller supplies a span that covers the record.
 */
#include "rbm/RbmFormat.h"

#include <algorithm>
#include <limits>

#include "codec/ImageUtils.h"
#include "base/LittleEndian.h"
#include "base/PictureLoader.h"

namespace tolvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t saturatedNumber(std::string_view digits) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t number = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // For a last digit of 6 the bound is 1844674407370955160, so 18446744073709551616, one above
    // the maximum, is caught here and gives kMax.
    if (number > (kMax - digit) / 10) return kMax;
    number = number * 10 + digit;
  }
  return number;
}

}  // namespace

std::uint64_t TRBMHeader::indexEnd() const {
  // Computed in 64 bits, as 16 times a large ImageCount does not fit in 32; 3 images give 12 + 48
  // = 60.
  return kSize + std::uint64_t{TRBMIndexEntry::kSize} * ImageCount;
}

TRBMHeader TRBMHeader::read(std::span<const std::uint8_t> bytes) {
  // The values fill the members in the order they are declared, so reordering the struct would
  // change what is read.
  return {readU32le(bytes, 0), readU32le(bytes, 4), readU32le(bytes, 8)};
}

void TRBMHeader::write(std::span<std::uint8_t> out) const {
  writeU32le(out, 0, HeaderZero);
  writeU32le(out, 4, HeaderMarker);
  writeU32le(out, 8, ImageCount);
}

TRBMIndexEntry TRBMIndexEntry::read(std::span<const std::uint8_t> bytes) {
  return {readU32le(bytes, 0), readU32le(bytes, 4), readU32le(bytes, 8), readU32le(bytes, 12)};
}

void TRBMIndexEntry::write(std::span<std::uint8_t> out) const {
  writeU32le(out, 0, EntryMarker);
  writeU32le(out, 4, EntrySpare);
  writeU32le(out, 8, ImageOffset);
  writeU32le(out, 12, RecordSize);
}

TRBMImageHeader TRBMImageHeader::read(std::span<const std::uint8_t> bytes) {
  TRBMImageHeader header;
  // Listed in file order: entry i lies at byte 4 x i, and the ten fields make up the 40 bytes. The
  // table in write must keep the same order.
  std::uint32_t* fields[] = {&header.ID,       &header.Num,         &header.ImageDataSize,
                             &header.Compressed, &header.Width,     &header.Height,
                             &header.BitFormat, &header.Transparent, &header.HeaderSpare,
                             &header.Unknown3};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = readU32le(bytes, 4 * i);
  return header;
}

void TRBMImageHeader::write(std::span<std::uint8_t> out) const {
  const std::uint32_t fields[] = {ID,     Num,       ImageDataSize, Compressed,  Width,
                                  Height, BitFormat, Transparent,   HeaderSpare, Unknown3};
  for (std::size_t i = 0; i < std::size(fields); ++i) writeU32le(out, 4 * i, fields[i]);
}

bool TRBMImageHeader::hasCodecBitFormat() const {
  // The higher bits do not count: a BitFormat of 272 (0x110) has 16 in its low 8 bits and is
  // accepted.
  return codecBitFormat() == kBitFormat16 || codecBitFormat() == kBitFormat18;
}

std::string rbmImageLabel(std::size_t index) { return "RBM image " + std::to_string(index + 1); }

std::string rbmExportSuffix(std::size_t index) { return std::to_string(index + 1) + ".BMP"; }

std::optional<std::uint64_t> rbmExportNumber(std::string_view suffix) {
  // Splitting at the last dot turns "12.BMP" into "12" and ".BMP"; "1.2.BMP" leaves "1.2", which
  // the digit test refuses.
  const auto dot = suffix.rfind('.');
  if (dot == std::string_view::npos || !isPictureExtension(suffix.substr(dot))) return std::nullopt;
  const auto digits = suffix.substr(0, dot);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  return saturatedNumber(digits);
}

}  // namespace tolvane
