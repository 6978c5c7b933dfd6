// Reading and storing the RSRC2 header and table, items, splicing, and refused files.
#include <gtest/gtest.h>

#include "FileText.h"
#include "TestFolder.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Rsrc2Bytes.h"
#include "base/Files.h"
#include "rsrc2/Rsrc2Assemble.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

using namespace tolvane::testing;

// A span has no comparison of its own, so its bytes go into a vector to be compared with another.
std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// A field of the header or table, at its absolute position in the file.
struct Field {
  const char* name;
  std::size_t position;
  // Returns a reference, so the same entry serves to read the field and to change it.
  std::function<std::uint32_t&(RSRC2File&)> of;
};

// A section starts with SoundSize, SoundOffset and InternalCount. From + 12 come 32 frames of 12
// bytes (offset, size, duration), which puts ExternalCount at 12 + 384 = 396 and its frames at
// 400. The last duration of the second section lies at 400 + 12 * 31 + 8 = 780 from its start.
// Some positions are written as plain numbers, so that they do not depend on the constants under
// test.
std::vector<Field> fieldsAtTheirPositions() {
  const auto s0 = rsrc2::kSections[0], s1 = rsrc2::kSections[1];
  // The lambdas need "-> auto&": without it they would return a copy of the field, which cannot
  // serve as the reference that Field::of promises.
  return {
      {"Opaque4", 0x8004, [](RSRC2File& f) -> auto& { return f.header.Opaque4; }},
      {"InternalOffset", 0x8008, [](RSRC2File& f) -> auto& { return f.header.InternalOffset; }},
      {"InternalSize", 0x800C, [](RSRC2File& f) -> auto& { return f.header.InternalSize; }},
      {"ExternalOffset", 0x8010, [](RSRC2File& f) -> auto& { return f.header.ExternalOffset; }},
      {"ExternalSize", 0x8014, [](RSRC2File& f) -> auto& { return f.header.ExternalSize; }},
      {"FollowsInternal", 0x8018, [](RSRC2File& f) -> auto& { return f.header.FollowsInternal; }},
      {"FollowsAll", 0x801C, [](RSRC2File& f) -> auto& { return f.header.FollowsAll; }},
      {"Opaque32", 0x8020, [](RSRC2File& f) -> auto& { return f.header.Opaque32; }},
      {"Opaque36", 0x8024, [](RSRC2File& f) -> auto& { return f.header.Opaque36; }},
      {"InternalWidth", 0x8028, [](RSRC2File& f) -> auto& { return f.header.InternalWidth; }},
      {"InternalHeight", 0x802C, [](RSRC2File& f) -> auto& { return f.header.InternalHeight; }},
      {"ExternalWidth", 0x8030, [](RSRC2File& f) -> auto& { return f.header.ExternalWidth; }},
      {"ExternalHeight", 0x8034, [](RSRC2File& f) -> auto& { return f.header.ExternalHeight; }},
      {"Opaque56", 0x8038, [](RSRC2File& f) -> auto& { return f.header.Opaque56; }},
      {"Opaque60", 0x803C, [](RSRC2File& f) -> auto& { return f.header.Opaque60; }},
      {"HasInternal", 0x8040, [](RSRC2File& f) -> auto& { return f.header.HasInternal; }},
      {"HasExternal", 0x8044, [](RSRC2File& f) -> auto& { return f.header.HasExternal; }},
      {"Startup.SoundSize", s0, [](RSRC2File& f) -> auto& { return f.table.Sections[0].SoundSize; }},
      {"Startup.SoundOffset", s0 + 4, [](RSRC2File& f) -> auto& { return f.table.Sections[0].SoundOffset; }},
      {"Startup.InternalCount", s0 + 8, [](RSRC2File& f) -> auto& { return f.table.Sections[0].InternalCount; }},
      {"Startup.InternalFrames[0].Offset", s0 + 12,
       [](RSRC2File& f) -> auto& { return f.table.Sections[0].InternalFrames[0].Offset; }},
      {"Startup.InternalFrames[31].Duration", s0 + 12 + 12 * 31 + 8,
       [](RSRC2File& f) -> auto& { return f.table.Sections[0].InternalFrames[31].Duration; }},
      {"Startup.ExternalCount", s0 + 396, [](RSRC2File& f) -> auto& { return f.table.Sections[0].ExternalCount; }},
      {"Startup.ExternalFrames[0].Size", s0 + 400 + 4,
       [](RSRC2File& f) -> auto& { return f.table.Sections[0].ExternalFrames[0].Size; }},
      {"Shutdown.SoundSize", s1, [](RSRC2File& f) -> auto& { return f.table.Sections[1].SoundSize; }},
      {"Shutdown.SoundOffset", s1 + 4, [](RSRC2File& f) -> auto& { return f.table.Sections[1].SoundOffset; }},
      {"Shutdown.InternalFrames[5].Duration", s1 + 12 + 12 * 5 + 8,
       [](RSRC2File& f) -> auto& { return f.table.Sections[1].InternalFrames[5].Duration; }},
      {"Shutdown.ExternalCount", s1 + 396, [](RSRC2File& f) -> auto& { return f.table.Sections[1].ExternalCount; }},
      {"Shutdown.ExternalFrames[31].Duration", 0x8664,
       [](RSRC2File& f) -> auto& { return f.table.Sections[1].ExternalFrames[31].Duration; }},
  };
}

