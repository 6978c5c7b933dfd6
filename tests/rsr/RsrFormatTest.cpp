/*
 * Checks WriteRSR and ReadRSR against file images put together by hand and against each other.
 * Image builds the bytes field by field, while tableOf builds the matching tables in memory. The
 * tests go from a worked example through round trips and fields the reader ignores to damaged
 * input, where the exact error message is compared, and to tables the writer refuses. The layout
 * they rest on is a 12-byte header, 16 bytes for each language, then one block per language with a
 * 12-byte header, its offsets and its zero-ended strings.
 */
#include "rsr/RsrFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hand-made file images, field by field.
struct Image {
  Bytes bytes;
  Image& u32(std::uint32_t value) {
    // Low byte first: 28 becomes 1C 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  // Text with zero bytes needs an explicit length, as in {"ab\0\0", 4}; a bare literal would end
  // at its first zero.
  Image& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
};

// LangCount follows the entries, not the string lists, so a caller can build a table whose parts
// disagree. It must be taken before langs is moved from.
RSRTable tableOf(std::vector<TRSRLangEntry> langs, std::vector<std::vector<std::string>> strings,
                 std::uint32_t version = 1, std::uint32_t opaque = 0) {
  RSRTable table;
  table.Header.Version = version;
  table.Header.Opaque = opaque;
  table.Header.LangCount = static_cast<std::uint32_t>(langs.size());
  table.Header.Langs = std::move(langs);
  table.RSRStrings = std::move(strings);
  return table;
}

// One language, LangId 1, the strings "ab" and "".
Bytes workedExample() {
  // The positions add up: 12 + 16 puts the block at 28, its header and two offsets (12 + 8) put
  // the strings at 48, and "ab" with its zero puts the second string at 51. The file ends at 52.
  return Image{}
      .u32(1).u32(0).u32(1)         // header: Version, Opaque, LangCount
      .u32(0).u32(0).u32(28).u32(1)  // language 0: Opaque1, Opaque2, DataOffset, LangId
      .u32(2).u32(4).u32(1)          // block at 28: Count, DataSize (3 + 1), LangId
      .u32(48).u32(51)               // Offsets
      .raw({"ab\0\0", 4})            // string area at 48
      .bytes;
}

TEST(RsrFormatTest, WorkedExampleIsWrittenByteForByteAndReadBack) {
  // DataOffset is given as 0 here but expected as 28 in the image: the writer works it out and
  // does not take it from the table.
  const auto table = tableOf({{0, 0, 0, 1}}, {{"ab", ""}});
  const auto image = WriteRSR(table);
  ASSERT_EQ(image.size(), 52u);
  EXPECT_EQ(image, workedExample());

  const auto read = ReadRSR(workedExample());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Header.Version, 1u);
  EXPECT_EQ(read->Header.LangCount, 1u);
  ASSERT_EQ(read->Header.Langs.size(), 1u);
  EXPECT_EQ(read->Header.Langs[0], (TRSRLangEntry{0, 0, 28, 1}));
  EXPECT_EQ(read->RSRStrings, (std::vector<std::vector<std::string>>{{"ab", ""}}));
}

// A table with what the format carries through: opaque fields, high bytes, empty and long
// strings, a language without strings, repeated and unknown LangIds.
RSRTable richTable() {
  // The literal is split after \xE7 because a hex escape takes in all hex digits that follow, and
  // the "a" of "ais" is one.
  return tableOf({{0xAABBCCDD, 7, 0, 1}, {0, 0xFFFFFFFF, 0, 6}, {1, 2, 0, 0}, {3, 4, 0, 6}},
                 {{"Hello", "", "Fran\xE7" "ais \x80 \xFF", std::string(3000, 'x')},
                  {"Hola", "Espa\xF1" "ol"},
                  {},
                  {"", "", "last"}},
                 0xABCDEF01, 0x12345678);
}

