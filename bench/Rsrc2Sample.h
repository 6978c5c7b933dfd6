#pragma once

// An RSRC2 file the size of a handset's: 240 x 320 internal display, 128 x 160 external
// display, four animations of 240 x 320 or 128 x 160 frames, two sounds of 30 KB, and
// bytes behind them up to the size asked for.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "ImageUtils.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

namespace rsrc2bench {

using namespace tolvane;

// Flat areas broken into runs of 1 to `longest` pixels; `longest` 1 gives a photo, every
// pixel its own colour.
inline Picture framePicture(std::uint32_t width, std::uint32_t height, unsigned seed, int longest = 400) {
  std::mt19937 random(seed);
  std::geometric_distribution<int> runLength(0.01);
  Picture picture(width, height, PixelFormat::Rgb565);
  std::uint32_t value = 0;
  int left = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      if (left-- <= 0) {
        value = random() & 0xFFDF;
        left = std::min(runLength(random), longest - 1);
      }
      picture.setPixel(x, y, value);
    }
  return picture;
}

inline std::vector<std::uint8_t> encoded(Picture picture, bool pack) {
  const CodecMessageSink ignore = [](const CodecMessage&) {};
  return std::move(*EncodeBitmap(picture, kBitFormat16, pack, ignore)).release();
}

// `durations[k]` are the times of animation k's frames.
inline std::vector<std::uint8_t> sampleFile(const std::vector<std::vector<std::uint32_t>>& durations,
                                            std::size_t fileSize) {
  std::vector<std::uint8_t> image(kRSRC2DataOffset);
  TRSRC2Header header;
  TRSRC2Table table;
  header.InternalWidth = 240;
  header.InternalHeight = 320;
  header.ExternalWidth = 128;
  header.ExternalHeight = 160;
  header.HasInternal = header.HasExternal = 1;
  const auto append = [&](const std::vector<std::uint8_t>& bytes) {
    const auto offset = static_cast<std::uint32_t>(image.size());
    image.insert(image.end(), bytes.begin(), bytes.end());
    return offset;
  };
  const auto internal = encoded(framePicture(240, 320, 1), false);
  const auto external = encoded(framePicture(128, 160, 2), false);
  header.InternalOffset = append(internal);
  header.InternalSize = static_cast<std::uint32_t>(internal.size());
  header.ExternalOffset = append(external);
  header.ExternalSize = static_cast<std::uint32_t>(external.size());
  const std::size_t soundSize = 30000;
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    auto& section = table.Sections[std::size_t(animation / 2)];
    if (animation % 2 == 0) {
      section.SoundOffset = append(std::vector<std::uint8_t>(soundSize, std::uint8_t(0x4D)));
      section.SoundSize = static_cast<std::uint32_t>(soundSize);
    }
    const bool external = animation % 2 == 1;
    auto& records = RSRC2Slots(table, animation);
    RSRC2FrameCount(table, animation) = static_cast<std::uint32_t>(durations[std::size_t(animation)].size());
    for (std::size_t j = 0; j < durations[std::size_t(animation)].size(); ++j) {
      const auto frame = encoded(framePicture(external ? 128 : 240, external ? 160 : 320,
                                              unsigned(10 + animation * 32 + j)),
                                 true);
      records[j] = {append(frame), static_cast<std::uint32_t>(frame.size()), durations[std::size_t(animation)][j]};
    }
  }
  image.resize(std::max(image.size(), fileSize));
  StoreRSRC2Tables(image, header, table);
  return image;
}

}  // namespace rsrc2bench
