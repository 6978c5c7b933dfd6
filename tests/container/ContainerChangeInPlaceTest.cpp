// put and rm on containers laid out otherwise than the builder lays them out: records and
// bytes stay where they are, what grows goes behind the end, and the tree reads back with
// exactly the change asked for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "container/ContainerChange.h"
#include "container/ContainerEdit.h"
#include "ContainerBytes.h"
#include "ContainerContents.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using testing::ContainerBytes;
using testing::contents;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Why `change` was refused; empty when it went through.
std::string refusal(const std::function<void()>& change) {
  try {
    change();
  } catch (const EditRefused& refused) {
    return refused.what();
  }
  return "";
}

// Runs `plan` and gives the changed container; the sources live as long as the call.
Bytes putBytes(const Bytes& container, const std::string& path, const std::string& fresh) {
  const Bytes freshBytes = bytesOf(fresh);
  const MemorySource old(container), source(freshBytes);
  const auto planned = planPut(old, path, source);
  EXPECT_EQ(planned.layout, ChangeLayout::InPlace);
  return planned.pieces.assembled();
}

Bytes removeBytes(const Bytes& container, const std::string& path, bool recursive = false) {
  const MemorySource old(container);
  const auto planned = planRemove(old, path, recursive);
  EXPECT_EQ(planned.layout, ChangeLayout::InPlace);
  return planned.pieces.assembled();
}

// The bytes of `after` that differ from `before`, as "offset" ranges, over the old length.
std::vector<std::pair<std::size_t, std::size_t>> changedRanges(const Bytes& before, const Bytes& after) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (!ranges.empty() && ranges.back().second == i) ++ranges.back().second;
    else ranges.push_back({i, i + 1});
  }
  return ranges;
}

// Two roots, data not aligned: A/a.txt = hello, B/b.txt = bee. 240 bytes.
ContainerBytes twoRoots() {
  ContainerBytes c;
  c.header(2).dirEntry("A", 104).dirEntry("B", 168);  // 0, 8, 56
  c.record(0, 0, 1).fileEntry("a.txt", 232, 5);       // 104
  c.record(0, 0, 1).fileEntry("b.txt", 237, 3);       // 168
  c.text("hello").text("bee");                         // 232, 237
  return c;
}

TEST(ContainerChangeInPlace, AGrowingRecordMovesBehindTheNewBytesAndItsRootEntryFollows) {
  const Bytes before = twoRoots().bytes();
  const Bytes after = putBytes(before, "B/c.txt", "new!");
  EXPECT_EQ(contents(after), (Lines{"A/", "A/a.txt = hello", "B/", "B/b.txt = bee", "B/c.txt = new!"}));
  // The data at 240 (the old length is a multiple of 4), B's record of 12 + 2 * 52 bytes behind it.
  ASSERT_EQ(after.size(), 240u + 4 + 116);
  EXPECT_EQ(readU32le(after, 56 + 44), 244u);  // root entry B's RecordOffset
  EXPECT_EQ(readU32le(after, 244), 0u);        // ParentOffset under a root entry
  EXPECT_EQ(readU32le(after, 244 + 12 + 52 + 44), 240u);
  EXPECT_EQ(changedRanges(before, after), (std::vector<std::pair<std::size_t, std::size_t>>{{100, 101}}));
}

TEST(ContainerChangeInPlace, NewBytesStartAtAMultipleOf4AndAReplacedFileKeepsItsPlaceInTheRecord) {
  Bytes before = twoRoots().bytes();
  before.push_back('!');  // 241 bytes: the new data starts at 244
  const Bytes after = putBytes(before, "A/a.txt", "0123456789");
  EXPECT_EQ(contents(after), (Lines{"A/", "A/a.txt = 0123456789", "B/", "B/b.txt = bee"}));
  ASSERT_EQ(after.size(), 256u);
  EXPECT_EQ(readU32le(after, 104 + 12 + 44), 244u);
  EXPECT_EQ(readU32le(after, 104 + 12 + 48), 10u);
  EXPECT_EQ(Bytes(after.begin() + 241, after.begin() + 244), Bytes(3, 0));
  EXPECT_EQ(changedRanges(before, after), (std::vector<std::pair<std::size_t, std::size_t>>{{160, 161}, {164, 165}}));
}

