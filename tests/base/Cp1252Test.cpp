/*
 * Checks the conversion between Windows-1252, code points and UTF-8 in both directions. One test
 * sends all 256 byte values there and back, another pins single mappings to expected code points,
 * and the last covers input that must be refused. The round trip alone would not notice two bytes
 * with swapped meanings, which the table does.
 */
#include "base/Cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Byte 0 is included, so the conversions must go by length and not stop at a NUL.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = cp1252ToUtf8(all);
  const auto back = utf8ToCp1252(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  for (int b = 0; b < 256; ++b) {
    const auto cp = cp1252ToCodePoint(static_cast<std::uint8_t>(b));
    EXPECT_EQ(codePointToCp1252(cp), static_cast<std::uint8_t>(b)) << "byte " << b;
  }
}

TEST(Cp1252, MapsTheCodePageCharacters) {
  struct Case {
    std::uint8_t byte;
    char32_t codePoint;
  };
  // 0x80-0x9F, where the code page differs from Latin-1, byte by byte; its five undefined
  // bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value.
  const Case cases[] = {
      {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x82, U'\u201A'}, {0x83, U'\u0192'},
      {0x84, U'\u201E'}, {0x85, U'\u2026'}, {0x86, U'\u2020'}, {0x87, U'\u2021'},
      {0x88, U'\u02C6'}, {0x89, U'\u2030'}, {0x8A, U'\u0160'}, {0x8B, U'\u2039'},
      {0x8C, U'\u0152'}, {0x8D, U'\u008D'}, {0x8E, U'\u017D'}, {0x8F, U'\u008F'},
      {0x90, U'\u0090'}, {0x91, U'\u2018'}, {0x92, U'\u2019'}, {0x93, U'\u201C'},
      {0x94, U'\u201D'}, {0x95, U'\u2022'}, {0x96, U'\u2013'}, {0x97, U'\u2014'},
      {0x98, U'\u02DC'}, {0x99, U'\u2122'}, {0x9A, U'\u0161'}, {0x9B, U'\u203A'},
      {0x9C, U'\u0153'}, {0x9D, U'\u009D'}, {0x9E, U'\u017E'}, {0x9F, U'\u0178'},
      // Elsewhere the byte is its own code point.
      {0x41, U'A'}, {0xA0, U'\u00A0'}, {0xE7, U'\u00E7'}, {0xFF, U'\u00FF'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp1252ToCodePoint(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(codePointToCp1252(c.codePoint), c.byte) << int(c.byte);
  }
  // The literal is split because a hex escape takes in all hex digits after it, and the "a" would
  // be one.
  EXPECT_EQ(cp1252ToUtf8("Fran\xE7" "ais"), "Fran\u00E7ais");
}

TEST(Cp1252, RefusesWhatItCannotRepresent) {
  EXPECT_EQ(codePointToCp1252(U'\u0100'), std::nullopt);
  // Byte 0x80 stands for U+20AC, which leaves U+0080 without a byte, unlike U+0081.
  EXPECT_EQ(codePointToCp1252(U'\u0080'), std::nullopt) << "U+0080 is not a byte of the code page";
  EXPECT_EQ(utf8ToCp1252("snow \u2603"), std::nullopt);
  EXPECT_EQ(utf8ToCp1252("\xE7"), std::nullopt) << "Latin-1 bytes are not UTF-8";
  EXPECT_EQ(utf8ToCp1252("\xC0\x80"), std::nullopt) << "overlong encoding";
  // These three bytes would decode to U+D800, which valid UTF-8 never encodes.
  EXPECT_EQ(utf8ToCp1252("\xED\xA0\x80"), std::nullopt) << "surrogate";
  EXPECT_EQ(utf8ToCp1252("ab\xE2\x82"), std::nullopt) << "cut sequence";
  // The explicit length 3 keeps the part after the NUL; without it the string would end at "a".
  EXPECT_EQ(utf8ToCp1252(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace tolvane
