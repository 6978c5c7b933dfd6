#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rsrc2/Rsrc2Format.h"

namespace tolvane {

// The pieces of a new RSRC2 file. Item data is stored as given: still pictures are
// normally BitFormat 16 streams at 2 bytes a pixel, frames packed (EncodeRSRC2Item).
struct RSRC2Contents {
  struct Frame {
    std::vector<std::uint8_t> data;
    std::uint32_t duration = 0;
  };
  // Sizes, presence flags and the words the format does not interpret; the item offsets and
  // sizes are set by AssembleRSRC2.
  TRSRC2Header header;
  std::vector<std::uint8_t> internalPicture, externalPicture;
  std::array<std::vector<std::uint8_t>, 2> sounds;  // startup, shutdown
  std::array<std::vector<Frame>, 4> animations;     // numbered as the window lists them
};

// A new file: a prefix of zero bytes, the header and table, and the data in this order:
// internal picture, external picture, startup sound, animations 0 and 1, shutdown sound,
// animations 2 and 3. That is the order the rewrite rules move offsets by, and each sound
// lies where insertion starts the first frame of its section. Throws Error, before anything
// is built, when an animation has more than 32 frames or the file would not fit 32-bit
// offsets.
std::vector<std::uint8_t> AssembleRSRC2(const RSRC2Contents& contents);

}  // namespace tolvane