TEST(ContainerChangeInPlace, RemovingShrinksTheRecordWhereItIsAndAddsNothing) {
  const Bytes before = twoRoots().bytes();
  const Bytes after = removeBytes(before, "A/a.txt");
  EXPECT_EQ(contents(after), (Lines{"A/", "B/", "B/b.txt = bee"}));
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(changedRanges(before, after), (std::vector<std::pair<std::size_t, std::size_t>>{{112, 113}}));

  const Bytes withoutA = removeBytes(before, "A", true);
  EXPECT_EQ(contents(withoutA), (Lines{"B/", "B/b.txt = bee"}));
  EXPECT_EQ(readU32le(withoutA, 0), 1u);
  EXPECT_EQ(readU32le(withoutA, 8 + 44), 168u);  // B's entry moved up to the first slot
}

TEST(ContainerChangeInPlace, NewFoldersAreNewRecordsBehindTheEnd) {
  const Bytes before = twoRoots().bytes();
  const Bytes after = putBytes(before, "A/x/y/z.bin", "zz");
  EXPECT_EQ(contents(after),
            (Lines{"A/", "A/x/", "A/x/y/", "A/x/y/z.bin = zz", "A/a.txt = hello", "B/", "B/b.txt = bee"}));
  // Data at 240, then A's record (12 + 48 + 52 = 112) at 244, x's (60) at 356, y's (64) at 416.
  ASSERT_EQ(after.size(), 480u);
  EXPECT_EQ(readU32le(after, 8 + 44), 244u);
  EXPECT_EQ(readU32le(after, 356), 244u);  // each new record names its parent's
  EXPECT_EQ(readU32le(after, 416), 356u);
}

// Root/{a, b} name one record, which holds inner/deep.bin and s.txt.
TEST(ContainerChangeInPlace, ASharedRecordIsCopiedForThePathThatChangesIt) {
  const Bytes before = testing::sharedRecordContainer().bytes();
  const Lines shared = {"Root/", "Root/a/", "Root/a/inner/", "Root/a/inner/deep.bin = xyz", "Root/a/s.txt = shared",
                        "Root/b/", "Root/b/inner/", "Root/b/inner/deep.bin = xyz", "Root/b/s.txt = shared"};
  ASSERT_EQ(contents(before), shared);

  EXPECT_EQ(contents(putBytes(before, "Root/a/inner/new.bin", "N")),
            (Lines{"Root/", "Root/a/", "Root/a/inner/", "Root/a/inner/deep.bin = xyz", "Root/a/inner/new.bin = N",
                   "Root/a/s.txt = shared", "Root/b/", "Root/b/inner/", "Root/b/inner/deep.bin = xyz",
                   "Root/b/s.txt = shared"}));
  EXPECT_EQ(contents(removeBytes(before, "Root/b/s.txt")),
            (Lines{"Root/", "Root/a/", "Root/a/inner/", "Root/a/inner/deep.bin = xyz", "Root/a/s.txt = shared",
                   "Root/b/", "Root/b/inner/", "Root/b/inner/deep.bin = xyz"}));
  EXPECT_EQ(contents(putBytes(before, "Root/b/s.txt", "changed")),
            (Lines{"Root/", "Root/a/", "Root/a/inner/", "Root/a/inner/deep.bin = xyz", "Root/a/s.txt = shared",
                   "Root/b/", "Root/b/inner/", "Root/b/inner/deep.bin = xyz", "Root/b/s.txt = changed"}));
  // Removing one of the two entries leaves the record to the other, where it was.
  const Bytes withoutA = removeBytes(before, "Root/a", true);
  EXPECT_EQ(contents(withoutA),
            (Lines{"Root/", "Root/b/", "Root/b/inner/", "Root/b/inner/deep.bin = xyz", "Root/b/s.txt = shared"}));
  EXPECT_EQ(withoutA.size(), before.size());
}

