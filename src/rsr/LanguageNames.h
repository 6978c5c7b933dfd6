#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// Display names of the languages, in Windows-1252; row 1 (index 0) is LangId 1.
// LangId 7 has no real name and 16, 18 and 20 none at all.
inline constexpr std::array<std::string_view, 21> LanguageNames = {
    "English",    "Deutsch", "Fran\xE7" "ais", "Italiano", "Nederlands",
    "Espa\xF1" "ol", "??",   "Svenska",        "Portugu\xEA" "s", "T\xFC" "rk\xE7" "e",
    "Norsk",      "Polski",  "Suomi",          "Dansk",    "Magyar",
    "",           "Cestina", "",               "Slovencina", "",
    "Hrvatski"};

// The row of LanguageNames for LangId 1 to 21; any other LangId as its decimal number,
// so that languages outside the table can still be told apart.
std::string LanguageName(std::uint32_t langId);

}  // namespace tolvane
