#pragma once

// An RSRC2 file the size of a handset's: 240 x 320 internal display, 128 x 160 external
// display, four animations of 240 x 320 or 128 x 160 frames, two sounds of 30 KB, and
// bytes behind them up to the size asked for.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "BenchPictures.h"
#include "rsrc2/Rsrc2Assemble.h"
#include "rsrc2/Rsrc2Items.h"

namespace rsrc2bench {

using namespace tolvane;

// `durations[k]` are the times of animation k's frames.
inline std::vector<std::uint8_t> sampleFile(const std::vector<std::vector<std::uint32_t>>& durations,
                                            std::size_t fileSize) {
  RSRC2Contents contents;
  contents.header.InternalWidth = 240;
  contents.header.InternalHeight = 320;
  contents.header.ExternalWidth = 128;
  contents.header.ExternalHeight = 160;
  contents.header.HasInternal = contents.header.HasExternal = 1;
  contents.internalPicture = EncodeRSRC2Item(framePicture(240, 320, 1), RSRC2Target::internalPicture());
  contents.externalPicture = EncodeRSRC2Item(framePicture(128, 160, 2), RSRC2Target::externalPicture());
  contents.sounds = {std::vector<std::uint8_t>(30000, 'M'), std::vector<std::uint8_t>(30000, 'N')};
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto size = RSRC2PictureSize(contents.header, RSRC2Target::frame(animation, 0));
    for (std::size_t j = 0; j < durations[std::size_t(animation)].size(); ++j)
      contents.animations[std::size_t(animation)].push_back(
          {EncodeRSRC2Item(framePicture(size.width, size.height, unsigned(10 + animation * 32 + j)),
                   RSRC2Target::frame(animation, std::uint32_t(j))),
           durations[std::size_t(animation)][j]});
  }
  auto image = AssembleRSRC2(contents);
  image.resize(std::max(image.size(), fileSize));
  return image;
}

}  // namespace rsrc2bench
