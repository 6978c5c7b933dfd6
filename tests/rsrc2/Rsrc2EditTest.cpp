// Several changes to one RSRC2 file built at once: the same file as the single rewrites
// written one after the other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Rsrc2Bytes.h"
#include "rsrc2/Rsrc2Edit.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;
using Bytes = std::vector<std::uint8_t>;

// Byte i is seed * 7 + 13 * i modulo 256, so seed 1 gives 7, 20, 33 and so on. Two different seeds
// differ already in their first byte, and 13 is odd, so a run repeats only after 256 bytes.
// Swapped or shifted items therefore show up in a comparison.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed * 7 + 13 * i);
  return bytes;
}

// One change, made on an edit and, as the single commands make it, on a whole file.
struct Step {
  // The kind decides which of the other fields count; applyTo ignores the rest. For Replace and
  // Append the length is the number of new item bytes.
  enum Kind { Replace, Append, RemoveLast } kind;
  RSRC2Target target;  // Replace
  int animation = 0;   // Append, RemoveLast
  std::size_t length = 0;
};

Step replaceWith(RSRC2Target target, std::size_t length) { return {Step::Replace, target, 0, length}; }
Step append(int animation, std::size_t length) { return {Step::Append, {}, animation, length}; }
Step removeLast(int animation) { return {Step::RemoveLast, {}, animation, 0}; }

// Changes the edit in place. The duration 1000 + seed ties an appended frame to its step, so the
// second step of a case, if it appends, stores 1002.
void applyTo(RSRC2Edit& edit, const Step& step, std::uint8_t seed) {
  if (step.kind == Step::Replace) edit.replace(step.target, pattern(step.length, seed));
  if (step.kind == Step::Append) edit.append(step.animation, pattern(step.length, seed), 1000u + seed);
  if (step.kind == Step::RemoveLast) edit.removeLast(step.animation);
}

// Leaves the given file alone and returns the changed one, so the caller can feed each result into
// the next step.
RSRC2File applyTo(const RSRC2File& file, const Step& step, std::uint8_t seed) {
  if (step.kind == Step::Replace) return RewriteRSRC2(file, step.target, pattern(step.length, seed), std::nullopt);
  if (step.kind == Step::Append) {
    // InsertRSRC2Frame changes the table it is given, so it works on a copy. It makes the slot
    // first, because the rewrite that follows needs an existing frame to aim at.
    auto grown = file;
    const auto slot = InsertRSRC2Frame(grown.table, step.animation);
    return RewriteRSRC2(grown, RSRC2Target::frame(step.animation, slot), pattern(step.length, seed), 1000u + seed);
  }
  // Slots count from 0, so three used frames give slot 2. The animation must still have a frame at
  // this step.
  const auto last = RSRC2UsedFrames(file.table, step.animation) - 1;
  auto result = RewriteRSRC2(file, RSRC2Target::frame(step.animation, last), {}, std::nullopt);
  // The rewrite with no bytes only empties the slot. The count has to be lowered as well, and
  // since the table is a copy of what the image holds, it must be stored back before the images
  // can agree.
  RSRC2FrameCount(result.table, step.animation) = last;
  StoreRSRC2Tables(result.image, result.header, result.table);
  return result;
}

