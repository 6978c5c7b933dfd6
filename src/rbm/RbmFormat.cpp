#include "rbm/RbmFormat.h"

#include "codec/ImageUtils.h"
#include "base/LittleEndian.h"

namespace tolvane {

std::uint64_t TRBMHeader::indexEnd() const {
  return kSize + std::uint64_t{TRBMIndexEntry::kSize} * ImageCount;
}

TRBMHeader TRBMHeader::read(std::span<const std::uint8_t> bytes) {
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
  return codecBitFormat() == kBitFormat16 || codecBitFormat() == kBitFormat18;
}

std::string rbmImageLabel(std::size_t index) { return "RBM image " + std::to_string(index + 1); }

std::string rbmExportSuffix(std::size_t index) { return std::to_string(index + 1) + ".BMP"; }

}  // namespace tolvane
