/*
 * Looks up a language's display name, falling back to the number itself.
 */
#include "rsr/LanguageNames.h"

namespace tolvane {

std::string LanguageName(std::uint32_t langId) {
  if (langId >= 1 && langId <= LanguageNames.size()) return std::string(LanguageNames[langId - 1]);
  return std::to_string(langId);
}

}  // namespace tolvane
