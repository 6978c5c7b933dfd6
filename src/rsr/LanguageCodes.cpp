/*
 * Maps a LangId to a two-letter language code by its position in a table that has the same length
 * as LanguageNames.
 */
#include "rsr/LanguageCodes.h"

#include <array>

#include "rsr/LanguageNames.h"

namespace tolvane {
namespace {

// Parallel to LanguageNames.
constexpr std::array<std::string_view, LanguageNames.size()> kCodes = {
    "en", "de", "fr", "it", "nl", "es", "",   "sv", "pt", "tr", "no",
    "pl", "fi", "da", "hu", "",   "cs", "",   "sk", "",   "hr"};

}  // namespace

std::string_view LanguageCode(std::uint32_t langId) {
  // LangIds count from 1; testing for 0 first keeps langId - 1 from wrapping.
  if (langId >= 1 && langId <= kCodes.size()) return kCodes[langId - 1];
  return {};
}

}  // namespace tolvane
