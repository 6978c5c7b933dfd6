// An animation as a GIF and back: the same bytes for frames that come back unchanged, the
// rules of replacement, insertion and removal for frames that do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Rsrc2Bytes.h"
#include "base/Gif.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Gif.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;
using Bytes = std::vector<std::uint8_t>;

std::vector<Picture> framesOf(const Bytes& gif) {
  std::vector<Picture> frames;
  readGif(gif, 64, [&](const Picture& frame, std::uint16_t) { frames.push_back(frame); });
  return frames;
}

Picture as565(Picture picture) {
  picture.convertTo(PixelFormat::Rgb565);
  return picture;
}

// A picture of one colour with a pixel of another, both 0x00RRGGBB.
Picture spot(std::uint32_t width, std::uint32_t height, std::uint32_t colour, std::uint32_t x, std::uint32_t y,
             std::uint32_t spotColour) {
  Picture picture(width, height, PixelFormat::Bgr0);
  for (std::uint32_t i = 0; i < width * height; ++i) picture.setPixel(i % width, i / width, colour);
  picture.setPixel(x, y, spotColour);
  return picture;
}

TEST(Rsrc2GifTest, DurationsBecomeTheNearestHundredthAtLeastOne) {
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {0, 1},    {4, 1},      {5, 1},      {14, 1},          {15, 2},          {100, 10},
      {2000, 200}, {655349, 65535}, {655354, 65535}, {655355, 65535}, {4294967295u, 65535}};
  for (const auto& [duration, delay] : cases) EXPECT_EQ(RSRC2GifDelay(duration), delay) << duration;
}

// Frames of few colours come back as they were: with the old durations the file keeps every
// byte, frames stored in any packing included; with the GIF's delays only the durations
// change, each to its delay x 10.
TEST(Rsrc2GifTest, AnExportedAnimationImportsBackByteForByte) {
  const auto before = buildRsrc2().bytes;
  const auto file = ParseRSRC2(before);
  for (int animation = 0; animation < 4; ++animation) {
    SCOPED_TRACE(animation);
    const auto gif = ExportRSRC2Gif(file, animation);
    const auto frames = ReadRSRC2GifFrames(file, animation, gif);
    const auto count = RSRC2UsedFrames(file.table, animation);
    ASSERT_EQ(frames.size(), count);
    for (const auto& frame : frames) EXPECT_FALSE(frame.data);

    const auto kept = ImportRSRC2GifFrames(file, animation, frames, true);
    EXPECT_EQ(kept.file.image, before);
    EXPECT_EQ(kept.unchanged, count);
    EXPECT_EQ(kept.replaced + kept.added + kept.removed, 0u);

    const auto timed = ImportRSRC2GifFrames(file, animation, frames, false);
    auto expected = before;
    for (std::uint32_t slot = 0; slot < count; ++slot) {
      const auto old = get32(before, slotPosition(animation, slot) + 8);
      const auto now = get32(timed.file.image, slotPosition(animation, slot) + 8);
      EXPECT_EQ(now, RSRC2GifDelay(old) * 10u);
      if (old >= 10 && old <= 655350) {
        EXPECT_LE(std::max(old, now) - std::min(old, now), 5u) << old;
      }
      put32(expected, slotPosition(animation, slot) + 8, now);
    }
    EXPECT_EQ(timed.file.image, expected);
  }
}

// The GIF holds the colours the handset shows, widened to 8 bits: they narrow back to the
// stored ones, and full channels stay full.
TEST(Rsrc2GifTest, ExportedColoursAreTheFramesWidened) {
  Rsrc2Recipe recipe;
  recipe.durations = {{{40}, {}, {}, {}}};
  auto bytes = buildRsrc2(recipe).bytes;
  const auto frame = itemsOf(bytes).at("frame0.0");  // a pixel word, a run header, its colour
  bytes[frame.offset] = 0xDF, bytes[frame.offset + 1] = 0xFF;  // white as the encoder writes it
  bytes[frame.offset + 4] = 0xFF, bytes[frame.offset + 5] = 0xFF;  // the run: full white
  const auto file = ParseRSRC2(bytes);
  const auto gif = ExportRSRC2Gif(file, 0);
  const auto frames = framesOf(gif);
  ASSERT_EQ(frames.size(), 1u);
  const auto stored = DecodeRSRC2Item(file, RSRC2Target::frame(0, 0));
  EXPECT_EQ(as565(frames[0]), stored);
  EXPECT_EQ(frames[0].pixel(0, 0), 0xFFFBFFu);
  EXPECT_EQ(frames[0].pixel(3, 2), 0xFFFFFFu);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      const auto wide = frames[0].pixel(x, y);
      for (const auto& [shift, bits] : {std::pair{16, 5}, {8, 6}, {0, 5}}) {
        const unsigned channel = (wide >> shift) & 0xFF;
        EXPECT_EQ(channel & ((1u << (8 - bits)) - 1), channel >> bits) << x << "," << y;
      }
    }
  EXPECT_THROW(ExportRSRC2Gif(file, 1), Error);  // no frames
}