TEST(RsrFormatTest, WriteThenReadGivesTheSameTableWithTrueDataOffsets) {
  const auto table = richTable();
  const auto image = WriteRSR(table);
  const auto read = ReadRSR(image);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->RSRStrings, table.RSRStrings);
  EXPECT_EQ(read->Header.Version, table.Header.Version);
  EXPECT_EQ(read->Header.Opaque, table.Header.Opaque);
  ASSERT_EQ(read->Header.Langs.size(), table.Header.Langs.size());

  // The first block starts at 76. Its four strings take 6 + 1 + 13 + 3001 = 3021 bytes, so the
  // second block starts at 76 + 12 + 16 + 3021 = 3125.
  std::uint32_t expectedOffset = 12 + 16 * 4;
  for (std::size_t i = 0; i < table.Header.Langs.size(); ++i) {
    const auto& entry = read->Header.Langs[i];
    EXPECT_EQ(entry.Opaque1, table.Header.Langs[i].Opaque1) << i;
    EXPECT_EQ(entry.Opaque2, table.Header.Langs[i].Opaque2) << i;
    EXPECT_EQ(entry.LangId, table.Header.Langs[i].LangId) << i;
    EXPECT_EQ(entry.DataOffset, expectedOffset) << i;
    // The block there names the language's string count, its area size and its LangId.
    const auto& strings = table.RSRStrings[i];
    // The area size counts the zero byte after each string, so an empty string still takes one
    // byte.
    std::uint32_t area = 0;
    for (const auto& s : strings) area += static_cast<std::uint32_t>(s.size() + 1);
    EXPECT_EQ(readU32le(image, entry.DataOffset), strings.size()) << i;
    EXPECT_EQ(readU32le(image, entry.DataOffset + 4), area) << i;
    EXPECT_EQ(readU32le(image, entry.DataOffset + 8), entry.LangId) << i;
    // Each offset points at its string.
    std::uint32_t at = entry.DataOffset + 12 + 4 * static_cast<std::uint32_t>(strings.size());
    for (std::size_t j = 0; j < strings.size(); ++j) {
      EXPECT_EQ(readU32le(image, entry.DataOffset + 12 + 4 * j), at) << i << "/" << j;
      at += static_cast<std::uint32_t>(strings[j].size() + 1);
    }
    // Blocks follow each other without a gap. The language without strings moves the offset on by
    // its 12-byte block header alone.
    expectedOffset = at;
  }
  // Nothing may follow the last string.
  EXPECT_EQ(expectedOffset, image.size());

  // Saving the table as read reproduces the file.
  EXPECT_EQ(WriteRSR(*read), image);
}

TEST(RsrFormatTest, EmptyTablesAndEmptyLanguagesRoundTrip) {
  const auto none = tableOf({}, {});
  const auto image = WriteRSR(none);
  EXPECT_EQ(image, Image{}.u32(1).u32(0).u32(0).bytes);
  const auto read = ReadRSR(image);
  ASSERT_TRUE(read.has_value());
  // Whole tables can be compared here because there is no language whose DataOffset would differ
  // after reading.
  EXPECT_EQ(*read, none);

  const auto silent = tableOf({{0, 0, 0, 2}, {0, 0, 0, 3}}, {{}, {}});
  const auto readSilent = ReadRSR(WriteRSR(silent));
  ASSERT_TRUE(readSilent.has_value());
  EXPECT_EQ(readSilent->RSRStrings, silent.RSRStrings);
  // Header, two language entries, and the first block, which is a bare header: 56.
  EXPECT_EQ(readSilent->Header.Langs[1].DataOffset, 12u + 32u + 12u);
}

TEST(RsrFormatTest, FieldsTheReaderIgnoresMayHoldAnything) {
  // The strings must still come out right, so the reader has to place the first block right after
  // the language table and string 0 right after the offset table. The second language's DataOffset
  // is left intact, because it also marks where the first language's last string ends.
  const auto table = richTable();
  auto image = WriteRSR(table);
  // Taken before the field is overwritten below, since the later writes need the true block
  // position.
  const auto first = readU32le(image, 12 + 8);
  // The low byte stays 1, which keeps the version acceptable.
  writeU32le(image, 0, 0x7F7F7F01);               // Version bytes 1 to 3
  writeU32le(image, 12 + 8, 0xDEADBEEF);          // first language's DataOffset
  writeU32le(image, first + 4, 0xDEADBEEF);       // its block's DataSize
  writeU32le(image, first + 8, 0xDEADBEEF);       // its block's LangId
  writeU32le(image, first + 12, 0xDEADBEEF);      // its Offsets[0]
  const auto second = readU32le(image, 12 + 16 + 8);
  writeU32le(image, second + 12, 0);              // the second language's Offsets[0]

  const auto read = ReadRSR(image);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->RSRStrings, table.RSRStrings);
  EXPECT_EQ(read->Header.Version, 0x7F7F7F01u);
  // An ignored value is still handed on in the table as it was read.
  EXPECT_EQ(read->Header.Langs[0].DataOffset, 0xDEADBEEFu);
  EXPECT_EQ(read->Header.Langs[1].LangId, 6u);
}

