/*
 * Looks up a language of a table by its position and adds one as a copy of another.
 * LanguageStrings checks the position against the string lists, and AddLanguage keeps Langs,
 * RSRStrings and LangCount in step, since WriteRSR refuses a table in which they differ.
 */
#include "rsr/RsrLanguages.h"

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "rsr/LanguageNames.h"

namespace tolvane {
namespace {

void checkPosition(const RSRTable& table, std::size_t language) {
  if (language >= table.RSRStrings.size())
    throw Error("There is no language " + std::to_string(language) + ": the table has " +
                std::to_string(table.RSRStrings.size()) + " languages, numbered from 0");
}

}  // namespace

const std::vector<std::string>& LanguageStrings(const RSRTable& table, std::size_t language) {
  checkPosition(table, language);
  return table.RSRStrings[language];
}

std::vector<std::string>& LanguageStrings(RSRTable& table, std::size_t language) {
  checkPosition(table, language);
  return table.RSRStrings[language];
}

std::string LanguageLabel(const RSRTable& table, std::size_t language) {
  // A bad position makes at throw std::out_of_range, not the Error that checkPosition gives.
  const auto langId = table.Header.Langs.at(language).LangId;
  return "language " + std::to_string(language) + " (LangId " + std::to_string(langId) + ", " +
         cp1252ToUtf8(LanguageName(langId)) + ")";
}

std::size_t AddLanguage(RSRTable& table, std::uint32_t langId, std::size_t copyFrom) {
  if (table.Header.Langs.size() >= kMaxRsrLanguages)
    throw Error("The table already holds " + std::to_string(table.Header.Langs.size()) +
                " languages, the most a handset can address (" + std::to_string(kMaxRsrLanguages) +
                ")");
  // This and entry are copies, not references, because push_back below may move the elements of
  // both vectors. A missing copyFrom throws here, before the table has changed.
  auto strings = LanguageStrings(table, copyFrom);
  auto entry = table.Header.Langs.at(copyFrom);
  entry.LangId = langId;
  entry.DataOffset = 0;  // WriteRSR places the block
  table.Header.Langs.push_back(entry);
  table.RSRStrings.push_back(std::move(strings));
  table.Header.LangCount = static_cast<std::uint32_t>(table.Header.Langs.size());
  return table.Header.Langs.size() - 1;
}

}  // namespace tolvane
