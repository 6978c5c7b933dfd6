#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/Picture.h"

// Animated GIF files, through giflib: the writer of exported animations and the reader of
// animations to import.
namespace tolvane {

// A GIF's logical screen, which every frame is shown on, and the number of its frames
// (image descriptors).
struct GifScreen {
  PictureSize size;
  std::size_t frames = 0;
};

// LZW codes are at most 12 bits and stand for at most 4096 pixels each: the most pixels a
// byte of image data can describe.
inline constexpr std::uint64_t kGifPixelsPerByte = 4096 * 8 / 12 + 1;

// Reads the screen and counts the frames without decoding a pixel. Throws Error saying what is
// wrong: no GIF signature, damaged records, no frame at all, a screen size no picture may
// have, or one above kPixelsOfAnyFile pixels that the file's data cannot describe.
GifScreen readGifScreen(std::span<const std::uint8_t> file);

// Called with each frame as a browser shows it: a 32-bit picture of the screen's size, and
// the frame's delay in hundredths of a second. The picture is valid during the call only.
using GifFrameSink = std::function<void(const Picture& frame, std::uint16_t delay)>;

// Composites the frames in order as browsers do: each frame's pixels (its own or the global
// colour table; an index the table lacks is black) drawn at its place on the screen and
// clipped to it, its transparent index left out; before the next frame, its disposal method
// leaves it (0, 1, 4-7), clears its rectangle (2) or restores what was there before it (3).
// What no frame paints, or a disposal clears, is white. Checks the file with readGifScreen
// first, and refuses more frames than `maxFrames` naming their count, before anything is
// built; a damaged frame throws Error after the frames before it were given.
void readGif(std::span<const std::uint8_t> file, std::size_t maxFrames, const GifFrameSink& sink);

// Writes an animation played once (no loop extension): every frame a full-screen image with
// its own colour table (indexColours: exact up to 256 colours, otherwise reduced) and its
// delay in hundredths of a second, disposal "do not dispose", no transparency.
class GifWriter {
public:
  // Throws Error when no picture may have the size or it is above a GIF's 65535 x 65535.
  explicit GifWriter(PictureSize size);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // A frame of the writer's size (either pixel format); throws Error for any other size.
  void add(const Picture& frame, std::uint16_t delay);
  // The file; the writer takes no frame after it.
  std::vector<std::uint8_t> finish();

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tolvane
