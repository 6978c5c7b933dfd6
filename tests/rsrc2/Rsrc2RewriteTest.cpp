// Rewriting an item of an RSRC2 file with new data, and adding frames.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Rsrc2Bytes.h"
#include "ZeroPages.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2FrameTime.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Successive bytes differ by 13 modulo 256, so data written a few bytes off its place compares
// unequal. Seed 0x40 gives 0x40, 0x4D, 0x5A and so on; the values repeat only after 256 bytes.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 13 * i);
  return bytes;
}

// Ties a target as RewriteRSRC2 takes it to the key under which itemsOf lists the same item, so
// the tests can look up its bytes independently. `name` serves only the failure trace.
struct Rank {
  const char* name;
  RSRC2Target target;
  const char* item;
};

// The two pictures and the eight frames of the default sample, which has 3, 1, 2 and 2 frames in
// its animations. The sounds are absent because they are not rewritten here, only moved. A change
// to the sample's frame counts has to be matched here, as the tests look up each `item` by key.
const Rank kTargets[] = {
    {"internal picture", RSRC2Target::internalPicture(), "internal"},
    {"external picture", RSRC2Target::externalPicture(), "external"},
    {"first frame of Startup", RSRC2Target::frame(0, 0), "frame0.0"},
    {"middle frame of Startup", RSRC2Target::frame(0, 1), "frame0.1"},
    {"last frame of Startup", RSRC2Target::frame(0, 2), "frame0.2"},
    {"only frame of Statup (External)", RSRC2Target::frame(1, 0), "frame1.0"},
    {"first frame of Shutdown", RSRC2Target::frame(2, 0), "frame2.0"},
    {"last frame of Shutdown", RSRC2Target::frame(2, 1), "frame2.1"},
    {"first frame of Shutdown (External)", RSRC2Target::frame(3, 0), "frame3.0"},
    {"last frame of the file", RSRC2Target::frame(3, 1), "frame3.1"},
};