// A GIF of five frames for an animation of three: the frames equal to the old ones keep their
// bytes, the changed one is replaced, two are appended; everything else keeps its bytes. A
// GIF of one frame for an animation of two removes the second.
TEST(Rsrc2GifTest, ChangedFramesAreReplacedNewOnesAppendedMissingOnesRemoved) {
  const auto before = buildRsrc2().bytes;
  const auto file = ParseRSRC2(before);
  const auto old = itemsOf(before);
  const auto widen = [](Picture p) {
    p.convertTo(PixelFormat::Bgr0);
    return p;
  };
  const std::vector<Picture> pictures = {
      widen(DecodeRSRC2Item(file, RSRC2Target::frame(0, 0))), spot(4, 3, 0x102030, 1, 1, 0xF0F0F0),
      widen(DecodeRSRC2Item(file, RSRC2Target::frame(0, 2))), spot(4, 3, 0x800000, 3, 2, 0x008000),
      spot(4, 3, 0x000080, 0, 0, 0x808000)};
  GifWriter writer({4, 3});
  for (std::size_t i = 0; i < pictures.size(); ++i) writer.add(pictures[i], static_cast<std::uint16_t>(i + 3));
  const auto grown = ImportRSRC2GifFrames(file, 0, ReadRSRC2GifFrames(file, 0, writer.finish()), false);
  EXPECT_EQ(grown.replaced, 1u);
  EXPECT_EQ(grown.unchanged, 2u);
  EXPECT_EQ(grown.added, 2u);
  ASSERT_EQ(RSRC2UsedFrames(grown.file.table, 0), 5u);
  const auto now = itemsOf(grown.file.image);
  for (std::uint32_t slot = 0; slot < 5; ++slot) {
    EXPECT_EQ(DecodeRSRC2Item(grown.file, RSRC2Target::frame(0, slot)), as565(pictures[slot])) << slot;
    EXPECT_EQ(RSRC2Slots(grown.file.table, 0)[slot].Duration, (slot + 3) * 10u);
  }
  EXPECT_EQ(bytesAt(grown.file.image, now.at("frame0.0")), bytesAt(before, old.at("frame0.0")));
  EXPECT_EQ(bytesAt(grown.file.image, now.at("frame0.2")), bytesAt(before, old.at("frame0.2")));
  for (const auto& [name, item] : old) {
    if (name.rfind("frame0.", 0) == 0) continue;
    EXPECT_EQ(bytesAt(grown.file.image, now.at(name)), bytesAt(before, item)) << name;
  }

  GifWriter one({4, 3});
  one.add(widen(DecodeRSRC2Item(file, RSRC2Target::frame(2, 0))), 9);
  const auto shrunk = ImportRSRC2GifFrames(file, 2, ReadRSRC2GifFrames(file, 2, one.finish()), true);
  EXPECT_EQ(shrunk.removed, 1u);
  EXPECT_EQ(shrunk.unchanged, 1u);
  EXPECT_EQ(RSRC2UsedFrames(shrunk.file.table, 2), 1u);
  EXPECT_EQ(shrunk.file.image.size(), before.size() - old.at("frame2.1").size);
  for (const auto& [name, item] : itemsOf(shrunk.file.image))
    EXPECT_EQ(bytesAt(shrunk.file.image, item), bytesAt(before, old.at(name))) << name;
}

TEST(Rsrc2GifTest, AGifOfAnotherSizeOrOfMoreThan32FramesIsRefused) {
  const auto file = ParseRSRC2(buildRsrc2().bytes);
  const auto errorOf = [&](const Bytes& gif, int animation) -> std::string {
    try {
      ReadRSRC2GifFrames(file, animation, gif);
    } catch (const Error& e) {
      return e.what();
    }
    return "no error";
  };
  GifWriter wide({5, 3});
  wide.add(Picture(5, 3, PixelFormat::Bgr0), 1);
  EXPECT_EQ(errorOf(wide.finish(), 1), "the GIF is 5 x 3 pixels, but animation 2 (Statup (External)) is 3 x 2");
  GifWriter many({4, 3});
  for (int i = 0; i < 33; ++i) many.add(spot(4, 3, 0, 0, 0, std::uint32_t(i)), 1);
  EXPECT_EQ(errorOf(many.finish(), 0), "the GIF has 33 frames, but an animation holds at most 32");
}

}  // namespace
}  // namespace tolvane
