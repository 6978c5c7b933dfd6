#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rsr/RsrFormat.h"

// The languages of an RSR table by position: lookup and addition.
namespace tolvane {

// A language is addressed by an 8-bit position on the handset.
inline constexpr std::size_t kMaxRsrLanguages = 256;

// The strings of the language at `language`; throws Error when the table has no such
// position.
const std::vector<std::string>& LanguageStrings(const RSRTable& table, std::size_t language);
std::vector<std::string>& LanguageStrings(RSRTable& table, std::size_t language);

// "language 1 (LangId 3, Français)", in UTF-8, for messages.
std::string LanguageLabel(const RSRTable& table, std::size_t language);

// Appends a language with `langId` after the last one. Its strings and its entry's opaque
// fields are copies of those of `copyFrom`, so that it works on the handset as that
// language does until it is translated. Returns its position. Throws Error when the table
// already holds kMaxRsrLanguages languages or has no language `copyFrom`.
std::size_t AddLanguage(RSRTable& table, std::uint32_t langId, std::size_t copyFrom);

}  // namespace tolvane
