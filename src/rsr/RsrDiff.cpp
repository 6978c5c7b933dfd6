/*
 * Compares two string tables by position and collects only what differs, so equal tables give an
 * empty result. DiffRSR takes the header fields first, then pairs language i of one table with
 * language i of the other, and reports those beyond the shorter table as wholly removed or added.
 * Nothing is realigned: after an insertion in the middle, later items are compared with their
 * shifted neighbours.
 */
#include "rsr/RsrDiff.h"

#include <algorithm>

namespace tolvane {
namespace {

void compareField(std::vector<FieldChange>& changes, const char* field, std::uint32_t a,
                  std::uint32_t b) {
  if (a != b) changes.push_back({field, a, b});
}

std::vector<StringChange> compareStrings(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  std::vector<StringChange> changes;
  const auto common = std::min(a.size(), b.size());
  // With a as {"x", "y", "z"} and b as {"x", "q"}, common is 2: index 1 is Changed, index 2 is
  // Removed, and the loop over b's tail does not run.
  for (std::size_t j = 0; j < common; ++j)
    if (a[j] != b[j]) changes.push_back({j, Change::Changed, a[j], b[j]});
  for (std::size_t j = common; j < a.size(); ++j)
    changes.push_back({j, Change::Removed, a[j], std::nullopt});
  for (std::size_t j = common; j < b.size(); ++j)
    changes.push_back({j, Change::Added, std::nullopt, b[j]});
  return changes;
}

LanguageChange compareLanguage(const RSRTable& a, const RSRTable& b, std::size_t i) {
  const auto& entryA = a.Header.Langs[i];
  const auto& entryB = b.Header.Langs[i];
  LanguageChange language{i, Change::Changed, entryA.LangId, a.RSRStrings[i].size(), {}, {}};
  compareField(language.fields, "LangId", entryA.LangId, entryB.LangId);
  compareField(language.fields, "Opaque1", entryA.Opaque1, entryB.Opaque1);
  compareField(language.fields, "Opaque2", entryA.Opaque2, entryB.Opaque2);
  language.strings = compareStrings(a.RSRStrings[i], b.RSRStrings[i]);
  return language;
}

LanguageChange wholeLanguage(const RSRTable& table, std::size_t i, Change change) {
  return {i, change, table.Header.Langs[i].LangId, table.RSRStrings[i].size(), {}, {}};
}

}  // namespace

RsrDiff DiffRSR(const RSRTable& a, const RSRTable& b) {
  RsrDiff diff;
  compareField(diff.header, "Version", a.Header.Version, b.Header.Version);
  compareField(diff.header, "Opaque", a.Header.Opaque, b.Header.Opaque);
  // The string lists set the counts, yet Header.Langs is indexed by the same i, so both must have
  // the same length within a table.
  const auto countA = a.RSRStrings.size();
  const auto countB = b.RSRStrings.size();
  const auto common = std::min(countA, countB);
  for (std::size_t i = 0; i < common; ++i) {
    auto language = compareLanguage(a, b, i);
    // compareLanguage marks its result Changed even when it found nothing, so such a pair is
    // dropped here; keeping it would make equal() false.
    if (!language.fields.empty() || !language.strings.empty()) diff.languages.push_back(std::move(language));
  }
  for (std::size_t i = common; i < countA; ++i) diff.languages.push_back(wholeLanguage(a, i, Change::Removed));
  for (std::size_t i = common; i < countB; ++i) diff.languages.push_back(wholeLanguage(b, i, Change::Added));
  return diff;
}

}  // namespace tolvane