TEST(Rsrc2EditTest, ChangesBuiltAtOnceGiveTheFileOfTheSingleRewrites) {
  const struct {
    const char* name;
    // A function rather than the bytes, so that a case builds its file only when its turn comes.
    std::function<Bytes()> file;
    std::vector<Step> steps;
  } cases[] = {
      {"replacements growing, shrinking and of the same length", [] { return buildRsrc2().bytes; },
       {replaceWith(RSRC2Target::frame(0, 1), 13), replaceWith(RSRC2Target::externalPicture(), 9),
        replaceWith(RSRC2Target::frame(3, 1), 40), replaceWith(RSRC2Target::internalPicture(), 24),
        replaceWith(RSRC2Target::frame(0, 1), 2)}},
      {"frames appended to every animation", [] { return buildRsrc2().bytes; },
       {append(1, 6), append(1, 8), append(3, 4), append(0, 10), append(2, 2)}},
      {"frames removed and appended again", [] { return buildRsrc2().bytes; },
       {removeLast(0), removeLast(0), replaceWith(RSRC2Target::frame(0, 0), 20), removeLast(3), append(3, 6),
        removeLast(1), append(1, 4)}},
      {"a frame of animation 4 in front of the startup sound", frameOfAnimation4BeforeTheStartupSound,
       {replaceWith(RSRC2Target::frame(3, 0), 30), replaceWith(RSRC2Target::frame(0, 0), 2), append(0, 12),
        removeLast(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto original = ParseRSRC2(c.file());
    // The edit gathers all steps against the original, while oneByOne is a finished file after
    // each step. Later steps see earlier ones in both: after two removals from animation 0, slot 0
    // is its last frame.
    RSRC2Edit edit(original);
    auto oneByOne = original;
    std::uint8_t seed = 1;
    for (const auto& step : c.steps) {
      // Both sides get the same seed, which means the same bytes and the same duration.
      applyTo(edit, step, seed);
      oneByOne = applyTo(oneByOne, step, seed);
      ++seed;
    }
    const auto built = edit.build();
    // The image alone would not do: header and table are held beside it and must match too.
    EXPECT_EQ(built.image, oneByOne.image);
    EXPECT_EQ(built.header, oneByOne.header);
    EXPECT_EQ(built.table, oneByOne.table);
  }
}

// Removing the last frame cuts its bytes out: the file is the old one without them, every
// other item with its own bytes, FollowsAll moved back by their number.
TEST(Rsrc2EditTest, RemovingTheLastFrameCutsItsBytesOut) {
  const auto before = buildRsrc2().bytes;
  const auto old = itemsOf(before);
  // Slot 2 is the last of the three frames of animation 0. Its place is taken from the old file,
  // before anything moves.
  const auto removed = old.at("frame0.2");
  const auto file = ParseRSRC2(before);
  RSRC2Edit edit(file);
  edit.removeLast(0);
  const auto after = edit.build().image;

  auto expected = before;
  expected.erase(expected.begin() + removed.offset, expected.begin() + removed.offset + removed.size);
  // Compared from the data onwards only, since count, sizes and offsets ahead of it do change.
  // With both ends given, std::equal also fails on a different length.
  EXPECT_TRUE(std::equal(after.begin() + rsrc2::kData, after.end(), expected.begin() + rsrc2::kData, expected.end()));
  EXPECT_EQ(get32(after, countPosition(0)), 2u);
  // Header offset 28 holds FollowsAll.
  EXPECT_EQ(get32(after, rsrc2::kHeader + 28), get32(before, rsrc2::kHeader + 28) - removed.size);
  // The freed slot keeps its offset and its duration, at + 8; only its size, at + 4, becomes 0.
  EXPECT_EQ(get32(after, slotPosition(0, 2)), removed.offset);
  EXPECT_EQ(get32(after, slotPosition(0, 2) + 4), 0u);
  EXPECT_EQ(get32(after, slotPosition(0, 2) + 8), get32(before, slotPosition(0, 2) + 8));
  const auto now = itemsOf(after);
  // One item fewer, and at() throws for a name the old file lacks, so together with the loop this
  // shows that only the removed frame is gone.
  EXPECT_EQ(now.size(), old.size() - 1);
  for (const auto& [name, item] : now) EXPECT_EQ(bytesAt(after, item), bytesAt(before, old.at(name))) << name;

  // Here animation 0 has no frames at all, and removing one must be refused instead of taking the
  // count below 0.
  const auto noStartupFrames = ParseRSRC2(buildRsrc2({.durations = {{{}, {1}, {2}, {3}}}}).bytes);
  RSRC2Edit none(noStartupFrames);
  EXPECT_THROW(none.removeLast(0), Error);
}

}  // namespace
}  // namespace tolvane
