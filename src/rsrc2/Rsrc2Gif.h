#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rsrc2/Rsrc2Format.h"

// An animation of an RSRC2 file as an animated GIF, and a GIF as an animation.
namespace tolvane {

// A frame's Duration as a GIF delay: hundredths of a second rounded to the nearest (5 ms up),
// at least 1 (a delay of 0 is no time to a GIF), at most 65535.
std::uint16_t RSRC2GifDelay(std::uint32_t duration);

// The animation (0-3) as a GIF played once: its frames at their display's size, in the colours
// they have on the handset (5-6-5 widened to 8 bits a channel by repeating the top bits, so
// that full channels stay full), each with RSRC2GifDelay of its Duration. Throws Error when the
// animation has no frames or a frame cannot be decoded.
std::vector<std::uint8_t> ExportRSRC2Gif(const RSRC2File& file, int animation);

// A GIF's frame as it would be stored in an animation: no data when its pixels are those of
// the frame it replaces (which keeps its bytes), else the frame run-length packed.
struct RSRC2GifFrame {
  std::optional<std::vector<std::uint8_t>> data;
  std::uint16_t delay = 0;  // hundredths of a second
};

// The frames of a GIF made for the animation, composited as browsers show them (readGif),
// each compared with the frame of the same number and packed when it differs. Throws Error
// naming both sizes when the GIF's screen is not the animation's display size, naming the
// count when it has more than 32 frames, and when the GIF cannot be read.
std::vector<RSRC2GifFrame> ReadRSRC2GifFrames(const RSRC2File& file, int animation, std::span<const std::uint8_t> gif);

struct RSRC2GifImport {
  RSRC2File file;  // the file with the animation's new frames
  std::uint32_t replaced = 0, unchanged = 0, added = 0, removed = 0;
};

// The animation's frames become `frames`, in one RSRC2Edit: frames whose pixels changed are
// replaced, frames beyond the old count appended, old frames beyond the new count removed
// from the last one back. Each frame's Duration is its delay x 10 ms, or with `keepDurations`
// the old frame's Duration (100 ms for an added one). Throws Error as the edit refuses.
RSRC2GifImport ImportRSRC2GifFrames(const RSRC2File& file, int animation, std::vector<RSRC2GifFrame> frames,
                                    bool keepDurations);

}  // namespace tolvane
