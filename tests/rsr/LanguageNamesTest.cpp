/*
 * Checks LanguageName against a list of LangIds: Windows-1252 bytes for names, possibly empty, and
 * the plain decimal number for ids outside the table, such as 0 and 22.
 */
#include "rsr/LanguageNames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tolvane {
namespace {

TEST(LanguageNamesTest, NamesByLangIdInWindows1252AndNumbersOutsideTheTable) {
  // Some literals are split because a hex escape takes in all hex digits after it, such as the a
  // of "ais".
  const std::pair<std::uint32_t, std::string> cases[] = {
      {1, "English"},
      {3, "Fran\xE7" "ais"},
      {6, "Espa\xF1" "ol"},
      {7, "??"},
      {9, "Portugu\xEA" "s"},
      {10, "T\xFC" "rk\xE7" "e"},
      {15, "Magyar"},
      {16, ""},
      {17, "Cestina"},
      {18, ""},
      {20, ""},
      {21, "Hrvatski"},
      {0, "0"},
      {22, "22"},
      {4294967295u, "4294967295"},
  };
  for (const auto& [langId, name] : cases) EXPECT_EQ(LanguageName(langId), name) << "LangId " << langId;
}

}  // namespace
}  // namespace tolvane