TEST(Rsrc2FormatTest, EveryFieldIsReadAndStoredAtItsPosition) {
  const auto original = buildRsrc2().bytes;
  for (const auto& field : fieldsAtTheirPositions()) {
    SCOPED_TRACE(field.name);
    auto bytes = original;
    // The position is part of the value: Opaque4 gets 0x5108004. A field read from a neighbour's
    // place therefore shows a different number.
    const std::uint32_t value = 0x5100000u + static_cast<std::uint32_t>(field.position);
    put32(bytes, field.position, value);
    auto file = ParseRSRC2(bytes);
    EXPECT_EQ(field.of(file), value);

    // Changing the copy and storing it changes those four bytes and nothing else.
    field.of(file) = 0xFEDCBA98;
    // Changing the header or table does not touch the image; this call carries the change over.
    StoreRSRC2Tables(file.image, file.header, file.table);
    auto expected = bytes;
    // The expected file starts from the bytes that were parsed, so a store that also altered
    // another field would be caught. The four bytes of the value all differ, which shows a wrong
    // byte order as well.
    put32(expected, field.position, 0xFEDCBA98);
    EXPECT_EQ(file.image, expected);
  }
}

TEST(Rsrc2FormatTest, StoringUnchangedCopiesGivesBackAnyHeaderAndTable) {
  // A fixed seed gives the same numbers in every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    // The 100 bytes behind the header and table belong to the data and must come through as well.
    std::vector<std::uint8_t> bytes(rsrc2::kData + 100);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Set after the random fill, which would otherwise leave a magic word that parsing refuses.
    put32(bytes, rsrc2::kHeader, 0x5A5B5C5D);
    auto file = ParseRSRC2(bytes);
    // Random counts are mostly far above 32 and random offsets point outside the file. Storing
    // must write them back as they were read, without correcting them.
    StoreRSRC2Tables(file.image, file.header, file.table);
    ASSERT_EQ(file.image, bytes) << "round " << round;
  }
}

