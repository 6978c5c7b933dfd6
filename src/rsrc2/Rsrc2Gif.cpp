/*
 * Converts an animation of an RSRC2 file to GIF bytes, and a GIF's frames to edits of an
 * animation. Export decodes each used slot, widens its colours to 8 bits a channel and adds it to
 * the writer with a rounded delay. Import takes two calls: ReadRSRC2GifFrames checks and packs the
 * frames, then ImportRSRC2GifFrames applies them through one RSRC2Edit. Both calls need the same
 * file and animation, because a frame without data means "keep what this slot holds".
 */
#include "rsrc2/Rsrc2Gif.h"

#include <algorithm>
#include <string>

#include "base/Gif.h"
#include "rsrc2/Rsrc2Edit.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

std::string animationText(int animation) {
  return "animation " + std::to_string(animation + 1) + " (" +
         std::string(kRSRC2AnimationNames.at(std::size_t(animation))) + ")";
}

std::string sizeText(PictureSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// 5 or 6 bits to 8, the top bits repeated below: 0 stays 0 and full stays 255.
std::uint8_t widened(unsigned value, unsigned bits) {
  // For 5 bits the shifts are 3 and 2, so 16 gives 128 | 4 = 132; for 6 bits they are 2 and 4, so
  // 32 gives 128 | 2 = 130.
  return static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

Picture widenedPicture(const Picture& rgb565) {
  Picture wide = Picture::unfilled(rgb565.width(), rgb565.height(), PixelFormat::Bgr0);
  for (std::uint32_t y = 0; y < rgb565.height(); ++y)
    for (std::uint32_t x = 0; x < rgb565.width(); ++x) {
      const auto v = rgb565.pixel(x, y);
      wide.setPixel(x, y, packBgr0(widened(v >> 11, 5), widened((v >> 5) & 63, 6), widened(v & 31, 5)));
    }
  return wide;
}

}  // namespace

std::uint16_t RSRC2GifDelay(std::uint32_t duration) {
  // The sum is made in 64 bits so that a Duration near 4294967295 doesn't wrap to a tiny delay. 14
  // ms gives 1 and 15 ms gives 2; 4 ms gives 0, which the clamp raises to 1.
  const std::uint64_t hundredths = (std::uint64_t{duration} + 5) / 10;
  return static_cast<std::uint16_t>(std::clamp<std::uint64_t>(hundredths, 1, 65535));
}

std::vector<std::uint8_t> ExportRSRC2Gif(const RSRC2File& file, int animation) {
  const auto frames = RSRC2UsedFrames(file.table, animation);
  if (frames == 0) throw Error("RSRC2 " + animationText(animation) + " has no frames");
  GifWriter writer(RSRC2PictureSize(file.header, RSRC2Target::frame(animation, 0)));
  const auto& slots = RSRC2Slots(file.table, animation);
  for (std::uint32_t slot = 0; slot < frames; ++slot)
    writer.add(widenedPicture(DecodeRSRC2Item(file, RSRC2Target::frame(animation, slot))),
               RSRC2GifDelay(slots[slot].Duration));
  return writer.finish();
}

std::vector<RSRC2GifFrame> ReadRSRC2GifFrames(const RSRC2File& file, int animation, std::span<const std::uint8_t> gif) {
  // The size depends on the display alone, so asking for slot 0 works even when the animation has
  // no frames yet.
  const auto display = RSRC2PictureSize(file.header, RSRC2Target::frame(animation, 0));
  const auto screen = readGifScreen(gif);
  if (screen.size != display)
    throw Error("the GIF is " + sizeText(screen.size) + " pixels, but " + animationText(animation) + " is " +
                sizeText(display));
  if (screen.frames > kRSRC2FrameSlots)
    throw Error("the GIF has " + std::to_string(screen.frames) + " frames, but an animation holds at most " +
                std::to_string(kRSRC2FrameSlots));
  const auto old = RSRC2UsedFrames(file.table, animation);
  std::vector<RSRC2GifFrame> frames;
  readGif(gif, kRSRC2FrameSlots, [&](const Picture& picture, std::uint16_t delay) {
    // Each call adds exactly one frame, so the count so far is the slot of the frame now arriving.
    const auto target = RSRC2Target::frame(animation, static_cast<std::uint32_t>(frames.size()));
    Picture rgb565 = picture;
    // Converted before the comparison, so a colour difference that 5-6-5 can't hold doesn't count
    // as a change.
    rgb565.convertTo(PixelFormat::Rgb565);
    RSRC2GifFrame frame{std::nullopt, delay};
    // A slot past the old count has nothing to compare with and always gets data, which the append
    // in ImportRSRC2GifFrames needs. The picture is moved from only after the comparison has read
    // it.
    if (target.slot >= old || !RSRC2ItemShows(file, target, rgb565)) frame.data = EncodeRSRC2Item(std::move(rgb565), target);
    frames.push_back(std::move(frame));
  });
  return frames;
}

RSRC2GifImport ImportRSRC2GifFrames(const RSRC2File& file, int animation, std::vector<RSRC2GifFrame> frames,
                                    bool keepDurations) {
  const auto old = RSRC2UsedFrames(file.table, animation);
  const auto& slots = RSRC2Slots(file.table, animation);
  RSRC2Edit edit(file);
  RSRC2GifImport import;
  for (std::uint32_t slot = 0; slot < frames.size(); ++slot) {
    auto& frame = frames[slot];
    const auto target = RSRC2Target::frame(animation, slot);
    // Going through a GIF rounds times: 75 ms is exported as 8 hundredths and comes back as 80 ms
    // unless keepDurations is set. The largest delay gives 655350, well within 32 bits.
    const std::uint32_t duration = !keepDurations ? std::uint32_t{frame.delay} * 10
                                   : slot < old   ? slots[slot].Duration
                                                  : 100;
    if (slot >= old) {
      edit.append(animation, std::move(frame.data.value()), duration);
      ++import.added;
      continue;
    }
    if (frame.data) {
      edit.replace(target, std::move(*frame.data));
      ++import.replaced;
    } else {
      ++import.unchanged;
    }
    // Set for unchanged frames too, since a GIF may alter the timing and leave the pixels alone.
    edit.setDuration(target, duration);
  }
  // Runs only when the new list is shorter: with 5 old frames and 3 new ones it removes two, the
  // fifth and then the fourth. An empty list removes them all.
  for (auto count = old; count > frames.size(); --count) {
    edit.removeLast(animation);
    ++import.removed;
  }
  import.file = edit.build();
  return import;
}

}  // namespace tolvane