TEST(ContainerChangeInPlace, TheLengthAt56FollowsWhereTheBuilderKeepsIt) {
  // One root whose record is at 64 and the length at 56, but the data out of post-order.
  ContainerBytes c;
  c.header(1).dirEntry("R", 64).u32(188).u32(0);
  c.record(0, 0, 2).fileEntry("x", 184, 4).fileEntry("y", 180, 4);  // 64
  c.text("yyyy").text("xxxx");                                       // 180
  const Bytes after = putBytes(c.bytes(), "R/z", "zz");
  EXPECT_EQ(contents(after), (Lines{"R/", "R/x = xxxx", "R/y = yyyy", "R/z = zz"}));
  ASSERT_EQ(after.size(), 188u + 4 + 168);
  EXPECT_EQ(readU32le(after, 56), after.size());

  // Where a record that stays lies on that word (its ParentOffset, which readers ignore,
  // holding the length), the word is left alone.
  ContainerBytes onTheWord;
  onTheWord.header(1).dirEntry("R", 56);
  onTheWord.record(124, 0, 1).fileEntry("f", 120, 4);  // 56
  onTheWord.text("ffff");                              // 120
  const Bytes changed = putBytes(onTheWord.bytes(), "R/f", "longer");
  EXPECT_EQ(contents(changed), (Lines{"R/", "R/f = longer"}));
  EXPECT_EQ(readU32le(changed, 56), 124u);
}

TEST(ContainerChangeInPlace, AFileWhoseBytesRunPastTheEndKeepsRunningPastIt) {
  // R/long claims 10 bytes at 174 of a 176-byte file.
  ContainerBytes c;
  c.header(1).dirEntry("R", 56);
  c.record(0, 0, 2).fileEntry("long", 174, 10).fileEntry("ok", 172, 2);  // 56
  c.text("okok");                                                        // 172
  const Bytes before = c.bytes();
  // Removing touches nothing behind the end; adding would give the file bytes it never had.
  EXPECT_EQ(contents(removeBytes(before, "R/ok")), (Lines{"R/", "R/long past the end"}));
  const Bytes n = bytesOf("n");
  EXPECT_EQ(refusal([&] { planPut(MemorySource(before), "R/new", MemorySource(n)); }),
            "R/new: cannot add bytes behind the end of the container (176 bytes): file \"R/long\" (offset 174, "
            "10 bytes) runs past its end and would take 8 of them");
  // A file that runs far enough past the end stays past it.
  ContainerBytes far;
  far.header(1).dirEntry("R", 56);
  far.record(0, 0, 1).fileEntry("long", 100, 4000);
  EXPECT_EQ(contents(putBytes(far.bytes(), "R/new", "n")), (Lines{"R/", "R/long past the end", "R/new = n"}));
}

TEST(ContainerChangeInPlace, BytesThatBelongToAnotherEntryAreNeverRewritten) {
  // R/evil's bytes are the first 20 of R's own record.
  ContainerBytes c;
  c.header(1).dirEntry("R", 56);
  c.record(0, 0, 2).fileEntry("evil", 56, 20).fileEntry("ok", 172, 4);  // 56
  c.text("okok");                                                       // 172
  const Bytes before = c.bytes();
  // Replacing R/ok rewrites its entry, which lies behind them: R/evil keeps its bytes.
  const Bytes after = putBytes(before, "R/ok", "1234");
  ASSERT_EQ(contents(after).size(), 3u);
  EXPECT_EQ(contents(after)[1], contents(before)[1]);
  EXPECT_EQ(contents(after)[2], "R/ok = 1234");
  // Removing R/ok changes the record's count, one of R/evil's bytes.
  EXPECT_EQ(refusal([&] { planRemove(MemorySource(before), "R/ok", false); }),
            "R/ok: cannot rewrite the directory record of \"R\" (offset 56, 64 bytes) where it lies: its byte at "
            "offset 64 belongs to file \"R/evil\" (offset 56, 20 bytes) as well");
}

}  // namespace
}  // namespace tolvane
