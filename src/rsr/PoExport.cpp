/*
 * Writes one language of a table as PO text, appended piece by piece to a single string. ExportPo
 * looks up both languages, cleans the table's name, writes the comment and the header entry, then
 * hands the strings to appendEntry in index order. appendEntry converts source and text with
 * poTextOf, decides on the fuzzy mark from the converted pair and leaves the quoting to
 * appendPoString, counting in the same PoExport that holds the text.
 */
#include "rsr/PoExport.h"

#include <string_view>

#include "base/Cp1252.h"
#include "rsr/LanguageCodes.h"
#include "rsr/PoText.h"
#include "rsr/RsrLanguages.h"

namespace tolvane {
namespace {

constexpr std::string_view kEmptySourceId = "(empty)";

// A file name as one line of UTF-8: bytes that are no character, and control characters,
// become '?', so that the name cannot break the header into further fields.
std::string printableName(std::string_view name) {
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto at = pos;
    const auto cp = nextUtf8CodePoint(name, pos);
    // A line break in the name would also end the "#" comment that headerComment writes; 0x80 to
    // 0x9F are control characters too.
    const bool control = cp && (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0));
    out += cp && !control ? name.substr(at, pos - at) : std::string_view("?");
  }
  return out;
}

std::string headerComment(const RSRTable& table, const PoExportOptions& options,
                          const std::string& tableName) {
  return "# Strings of " + LanguageLabel(table, options.language) + " of " + tableName +
         "; msgid is " + LanguageLabel(table, options.source) +
         ".\n# msgctxt is the string's index. The character U+2404 (\u2404) stands for the "
         "control character 0x04.\n";
}

std::string headerFields(const RSRTable& table, const PoExportOptions& options,
                         const std::string& tableName) {
  const auto langId = table.Header.Langs[options.language].LangId;
  return "Project-Id-Version: " + tableName + "\nPO-Revision-Date: " + options.revisionDate +
         "\nLast-Translator: \nLanguage-Team: \nLanguage: " + std::string(LanguageCode(langId)) +
         "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
         "Content-Transfer-Encoding: 8bit\nX-Rsr-LangId: " +
         std::to_string(langId) + "\n";
}

bool startsWithBreak(std::string_view text) { return !text.empty() && text.front() == '\n'; }
bool endsWithBreak(std::string_view text) { return !text.empty() && text.back() == '\n'; }

// msgfmt -c wants a translated msgid and msgstr to agree in a line break at either end.
bool breaksDisagree(std::string_view id, std::string_view text) {
  // An empty text passes, being untranslated: the id "Open\n" disagrees with "Open" but not with
  // "".
  return !text.empty() &&
         (startsWithBreak(id) != startsWithBreak(text) || endsWithBreak(id) != endsWithBreak(text));
}

void appendEntry(std::string& out, std::size_t index, const std::string* source,
                 const std::string& text, PoExport& result) {
  const bool emptySource = !source || source->empty();
  const auto id = emptySource ? std::string(kEmptySourceId) : poTextOf(*source);
  const auto str = poTextOf(text);
  out += '\n';
  if (emptySource)
    out += source ? "#. The source string is empty.\n" : "#. The source language has no such string.\n";
  // The id compared is the one written, so a text "\nA" with an empty source is set against
  // "(empty)" and marked fuzzy.
  if (breaksDisagree(id, str)) {
    out += "#. Fuzzy: the text and its source differ in a line break at the start or end.\n"
           "#, fuzzy\n";
    ++result.markedFuzzy;
  }
  // gettext tells entries apart by msgctxt and msgid together, so the index keeps equal source
  // strings, and repeated "(empty)" ids, from being duplicates.
  appendPoString(out, "msgctxt", std::to_string(index));
  appendPoString(out, "msgid", id);
  appendPoString(out, "msgstr", str);
  ++result.entries;
}

}  // namespace

PoExport ExportPo(const RSRTable& table, const PoExportOptions& options) {
  // Must stay ahead of headerFields, which indexes Langs with options.language unchecked.
  const auto& strings = LanguageStrings(table, options.language);
  const auto& sources = LanguageStrings(table, options.source);
  const auto tableName = printableName(options.tableName);
  PoExport result;
  auto& out = result.text;
  out += headerComment(table, options, tableName);
  appendPoString(out, "msgid", "");
  appendPoString(out, "msgstr", headerFields(table, options, tableName));
  // With 5 strings and 3 sources, indexes 3 and 4 get a null source.
  for (std::size_t j = 0; j < strings.size(); ++j)
    appendEntry(out, j, j < sources.size() ? &sources[j] : nullptr, strings[j], result);
  return result;
}

}  // namespace tolvane