TEST(RsrFormatTest, SpansLongerThanTheirStringLoseTheExtraBytes) {
  // Language 0: "a" with two bytes after its zero, then "bc" with no zero byte at all,
  // ended by language 1's DataOffset, which points past three extra bytes between blocks.
  // Language 1: one string followed by trailing bytes up to the end of the file.
  const auto image = Image{}
                         .u32(1).u32(0).u32(2)
                         .u32(0).u32(0).u32(44).u32(1)
                         .u32(0).u32(0).u32(80).u32(2)
                         .u32(2).u32(0).u32(1)           // block 0 at 44
                         .u32(0).u32(72)                 // Offsets[0] unused; "bc" at 72
                         .raw({"a\0zz", 4})              // 64..67
                         .raw("----")                    // 68..71: still string 0's span
                         .raw("bc").raw({"XYZ\0\0\0", 6}) // 72..79: "bcXYZ", then zeros
                         .u32(1).u32(0).u32(2)           // block 1 at 80
                         .u32(0)
                         .raw({"end\0trailing", 12})
                         .bytes;
  const auto read = ReadRSR(image);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->RSRStrings,
            (std::vector<std::vector<std::string>>{{"a", "bcXYZ"}, {"end"}}));

  // A span without any zero byte gives the whole span.
  const auto unterminated = Image{}.u32(1).u32(0).u32(1).u32(0).u32(0).u32(28).u32(1)
                                .u32(1).u32(0).u32(1).u32(44).raw("xyz").bytes;
  // The string starts at 28 + 12 + 4 = 44 and runs to the end of the file at 47.
  const auto readUnterminated = ReadRSR(unterminated);
  ASSERT_TRUE(readUnterminated.has_value());
  EXPECT_EQ(readUnterminated->RSRStrings[0], std::vector<std::string>{"xyz"});

  // Saving drops the extra bytes and recomputes every offset.
  const auto saved = WriteRSR(*read);
  // Each string is counted with its zero: "a" 2, "bcXYZ" 6 and "end" 4, which makes 92 bytes in
  // all.
  EXPECT_EQ(saved.size(), 12u + 32u + (12 + 8 + 2 + 6) + (12 + 4 + 4));
  const auto again = ReadRSR(saved);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->RSRStrings, read->RSRStrings);
}

// One damaged image and the outcome expected of ReadRSR.
struct BadInput {
  const char* name;
  Bytes image;
  std::string message;  // empty: a rejection
};

