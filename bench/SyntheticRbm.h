#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rbm/RbmFormat.h"

// An RBM archive of `count` images of width x height at BitFormat 16, records back to back
// behind the index. Every image holds an unpacked stream of a gradient of its own, except
// the first when `firstPacked`: a white picture packed into runs (Compressed 1), so that
// replacing it by any picture of its size changes its length.
inline std::vector<std::uint8_t> syntheticRbm(std::uint32_t count, std::uint32_t width, std::uint32_t height,
                                              bool firstPacked = false) {
  using namespace tolvane;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  std::vector<std::uint8_t> packedWhite;
  for (std::uint64_t left = pixels; left > 0;) {
    const auto run = static_cast<std::uint16_t>(left < 1023 ? left : 1023);
    for (const std::uint16_t word : {static_cast<std::uint16_t>(run << 6 | 0x20), std::uint16_t{0xFFDF}}) {
      packedWhite.push_back(static_cast<std::uint8_t>(word));
      packedWhite.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    left -= run;
  }
  std::vector<std::uint8_t> bytes(TRBMHeader::kSize + TRBMIndexEntry::kSize * count);
  TRBMHeader{0, kRbmMarker, count}.write(bytes);
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool packed = firstPacked && i == 0;
    const auto dataSize = static_cast<std::uint32_t>(packed ? packedWhite.size() : pixels * 2);
    const TRBMIndexEntry entry{kRbmMarker, 0, static_cast<std::uint32_t>(bytes.size()),
                               dataSize + static_cast<std::uint32_t>(TRBMImageHeader::kSize)};
    entry.write(std::span(bytes).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
    const TRBMImageHeader header{i, i, dataSize, packed ? 1u : 0u, width, height, 16, 0, 0, kRbmUnknown3};
    const auto at = bytes.size();
    bytes.resize(at + TRBMImageHeader::kSize);
    header.write(std::span(bytes).subspan(at));
    if (packed) {
      bytes.insert(bytes.end(), packedWhite.begin(), packedWhite.end());
      continue;
    }
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const auto word = static_cast<std::uint16_t>(((x + y + i) * 0x0841u) & 0xFFDF);
        bytes.push_back(static_cast<std::uint8_t>(word));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
      }
  }
  return bytes;
}