// Every rank, growing and shrinking: the item takes the new data, everything behind it in
// the order of the data moves by d, every other item still locates its own bytes, and the
// bytes no rule touches stay.
TEST(Rsrc2RewriteTest, LengthChangeMovesWhatLiesBehindTheItem) {
  const auto before = buildRsrc2().bytes;
  const auto file = ParseRSRC2(before);
  const auto itemsBefore = itemsOf(before);
  for (const auto& rank : kTargets) {
    // One growth and one shrinkage. The sizes are unsigned, so adding -3 wraps round to the right
    // smaller value, which needs each target to hold at least 3 bytes.
    for (const int d : {7, -3}) {
      SCOPED_TRACE(std::string(rank.name) + ", d = " + std::to_string(d));
      const RawItem target = itemsBefore.at(rank.item);
      const auto newData = pattern(target.size + d, 0x40);
      const auto result = RewriteRSRC2(file, rank.target, newData, 1234);

      const auto& after = result.image;
      // The file as a whole changes by exactly d: nothing is padded or aligned after the new data.
      ASSERT_EQ(after.size(), before.size() + d);
      // Parsing the written bytes again shows that the header and table in the image agree with
      // the ones returned beside it.
      const auto reloaded = ParseRSRC2(after);
      EXPECT_EQ(reloaded.header, result.header);
      EXPECT_EQ(reloaded.table, result.table);
      EXPECT_EQ(keptBytes(after), keptBytes(before));
      // The sample ends in five bytes that belong to no item. They have to travel with the data
      // and remain the last bytes of the file.
      EXPECT_EQ(std::string(after.end() - 5, after.end()), "TAIL!");

      const auto itemsAfter = itemsOf(after);
      ASSERT_EQ(itemsAfter.size(), itemsBefore.size());
      // The sum is taken in 64 bits so that offset plus size cannot wrap.
      const std::uint64_t oldEnd = std::uint64_t{target.offset} + target.size;
      for (const auto& [name, old] : itemsBefore) {
        SCOPED_TRACE(name);
        const RawItem now = itemsAfter.at(name);
        if (name == rank.item) {
          // The target itself never moves: new data starts at the old offset, and only what
          // follows makes room or closes up.
          EXPECT_EQ(now.offset, old.offset);
          EXPECT_EQ(now.size, newData.size());
          EXPECT_EQ(bytesAt(after, now), newData);
          continue;
        }
        // Items with a negative order have no rank among pictures and frames, so they count as
        // behind when they start at or after the target's old end. The others are behind when
        // their order is higher than the target's.
        const bool behind = old.order < 0 ? old.offset >= oldEnd : old.order > target.order;
        EXPECT_EQ(now.offset, behind ? old.offset + d : old.offset);
        EXPECT_EQ(now.size, old.size);
        EXPECT_EQ(bytesAt(after, now), bytesAt(before, old));
      }

      const auto h = rsrc2::kHeader;
      // The header word at +24 follows the length of the internal picture alone, while the word at
      // +28 in the next check changes by d whichever item is the target.
      EXPECT_EQ(get32(after, h + 24), get32(before, h + 24) + (rank.target.rank == 0 ? d : 0));
      EXPECT_EQ(get32(after, h + 28), get32(before, h + 28) + d);
      for (int animation = 0; animation < 4; ++animation) {
        EXPECT_EQ(get32(after, countPosition(animation)), get32(before, countPosition(animation)));
        for (std::uint32_t slot = 0; slot < get32(before, countPosition(animation)); ++slot) {
          // Within a 12-byte stretch of a slot, the offset is at +0, the size at +4 and the time
          // at +8. Only the target's time becomes the 1234 passed in; when the target is a
          // picture, no frame's time may change.
          const bool isTarget = rank.target == RSRC2Target::frame(animation, slot);
          EXPECT_EQ(get32(after, slotPosition(animation, slot) + 8),
                    isTarget ? 1234u : get32(before, slotPosition(animation, slot) + 8));
        }
      }
    }
  }
}

// With data of the old length nothing has to move, so the expected file is the old one with the
// target's bytes copied over. The time of 1234 is passed all the same and must be ignored, which
// the comparison of the whole image and of the table proves.
TEST(Rsrc2RewriteTest, SameLengthOverwritesOnlyTheItemsBytes) {
  const auto before = buildRsrc2().bytes;
  const auto file = ParseRSRC2(before);
  for (const auto& rank : kTargets) {
    SCOPED_TRACE(rank.name);
    const RawItem target = itemsOf(before).at(rank.item);
    const auto newData = pattern(target.size, 0x90);
    const auto result = RewriteRSRC2(file, rank.target, newData, 1234);
    auto expected = before;
    std::copy(newData.begin(), newData.end(), expected.begin() + target.offset);
    EXPECT_EQ(result.image, expected);
    EXPECT_EQ(result.header, file.header);
    EXPECT_EQ(result.table, file.table);  // the frame keeps its Duration
  }
}

// Data of another length normally brings a new time with it. With std::nullopt the size is still
// updated, here to 40, while the sample's 500 for this frame stays.
TEST(Rsrc2RewriteTest, NoDurationKeepsTheFramesTime) {
  const auto file = ParseRSRC2(buildRsrc2().bytes);
  const auto result = RewriteRSRC2(file, RSRC2Target::frame(2, 1), pattern(40, 1), std::nullopt);
  EXPECT_EQ(RSRC2Slots(result.table, 2)[1].Size, 40u);
  EXPECT_EQ(RSRC2Slots(result.table, 2)[1].Duration, 500u);
}