TEST(Rsrc2FormatTest, RecognitionTakesLengthAndMagicOnly) {
  // Exactly the 34408 bytes that reach the end of the table, with no data behind them. One byte
  // less is refused below.
  std::vector<std::uint8_t> smallest(rsrc2::kData, 0);
  put32(smallest, rsrc2::kHeader, 0x5A5B5C5D);
  const auto file = ParseRSRC2(smallest);
  for (int animation = 0; animation < kRSRC2Animations; ++animation)
    EXPECT_EQ(RSRC2UsedFrames(file.table, animation), 0u);
  // Offset 0 and size 0 lie inside the file, so an item that was never set reads as empty and is
  // no error.
  EXPECT_TRUE(ReadRSRC2Item(file.image, file.header.InternalOffset, file.header.InternalSize, "x").empty());

  struct Refused {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  auto swapped = smallest;
  put32(swapped, rsrc2::kHeader, 0x5D5C5B5A);
  auto shortByOne = smallest;
  shortByOne.pop_back();
  const Refused cases[] = {
      {"magic in the wrong byte order", swapped,
       "the word at offset 32768 is 0x5D5C5B5A, not 0x5A5B5C5D"},
      {"34407 bytes", shortByOne,
       "it has 34407 bytes, fewer than the 34408 that reach the end of its header and table"},
      {"empty", {}, "it has 0 bytes, fewer than the 34408"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseRSRC2(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      // rfind with position 0 can only match at the very start, so this tests a prefix and leaves
      // the rest of the message open.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(Rsrc2FormatTest, LoadNamesTheFile) {
  TestFolder folder;
  const auto path = folder.path() / "x.cnt";
  // Nine bytes, the number the message must give.
  writeWholeFile(path, bytesOf("too short"));
  try {
    LoadRSRC2(path);
    ADD_FAILURE() << "accepted";
  } catch (const FormatError& e) {
    // The whole text is compared here: loading puts the path in front of what parsing reports.
    EXPECT_EQ(std::string(e.what()), path.string() + ": not an RSRC2 file: it has 9 bytes, fewer than the 34408 "
                                                      "that reach the end of its header and table");
  }
  // A file that cannot be read is an Error too, though not necessarily a FormatError.
  EXPECT_THROW(LoadRSRC2(folder.path() / "missing.cnt"), Error);

  const auto built = buildRsrc2();
  writeWholeFile(path, built.bytes);
  EXPECT_EQ(LoadRSRC2(path).image, built.bytes);
}

TEST(Rsrc2FormatTest, ItemsDecodeAtTheirDisplaysSize) {
  const auto built = buildRsrc2();
  const auto file = ParseRSRC2(built.bytes);

  const auto internal = DecodeRSRC2Item(file, RSRC2Target::internalPicture());
  // ASSERT rather than EXPECT, since the pixel read below relies on this size.
  ASSERT_EQ(internal.width(), 4u);
  ASSERT_EQ(internal.height(), 3u);
  EXPECT_EQ(internal.format(), PixelFormat::Rgb565);
  EXPECT_EQ(internal.pixel(3, 2), pictureColour(false, 3, 2));
  const auto external = DecodeRSRC2Item(file, RSRC2Target::externalPicture());
  ASSERT_EQ(external.width(), 3u);
  EXPECT_EQ(external.pixel(2, 1), pictureColour(true, 2, 1));

  // Frame 3 of "Startup": three markers, then its colour; "Shutdown (External)" is 3 x 2.
  const auto frame = DecodeRSRC2Item(file, RSRC2Target::frame(0, 2));
  // Pixel (2, 0) is the last of the three markers and (3, 0) the first one behind them. The bottom
  // right pixel shows that the colour reaches the end of the picture.
  EXPECT_EQ(frame.pixel(2, 0), frameMarker(0, 2));
  EXPECT_EQ(frame.pixel(3, 0), frameColour(0, 2));
  EXPECT_EQ(frame.pixel(3, 2), frameColour(0, 2));
  // Animations 1 and 3 belong to the external display and take their size from its header fields;
  // 0 and 2 use those of the internal one.
  const auto small = DecodeRSRC2Item(file, RSRC2Target::frame(3, 1));
  EXPECT_EQ(small.width(), 3u);
  EXPECT_EQ(small.height(), 2u);
  EXPECT_EQ(small.pixel(2, 1), frameColour(3, 1));
}

// Damaged headers and tables: a clear error naming the item, never a read outside the file.
TEST(Rsrc2FormatTest, DamagedItemsFailWithTheirName) {
  const auto built = buildRsrc2();
  const auto size = static_cast<std::uint32_t>(built.bytes.size());
  struct Case {
    const char* name;
    // Damages the finished bytes. The file must still parse afterwards, because offsets, sizes and
    // dimensions are checked only when an item is read; parsing stands outside the try block for
    // that reason.
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::function<void(const RSRC2File&)> read;
    std::string message;
  };
  // The target is captured by value, since the returned function runs long after this call has
  // ended.
  const auto decode = [](RSRC2Target t) { return [t](const RSRC2File& f) { DecodeRSRC2Item(f, t); }; };
  const auto sound = [](int section) {
    return [section](const RSRC2File& f) { ReadRSRC2Sound(f, section); };
  };
  // The first case reads 24 bytes from size - 23, which ends one byte too far. In the second, a
  // size of 0xFFFFFFF0 added to the offset in 32 bits would wrap to 16 below the offset and seem
  // to lie inside the file, so the check must not add that way.
  const Case cases[] = {
      {"internal picture one byte past the end", [&](auto& b) { put32(b, rsrc2::kHeader + 8, size - 23); },
       decode(RSRC2Target::internalPicture()),
       "RSRC2 internal picture: its data runs past the end of the file (offset " + std::to_string(size - 23) +
           ", 24 bytes, file " + std::to_string(size) + " bytes)"},
      {"frame size near 2^32", [&](auto& b) { put32(b, slotPosition(2, 1) + 4, 0xFFFFFFF0u); },
       decode(RSRC2Target::frame(2, 1)), "RSRC2 frame 2 of animation 3 (Shutdown): its data runs past the end"},
      {"sound offset and size at 2^32 - 1",
       [&](auto& b) {
         // Size first, then offset: that is their order at the start of a section.
         put32(b, rsrc2::kSections[1], 0xFFFFFFFFu);
         put32(b, rsrc2::kSections[1] + 4, 0xFFFFFFFFu);
       },
       sound(1), "RSRC2 shutdown sound: its data runs past the end of the file (offset 4294967295, 4294967295 bytes"},
      {"zero width", [&](auto& b) { put32(b, rsrc2::kHeader + 48, 0); }, decode(RSRC2Target::frame(1, 0)),
       "RSRC2 frame 1 of animation 2 (Statup (External)): Picture size 0 x 2 is outside 1 to 65535 pixels per side"},
      {"zero height", [&](auto& b) { put32(b, rsrc2::kHeader + 44, 0); }, decode(RSRC2Target::internalPicture()),
       "RSRC2 internal picture: Picture size 4 x 0 is outside 1 to 65535"},
      {"more than 256 M pixels",
       [&](auto& b) {
         // Each side is still allowed, but the product 4294836225 is far above 268435456. It only
         // just fits into 32 bits, so the limit has to be tested on the product and not on the
         // sides.
         put32(b, rsrc2::kHeader + 40, 65535);
         put32(b, rsrc2::kHeader + 44, 65535);
       },
       decode(RSRC2Target::frame(0, 0)),
       "RSRC2 frame 1 of animation 1 (Startup): Picture size 65535 x 65535 is above the limit of 268435456 pixels"},
      {"frame beyond the count", [](auto&) {}, decode(RSRC2Target::frame(1, 1)),
       "RSRC2 frame 2 of animation 2 (Statup (External)): the animation has 1 frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the cases do not add up.
    auto bytes = built.bytes;
    c.damage(bytes);
    const auto file = ParseRSRC2(bytes);
    try {
      c.read(file);
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// The table has room for 32 frames an animation. A larger count must not lead past it, yet the
// file is still accepted.
TEST(Rsrc2FormatTest, CountsAbove32AreTakenAs32) {
  for (const std::uint32_t count : {33u, 0xFFFFFFFFu}) {
    auto bytes = buildRsrc2().bytes;
    put32(bytes, countPosition(1), count);
    const auto file = ParseRSRC2(bytes);
    EXPECT_EQ(RSRC2UsedFrames(file.table, 1), 32u);
    // Slot 31 is the last one in the table and can be asked for, although the file was built with
    // a single frame there. Slot 32 would lie behind the array.
    EXPECT_NO_THROW(RSRC2PlaceOf(file, RSRC2Target::frame(1, 31)));
    EXPECT_THROW(RSRC2PlaceOf(file, RSRC2Target::frame(1, 32)), Error);
  }
}

// The result is the bytes before the offset, the new bytes, then what follows the old item.
// Replacing 3 bytes at 2 keeps "01" and "56789".
TEST(Rsrc2FormatTest, SpliceKeepsWhatLiesAroundTheItem) {
  const auto image = bytesOf("0123456789");
  struct Case {
    std::uint32_t offset, oldSize;
    const char* newBytes;
    const char* result;
  };
  // Offset 10 is the end of the image and still valid, which makes the new bytes an addition. An
  // old size reaching past the end just leaves no tail. With 0xFFFFFFFF at offset 8, a 32-bit sum
  // would wrap to 7 and bring "789" back.
  const Case cases[] = {
      {2, 3, "abc", "01abc56789"},   {2, 3, "abcdef", "01abcdef56789"}, {2, 3, "", "0156789"},
      {0, 0, "ab", "ab0123456789"},  {10, 0, "ab", "0123456789ab"},     {8, 5, "ab", "01234567ab"},
      {8, 0xFFFFFFFFu, "", "01234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(SpliceRSRC2(image, c.offset, c.oldSize, bytesOf(c.newBytes)), bytesOf(c.result));
  }
  // One past the end is refused, even though nothing would be cut out.
  EXPECT_THROW(SpliceRSRC2(image, 11, 0, bytesOf("x")), ReadError);
}

TEST(Rsrc2FormatTest, ItemOfSizeZeroIsNoBytesAnywhereInTheFile) {
  const auto image = bytesOf("0123");
  // Offset 4 is the end of the four bytes, which is allowed for an item without bytes. Offset 5 is
  // not, so the offset is checked even when the size is 0.
  EXPECT_TRUE(ReadRSRC2Item(image, 4, 0, "x").empty());
  EXPECT_EQ(copyOf(ReadRSRC2Item(image, 1, 3, "x")), bytesOf("123"));
  EXPECT_THROW(ReadRSRC2Item(image, 5, 0, "x"), ReadError);
}

// A new file lays its items out one behind the other in the order the rewrite rules follow.
TEST(Rsrc2FormatTest, AssembledFileHoldsItsItemsInTheOrderOfTheData) {
  // The texts name their items, so the data can be checked as one string. Some parts are left
  // empty on purpose: the shutdown sound and the second animation.
  RSRC2Contents contents;
  contents.header.InternalWidth = 4;
  contents.header.Opaque36 = 0x36363636;
  contents.header.HasExternal = 1;
  contents.internalPicture = bytesOf("internal");
  contents.externalPicture = bytesOf("ext");
  contents.sounds = {bytesOf("startup sound"), bytesOf("")};
  contents.animations = {{{{bytesOf("a0f0"), 100}, {bytesOf("a0f1!"), 0}}, {}, {{bytesOf("a2f0"), 7}},
                          {{bytesOf("a3f0"), 8}, {bytesOf("a3f1"), 9}, {bytesOf("a3f2"), 10}}}};
  const auto image = AssembleRSRC2(contents);

  EXPECT_EQ(std::string(image.begin() + rsrc2::kData, image.end()),
            "internalextstartup sounda0f0a0f1!a2f0a3f0a3f1a3f2");
  // The space ahead of the header is filled with zeros.
  EXPECT_TRUE(std::all_of(image.begin(), image.begin() + rsrc2::kHeader, [](auto b) { return b == 0; }));
  const auto items = itemsOf(image);
  const std::pair<const char*, const char*> expected[] = {
      {"internal", "internal"}, {"external", "ext"},   {"sound0", "startup sound"}, {"sound1", ""},
      {"frame0.0", "a0f0"},     {"frame0.1", "a0f1!"}, {"frame2.0", "a2f0"},         {"frame3.2", "a3f2"}};
  for (const auto& [name, bytes] : expected) EXPECT_EQ(bytesAt(image, items.at(name)), bytesOf(bytes)) << name;
  // The empty shutdown sound still gets a place: behind the startup section's frames and in front
  // of the shutdown frames. That is 8 + 3 + 13 + 4 + 5 = 33 bytes into the data, where "a2f0"
  // starts.
  EXPECT_EQ(items.at("sound1").offset, items.at("frame2.0").offset);
  EXPECT_EQ(get32(image, countPosition(1)), 0u);
  // The duration is the third word of a slot, at + 8. A duration of 0, as in the next check, is
  // stored like any other.
  EXPECT_EQ(get32(image, slotPosition(3, 2) + 8), 10u);
  EXPECT_EQ(get32(image, slotPosition(0, 1) + 8), 0u);
  const auto file = ParseRSRC2(image);
  EXPECT_EQ(file.header.InternalWidth, 4u);
  EXPECT_EQ(file.header.Opaque36, 0x36363636u);
  EXPECT_EQ(file.header.HasExternal, 1u);

  // Too many frames are refused when a file is assembled, whereas a count above 32 in an existing
  // file is read as 32. Cutting the list short here would lose frames silently.
  contents.animations[2].resize(33);
  try {
    AssembleRSRC2(contents);
    ADD_FAILURE() << "assembled";
  } catch (const Error& e) {
    // The message counts animations from 1, so index 2 is reported as animation 3.
    EXPECT_STREQ(e.what(), "RSRC2 animation 3 (Shutdown) has 33 frames, at most 32");
  }
}

}  // namespace
}  // namespace tolvane
