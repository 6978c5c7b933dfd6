#pragma once

// RSRC2 files for the fuzz targets: the fuzzer's bytes become everything from the header on,
// behind a prefix of its own, with the magic word in place, so that short inputs reach the
// header, the table and the data area.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rsrc2/Rsrc2Format.h"

inline std::vector<std::uint8_t> rsrc2FuzzImage(std::span<const std::uint8_t> fromHeader) {
  std::vector<std::uint8_t> image(tolvane::kRSRC2HeaderOffset);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  image.insert(image.end(), fromHeader.begin(), fromHeader.end());
  if (image.size() < tolvane::kRSRC2DataOffset) image.resize(tolvane::kRSRC2DataOffset);
  for (int i = 0; i < 4; ++i)
    image[tolvane::kRSRC2HeaderOffset + i] = static_cast<std::uint8_t>(tolvane::kRSRC2Magic >> (8 * i));
  return image;
}
