#include "base/Cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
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
  const Case cases[] = {
      {0x41, U'A'},    {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x8D, U'\u008D'},
      {0x8F, U'\u008F'}, {0x90, U'\u0090'}, {0x9D, U'\u009D'}, {0x9F, U'\u0178'},
      {0x99, U'\u2122'}, {0xA0, U'\u00A0'}, {0xE7, U'\u00E7'}, {0xFF, U'\u00FF'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp1252ToCodePoint(c.byte), c.codePoint) << int(c.byte);
    EXPECT_EQ(codePointToCp1252(c.codePoint), c.byte) << int(c.byte);
  }
  EXPECT_EQ(cp1252ToUtf8("Fran\xE7" "ais"), "Fran\u00E7ais");
}

TEST(Cp1252, RefusesWhatItCannotRepresent) {
  EXPECT_EQ(codePointToCp1252(U'\u0100'), std::nullopt);
  EXPECT_EQ(codePointToCp1252(U'\u0080'), std::nullopt) << "U+0080 is not a byte of the code page";
  EXPECT_EQ(utf8ToCp1252("snow \u2603"), std::nullopt);
  EXPECT_EQ(utf8ToCp1252("\xE7"), std::nullopt) << "Latin-1 bytes are not UTF-8";
  EXPECT_EQ(utf8ToCp1252("\xC0\x80"), std::nullopt) << "overlong encoding";
  EXPECT_EQ(utf8ToCp1252("\xED\xA0\x80"), std::nullopt) << "surrogate";
  EXPECT_EQ(utf8ToCp1252("ab\xE2\x82"), std::nullopt) << "cut sequence";
  EXPECT_EQ(utf8ToCp1252(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace tolvane