TEST(Rsrc2RewriteTest, TargetOutsideTheDataAreaIsRefusedBeforeAnythingChanges) {
  const auto built = buildRsrc2();
  const auto size = static_cast<std::uint32_t>(built.bytes.size());
  // Each case damages a single offset field and expects the refusal to name the item and the
  // reason.
  struct Case {
    const char* name;
    std::size_t field;  // offset field to damage
    std::uint32_t offset;
    RSRC2Target target;
    const char* message;
  };
  // Both ends of the permitted range are tried. An item of 12 bytes or more that starts 11 bytes
  // before the end runs past it, and 0x8000, which is 32768, lies below the start of the data area
  // at 34408.
  const Case cases[] = {
      {"past the end", rsrc2::kHeader + 16, size - 11, RSRC2Target::externalPicture(),
       "RSRC2 external picture: its data runs past the end of the file"},
      {"in the header", rsrc2::kHeader + 8, 0x8000, RSRC2Target::internalPicture(),
       "RSRC2 internal picture: its data at offset 32768 lies in front of the data area, which starts at "
       "offset 34408"},
      {"in the prefix", slotPosition(3, 0), 0, RSRC2Target::frame(3, 0),
       "RSRC2 frame 1 of animation 4 (Shutdown (External)): its data at offset 0 lies in front of the data area"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that the damage of one does not carry over to the next.
    auto bytes = built.bytes;
    put32(bytes, c.field, c.offset);
    // Parsing stays outside the try block because it has to accept the damaged offset; it is the
    // rewrite that must refuse it.
    const auto file = ParseRSRC2(bytes);
    // Two lengths, because the refusal must not depend on how much new data is offered.
    for (const std::size_t length : {std::size_t{12}, std::size_t{100}}) {
      try {
        RewriteRSRC2(file, c.target, pattern(length, 0), 5);
        ADD_FAILURE() << "rewritten";
      } catch (const ReadError& e) {
        // rfind with position 0 tests for a prefix, so the message may go on after the expected
        // text.
        EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      }
    }
  }
  // The file is undamaged here, but animation 1 has a single frame, so slot 1 is not in use and
  // cannot be a target.
  EXPECT_THROW(RewriteRSRC2(ParseRSRC2(built.bytes), RSRC2Target::frame(1, 1), pattern(4, 0), 5), Error);
}

// Insertion fills the first free slot with an empty frame where the animation's data ends.
TEST(Rsrc2RewriteTest, InsertedFrameStartsWhereTheDataBeforeItEnds) {
  const auto endOf = [](const FrameRecord& f) { return f.offset + f.size; };
  const auto soundEnd = [](const Rsrc2Layout& l, int s) { return l.soundOffset[s] + l.soundSize[s]; };
  // `offset` is a function because the layout is known only once the sample has been built from
  // the case's durations.
  struct Case {
    const char* name;
    std::array<std::vector<std::uint32_t>, 4> durations;
    int animation;
    std::function<std::uint32_t(const Rsrc2Layout&)> offset;
  };
  // A frame goes behind the last frame of its animation. In an empty animation the search goes
  // back: animation 0 falls back to the end of sound 0, animation 1 to the last frame of animation
  // 0, animation 2 to the end of sound 1, and animation 3 to the last frame of animation 2 or, if
  // that is empty too, to the end of sound 1.
  const Case cases[] = {
      {"Startup with 3 frames", {{{1, 2, 3}, {4}, {5}, {6}}}, 0, [&](auto& l) { return endOf(l.frames[0][2]); }},
      {"empty Startup", {{{}, {4}, {5}, {6}}}, 0, [&](auto& l) { return soundEnd(l, 0); }},
      {"empty Shutdown", {{{1}, {4}, {}, {6}}}, 2, [&](auto& l) { return soundEnd(l, 1); }},
      {"empty Statup (External) after Startup", {{{1, 2}, {}, {5}, {6}}}, 1,
       [&](auto& l) { return endOf(l.frames[0][1]); }},
      {"empty Shutdown (External) after Shutdown", {{{1}, {4}, {5, 6, 7}, {}}}, 3,
       [&](auto& l) { return endOf(l.frames[2][2]); }},
      {"empty Shutdown (External), Shutdown empty too", {{{1}, {4}, {}, {}}}, 3, [&](auto& l) { return soundEnd(l, 1); }},
      {"Shutdown (External) with frames", {{{1}, {4}, {5}, {6, 7}}}, 3, [&](auto& l) { return endOf(l.frames[3][1]); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rsrc2Recipe recipe;
    recipe.durations = c.durations;
    const auto file = buildRsrc2(recipe);
    auto parsed = ParseRSRC2(file.bytes);
    // Slots count from 0, so with n frames in use the first free slot is n: three frames give slot
    // 3 and a new count of 4.
    const auto n = static_cast<std::uint32_t>(c.durations[c.animation].size());
    const auto slot = InsertRSRC2Frame(parsed.table, c.animation);
    EXPECT_EQ(slot, n);
    EXPECT_EQ(RSRC2UsedFrames(parsed.table, c.animation), n + 1);
    const auto& frame = RSRC2Slots(parsed.table, c.animation)[slot];
    EXPECT_EQ(frame.Offset, c.offset(file.layout));
    // The new frame is empty, so its offset is only a position and no other item has to move yet.
    // Its time still holds the sample's filler for an unused slot, for example 0xE0020200 for slot
    // 0 of animation 2.
    EXPECT_EQ(frame.Size, 0u);
    // The slot's time is left as it was: the caller sets it.
    EXPECT_EQ(frame.Duration, 0xE0000000u | (unsigned(c.animation) << 16) | (2u << 8) | slot);
  }
}

TEST(Rsrc2RewriteTest, InsertedFrameTakesItsPictureAndMovesTheAnimationsAbove) {
  const auto before = buildRsrc2().bytes;
  auto file = ParseRSRC2(before);
  // Adding a frame takes two steps in this order: the insertion changes only the parsed table,
  // then the rewrite, which works from that table, replaces the empty frame with real data and
  // writes the new count into the image.
  const auto slot = InsertRSRC2Frame(file.table, 0);
  const auto newData = pattern(10, 0x77);
  const auto result = RewriteRSRC2(file, RSRC2Target::frame(0, slot), newData, 100);

  const auto after = itemsOf(result.image);
  const auto old = itemsOf(before);
  const auto& inserted = after.at("frame0.3");
  EXPECT_EQ(inserted.offset, old.at("frame0.2").offset + old.at("frame0.2").size);
  EXPECT_EQ(bytesAt(result.image, inserted), newData);
  EXPECT_EQ(get32(result.image, countPosition(0)), 4u);
  EXPECT_EQ(get32(result.image, slotPosition(0, 3) + 8), 100u);
  for (const auto& [name, item] : old) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bytesAt(result.image, after.at(name)), bytesAt(before, item));
    // The pictures have orders 0 and 1 and lie in front, as do sound0 and the older frames of
    // animation 0, so they stay. sound1 is named separately because a sound has no place in that
    // order. Whatever moves does so by the 10 bytes inserted into an empty frame.
    const bool moves = name.rfind("frame0", 0) != 0 && item.order > 1;
    EXPECT_EQ(after.at(name).offset, item.offset + (moves || name == "sound1" ? 10 : 0));
  }
}

TEST(Rsrc2RewriteTest, InsertRefusesA33rdFrameAndNeverStartsInTheHeader) {
  // A full animation and two counts no valid table holds. The count must be checked before it is
  // used as a slot index, since 33 or 0xFFFFFFFF would point outside the 32 slots.
  for (const std::uint32_t count : {32u, 33u, 0xFFFFFFFFu}) {
    auto file = ParseRSRC2(buildRsrc2().bytes);
    RSRC2FrameCount(file.table, 1) = count;
    // A copy taken after the count was set, to show that a refused insertion leaves the table
    // untouched.
    const auto table = file.table;
    EXPECT_THROW(InsertRSRC2Frame(file.table, 1), Error) << count;
    EXPECT_EQ(file.table, table);
  }
  // A file that ends where the data area would begin. All its offsets and sizes are zero, so the
  // data before the new frame seems to end at 0, and the insertion has to raise that to kData.
  std::vector<std::uint8_t> smallest(rsrc2::kData, 0);
  // A recognisable word at the start of the header, looked for again after the rewrite.
  put32(smallest, rsrc2::kHeader, 0x5A5B5C5D);
  auto empty = ParseRSRC2(smallest);
  const auto slot = InsertRSRC2Frame(empty.table, 0);
  EXPECT_EQ(RSRC2Slots(empty.table, 0)[slot].Offset, rsrc2::kData);
  // These changes go into the parsed header, not into the bytes of the image.
  empty.header.InternalWidth = 2;
  empty.header.InternalHeight = 1;
  const auto result = RewriteRSRC2(empty, RSRC2Target::frame(0, slot), pattern(4, 1), 100);
  EXPECT_EQ(result.image.size(), rsrc2::kData + 4);
  EXPECT_EQ(get32(result.image, rsrc2::kHeader), 0x5A5B5C5Du);
}

// The name itemsOf gives a target.
std::string nameOf(RSRC2Target target) {
  // The names count from 0, while the error messages count from 1: frame(0, 2) is "frame0.2" here
  // and "frame 3 of animation 1" in a refusal.
  if (!target.isFrame()) return target.rank == 0 ? "internal" : "external";
  return "frame" + std::to_string(target.animation()) + "." + std::to_string(target.slot);
}

// A rewrite of a file laid out otherwise than usual: a picture, a frame or an insertion.
struct LayoutCase {
  const char* name;
  // A function rather than the bytes, so that a case's file is built when the test runs and not
  // while the static table is initialised.
  std::function<std::vector<std::uint8_t>()> file;
  std::optional<RSRC2Target> target;  // replaced with data 7 bytes longer; none: `insertInto`
  int insertInto = 0;
  std::vector<std::string> refusal;   // what the refusal names; empty: the rewrite goes through
};

// Applies `change` to the finished bytes, which allows offsets and sizes that the recipe itself
// would not produce.
std::vector<std::uint8_t> sampleWith(const std::function<void(std::vector<std::uint8_t>&)>& change,
                                     const Rsrc2Recipe& recipe = {}) {
  auto bytes = buildRsrc2(recipe).bytes;
  change(bytes);
  return bytes;
}

// The file as `layOut` puts it, from the sample or a sample of `recipe`.
std::function<std::vector<std::uint8_t>()> laidOut(std::vector<std::string> order, Rsrc2Recipe recipe = {}) {
  // Captured by value, because the function is called long after the arguments have gone.
  return [order, recipe] { return layOut(buildRsrc2(recipe).bytes, order); };
}

// Only animation 2 loses its frames; the others keep the recipe's defaults. An insertion there
// must fall back to the end of sound 1.
Rsrc2Recipe withoutShutdownFrames() {
  Rsrc2Recipe recipe;
  recipe.durations[2] = {};
  return recipe;
}

// The first seven cases are unusual but consistent layouts, where the order in the table differs
// from the order of the bytes, and go through. The remaining seven overlap or leave the range of
// 32-bit offsets and must be refused.
const LayoutCase kLayoutCases[] = {
    {"a frame of animation 4 in front of the startup sound, a frame of animation 1 replaced",
     frameOfAnimation4BeforeTheStartupSound, RSRC2Target::frame(0, 0), 0, {}},
    {"a frame of animation 4 in front of the startup sound, a frame inserted into animation 1",
     frameOfAnimation4BeforeTheStartupSound, std::nullopt, 0, {}},
    {"the pictures behind the frames, the external picture replaced",
     laidOut({"sound0", "frame0.0", "frame0.1", "frame0.2", "frame1.0", "sound1", "frame2.0", "frame2.1", "frame3.0",
              "frame3.1", "external", "internal"}),
     RSRC2Target::externalPicture(), 0, {}},
    {"the pictures behind the frames, the internal picture replaced",
     laidOut({"sound0", "frame0.0", "frame0.1", "frame0.2", "frame1.0", "sound1", "frame2.0", "frame2.1", "frame3.0",
              "frame3.1", "external", "internal"}),
     RSRC2Target::internalPicture(), 0, {}},
    {"the startup sound between frames, the frame in front of it replaced",
     laidOut({"internal", "external", "frame0.0", "sound0", "frame0.1", "frame0.2", "frame1.0", "frame2.0", "sound1",
              "frame2.1", "frame3.0", "frame3.1"}),
     RSRC2Target::frame(0, 0), 0, {}},
    {"the startup sound between frames, a frame behind it replaced",
     laidOut({"internal", "external", "frame0.0", "sound0", "frame0.1", "frame0.2", "frame1.0", "frame2.0", "sound1",
              "frame2.1", "frame3.0", "frame3.1"}),
     RSRC2Target::frame(0, 2), 0, {}},
    {"the sounds first, the first frame of Shutdown inserted where the internal picture starts",
     laidOut({"sound0", "sound1", "internal", "external", "frame0.0", "frame0.1", "frame0.2", "frame1.0", "frame3.0",
              "frame3.1"},
             withoutShutdownFrames()),
     std::nullopt, 2, {}},
    {"a frame at 0xFFFFFFF0 in front of an insertion",
     [] {
       // The last frame of animation 0 ends at 4294967280 + 16 = 4294967296, which is 2^32. The
       // inserted frame would have to start there, and in 32 bits that position would wrap to 0.
       return sampleWith([](auto& bytes) {
         put32(bytes, slotPosition(0, 2), 0xFFFFFFF0);
         put32(bytes, slotPosition(0, 2) + 4, 16);
       });
     },
     std::nullopt, 0, {"frame 3 of animation 1 (Startup) at offset 4294967280 (16 bytes)", "4294967296"}},
    {"a frame at 0xFFFFFFF0, a picture replaced",
     [] { return sampleWith([](auto& bytes) { put32(bytes, slotPosition(0, 2), 0xFFFFFFF0); }); },
     RSRC2Target::internalPicture(), 0, {"frame 3 of animation 1 (Startup) at offset 4294967280"}},
    {"two frames overlapping",
     [] {
       // The second frame starts 2 bytes into the first. Neither is the target, yet the rewrite is
       // refused, so the check covers the whole layout.
       return sampleWith([](auto& bytes) { put32(bytes, slotPosition(2, 1), get32(bytes, slotPosition(2, 0)) + 2); });
     },
     RSRC2Target::internalPicture(), 0, {"frame 1 of animation 3 (Shutdown)", "frame 2 of animation 3 (Shutdown)"}},
    {"a sound overlapping the target",
     [] {
       // The sound starts at the second byte of the frame to be replaced, so new data for the
       // frame would destroy bytes of the sound.
       return sampleWith([](auto& bytes) {
         put32(bytes, rsrc2::kSections[1] + rsrc2::kSoundOffset, get32(bytes, slotPosition(0, 1)) + 1);
       });
     },
     RSRC2Target::frame(0, 1), 0, {"RSRC2 frame 2 of animation 1 (Startup) at offset", "overlaps shutdown sound"}},
    {"an insertion inside a sound",
     [] {
       // The new frame would go in at frameEnd. The 2-byte sound covers frameEnd - 1 and frameEnd,
       // so that point falls between its two bytes and the insertion would tear it apart.
       return sampleWith([](auto& bytes) {
         const auto frameEnd = get32(bytes, slotPosition(0, 2)) + get32(bytes, slotPosition(0, 2) + 4);
         put32(bytes, rsrc2::kSections[0] + rsrc2::kSoundOffset, frameEnd - 1);
         put32(bytes, rsrc2::kSections[0] + rsrc2::kSoundSize, 2);
       });
     },
     std::nullopt, 0, {"frame 4 of animation 1 (Startup)", "overlaps startup sound"}},
    {"a sound on the table",
     [] { return sampleWith([](auto& bytes) { put32(bytes, rsrc2::kSections[0] + rsrc2::kSoundOffset, 0x8100); }); },
     RSRC2Target::frame(0, 0), 0, {"startup sound at offset 33024 (12 bytes) overlaps header and table"}},
    {"a sound past the end that a move would take past 32-bit offsets",
     [] {
       // The sound ends at 4294967292 + 2 = 4294967294, which still fits in 32 bits. Only the move
       // by 7 takes the end to 4294967301, so the check has to consider positions after the move
       // as well as before it.
       return sampleWith([](auto& bytes) {
         put32(bytes, rsrc2::kSections[1] + rsrc2::kSoundOffset, 0xFFFFFFFC);
         put32(bytes, rsrc2::kSections[1] + rsrc2::kSoundSize, 2);
       });
     },
     RSRC2Target::externalPicture(), 0,
     {"shutdown sound at offset 4294967292 (2 bytes) would end, moved by 7 bytes, at 4294967301"}},
};

// Items move by where their bytes lie: every item the rewrite does not aim at reads back with
// its own bytes. A layout that no rewrite can keep so is refused, naming the items.
TEST(Rsrc2RewriteTest, ItemsMoveByWhereTheirBytesLieOrTheRewriteIsRefused) {
  for (const auto& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    const auto before = c.file();
    auto file = ParseRSRC2(before);
    // An insertion has to succeed even in the cases to be refused, since it runs outside the try
    // block; the refusal is expected from the rewrite.
    const auto target =
        c.target ? *c.target : RSRC2Target::frame(c.insertInto, InsertRSRC2Frame(file.table, c.insertInto));
    // For an insertion the place has size 0, so the new data is 7 bytes long; otherwise it is 7
    // bytes longer than the old item. Everything behind therefore moves by 7 in all cases.
    const auto newData = pattern(RSRC2PlaceOf(file, target).size + 7, 0x5A);
    if (!c.refusal.empty()) {
      try {
        RewriteRSRC2(file, target, newData, 5);
        ADD_FAILURE() << "rewritten";
      } catch (const Error& e) {
        // Each text has to occur somewhere in the message, in any order, so the wording between
        // them is free to change.
        for (const auto& text : c.refusal)
          EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
      }
      continue;
    }
    const auto result = RewriteRSRC2(file, target, newData, 5);
    const auto reloaded = ParseRSRC2(result.image);
    EXPECT_EQ(reloaded.header, result.header);
    EXPECT_EQ(reloaded.table, result.table);
    const auto after = itemsOf(result.image);
    EXPECT_EQ(bytesAt(result.image, after.at(nameOf(target))), newData);
    // The list comes from the file before the insertion, so an inserted frame is not in it; the
    // skip matters only for a replaced item, whose bytes are meant to differ.
    for (const auto& [name, item] : itemsOf(before)) {
      if (name == nameOf(target)) continue;
      EXPECT_EQ(bytesAt(result.image, after.at(name)), bytesAt(before, item)) << name;
    }
  }
}

// Where the inserted frame goes in, an empty external picture (before the frame in the table)
// stays, while an empty frame of the next animation and an empty sound (after it) move, as
// they did when offsets moved by the order of the table.
TEST(Rsrc2RewriteTest, EmptyItemsWhereAnEmptyTargetSitsKeepTheOrderOfTheTable) {
  // Puts an empty frame, an empty picture and an empty sound at one offset, the one at which the
  // new frame goes in. Their positions cannot tell which lies in front, so only the order of the
  // table can decide.
  const auto before = sampleWith([](auto& bytes) {
    const auto at = get32(bytes, slotPosition(1, 0));  // where frame 3 of animation 1 ends
    put32(bytes, slotPosition(1, 0) + 4, 0);
    put32(bytes, rsrc2::kHeader + 16, at);
    put32(bytes, rsrc2::kHeader + 20, 0);
    put32(bytes, rsrc2::kSections[0] + rsrc2::kSoundOffset, at);
    put32(bytes, rsrc2::kSections[0] + rsrc2::kSoundSize, 0);
  });
  auto file = ParseRSRC2(before);
  const auto at = file.header.ExternalOffset;
  const auto slot = InsertRSRC2Frame(file.table, 0);
  // The rest of the test means something only if the new frame really shares the offset of the
  // three empty items.
  ASSERT_EQ(RSRC2Slots(file.table, 0)[slot].Offset, at);
  const auto result = RewriteRSRC2(file, RSRC2Target::frame(0, slot), pattern(10, 3), 100);
  EXPECT_EQ(result.header.ExternalOffset, at);
  EXPECT_EQ(RSRC2Slots(result.table, 1)[0].Offset, at + 10);
  EXPECT_EQ(result.table.Sections[0].SoundOffset, at + 10);
  // A frame with bytes of its own further back moves by the same 10, as in any other layout.
  EXPECT_EQ(RSRC2Slots(result.table, 2)[0].Offset, RSRC2Slots(file.table, 2)[0].Offset + 10);
}

TEST(Rsrc2RewriteTest, FrameTimeTakesEveryValueAFrameCanHold) {
  struct Case {
    const char* text;
    // std::nullopt stands for a text that must be refused.
    std::optional<std::uint32_t> time;
  };
  // The range runs from -2147483648 to 4294967295, and a negative number gives the 32-bit value
  // with the same bits, so "-1" becomes 4294967295. One step beyond either end is refused, as are
  // spaces, exponents, hexadecimal and a sign without digits: the whole text must be one decimal
  // number.
  const Case cases[] = {
      {"0", 0u},           {"100", 100u},           {"+7", 7u},           {"4294967295", 4294967295u},
      {"-1", 4294967295u}, {"-2147483648", 0x80000000u}, {"-0", 0u},      {"007", 7u},
      {"", std::nullopt},  {"-", std::nullopt},     {"4294967296", std::nullopt}, {"-2147483649", std::nullopt},
      {" 5", std::nullopt}, {"5 ", std::nullopt},   {"1e3", std::nullopt}, {"0x10", std::nullopt},
      {"--1", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseFrameTime(c.text), c.time) << '"' << c.text << '"';
  }
  // FrameTimeOf returns the value directly and throws for a text ParseFrameTime turns down,
  // quoting that text at the start of the message.
  EXPECT_EQ(FrameTimeOf("250"), 250u);
  try {
    FrameTimeOf("abc");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("\"abc\" is not a valid frame time", 0), 0u);
  }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// New data that would take the file past 2^32 bytes is refused before the file is copied;
// the data are pages that are never read.
TEST(Rsrc2RewriteTest, NewDataBeyond32BitOffsetsIsRefused) {
  const auto file = ParseRSRC2(buildRsrc2().bytes);
  const auto target = RSRC2Target::frame(0, 1);
  const auto place = RSRC2PlaceOf(file, target);
  // Chosen so that the new file is one byte longer than 0xFFFFFFFF. If the rest of the file were
  // 40000 bytes, the length would be 4294967295 - 40000 + 1 = 4294927296, and both together
  // 4294967296.
  const std::uint64_t length = 0xFFFFFFFFu - (file.image.size() - place.size) + 1;
  const testing::ZeroPages newData(length);
  // Nearly 4 GiB of address space may not be available. The assertion ends the test here, before
  // the pages are used.
  ASSERT_TRUE(newData.mapped());
  try {
    RewriteRSRC2(file, target, newData.bytes(), std::nullopt);
    ADD_FAILURE() << "rewritten";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "RSRC2 frame 2 of animation 1 (Startup): with " + std::to_string(length) +
                                         " bytes of new data the file would have 4294967296 bytes, more than "
                                         "32-bit offsets can address");
  }
}

}  // namespace
}  // namespace tolvane