std::vector<BadInput> badInputs() {
  // Returns a copy of the Image, so each case can go on appending to its own.
  const auto header = [](std::uint32_t langs) { return Image{}.u32(1).u32(0).u32(langs); };
  // Sizes in the messages come from the announced counts: 0xFFFFFFFF languages of 16 bytes need
  // 68719476720 bytes, which does not fit in 32 bits. In the cases built on workedExample,
  // position 44 is Offsets[1], the end of string 0: with 60 there, the string runs from 48 for 12
  // bytes, past the file's 52. A next DataOffset of 999 likewise makes a string at 60 need 939
  // bytes.
  return {
      {"version 0", Image{}.u32(0).u32(0).u32(0).bytes, ""},
      {"version 2", [] { auto b = workedExample(); b[0] = 2; return b; }(), ""},
      {"empty file", {}, "Read beyond end of file: the RSR header needs 12 bytes at offset 0, "
                         "the file has 0 bytes"},
      {"cut in the header", Image{}.u32(1).u32(0).bytes,
       "Read beyond end of file: the RSR header needs 12 bytes at offset 0, the file has 8 bytes"},
      {"cut in the language table", header(2).u32(0).u32(0).u32(44).u32(1).u32(0).bytes,
       "Read beyond end of file: the RSR language table (2 languages) needs 32 bytes at offset "
       "12, the file has 32 bytes"},
      {"LangCount 0xFFFFFFFF", header(0xFFFFFFFF).u32(0).bytes,
       "Read beyond end of file: the RSR language table (4294967295 languages) needs "
       "68719476720 bytes at offset 12, the file has 16 bytes"},
      {"cut in a block header", header(1).u32(0).u32(0).u32(28).u32(1).u32(2).u32(4).bytes,
       "Read beyond end of file: the block header of RSR language 0 needs 12 bytes at offset "
       "28, the file has 36 bytes"},
      {"cut in an offset table", header(1).u32(0).u32(0).u32(28).u32(1).u32(3).u32(0).u32(1)
                                     .u32(52).u32(55).bytes,
       "Read beyond end of file: the offset table of RSR language 0 (3 strings) needs 12 bytes "
       "at offset 40, the file has 48 bytes"},
      {"Count 0xFFFFFFFF", header(1).u32(0).u32(0).u32(28).u32(1).u32(0xFFFFFFFF).u32(0).u32(1)
                               .u32(0).bytes,
       "Read beyond end of file: the offset table of RSR language 0 (4294967295 strings) needs "
       "17179869180 bytes at offset 40, the file has 44 bytes"},
      {"cut in a span", [] { auto b = workedExample(); writeU32le(b, 44, 60); return b; }(),
       "Read beyond end of file: string 0 of RSR language 0 needs 12 bytes at offset 48, the "
       "file has 52 bytes"},
      {"next DataOffset past the end",
       header(2).u32(0).u32(0).u32(44).u32(1).u32(0).u32(0).u32(999).u32(2)
           .u32(1).u32(0).u32(1).u32(0).raw({"a\0", 2}).bytes,
       "Read beyond end of file: string 0 of RSR language 0 needs 939 bytes at offset 60, the "
       "file has 62 bytes"},
      {"decreasing offsets", header(1).u32(0).u32(0).u32(28).u32(1).u32(3).u32(0).u32(1)
                                 .u32(52).u32(56).u32(54).raw({"abc\0def\0", 8}).bytes,
       "Offsets out of order: string 1 of RSR language 0 ends at offset 54, before its start at "
       "offset 56"},
      {"string 0 ending before the string area", [] { auto b = workedExample(); writeU32le(b, 44, 40); return b; }(),
       "Offsets out of order: string 0 of RSR language 0 ends at offset 40, before its start at "
       "offset 48"},
  };
}

TEST(RsrFormatTest, BadInputIsRejectedOrStopsWithAReadError) {
  for (const auto& bad : badInputs()) {
    SCOPED_TRACE(bad.name);
    // An unsupported version gives nullopt, while a file that is too short or has disordered
    // offsets throws.
    if (bad.message.empty()) {
      EXPECT_EQ(ReadRSR(bad.image), std::nullopt);
      continue;
    }
    try {
      ReadRSR(bad.image);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const ReadError& e) {
      EXPECT_EQ(std::string(e.what()), bad.message);
    }
  }
}

TEST(RsrFormatTest, EveryTruncationOfAValidFileIsAReadError) {
  const auto image = WriteRSR(richTable());
  // The last language's last string ends at the end of the file, so only cuts before
  // its first byte leave the image short of what the tables announce.
  const auto lastStringStart = image.size() - 5;
  // Sizes below 12 must throw as well, not return nullopt: the header's length is checked before
  // its version.
  for (std::size_t size = 0; size < lastStringStart; ++size) {
    const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(ReadRSR(cut), ReadError) << "size " << size;
  }
}

TEST(RsrFormatTest, WriterRefusesTablesThatWouldNotReadBack) {
  // The length 3 keeps the zero byte and the "b" after it in the string.
  auto withZero = tableOf({{0, 0, 0, 1}}, {{"ok", std::string("a\0b", 3)}});
  EXPECT_THROW(
      {
        try {
          WriteRSR(withZero);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "String 1 of RSR language 0 holds a zero byte, which would end "
                                 "it when the file is read");
          // Thrown again so that the surrounding EXPECT_THROW still sees the Error; the inner
          // catch is there only to compare the message.
          throw;
        }
      },
      Error);

  // Entries, string lists and LangCount must all agree. Here one entry and a LangCount of 1 meet
  // two string lists.
  auto mismatched = tableOf({{0, 0, 0, 1}}, {{"a"}, {"b"}});
  EXPECT_THROW(WriteRSR(mismatched), Error);
  // Now LangCount matches the string lists, but there is still only one entry.
  mismatched.Header.LangCount = 2;
  EXPECT_THROW(WriteRSR(mismatched), Error);
}

}  // namespace
}  // namespace tolvane
