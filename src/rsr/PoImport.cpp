#include "rsr/PoImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "rsr/PoText.h"
#include "rsr/RsrLanguages.h"

namespace tolvane {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The charset libgettextpo decodes the file in: the value behind the header's first
// "charset=" (matched case-sensitively, wherever it stands, as the library looks for it), up
// to a blank, tab or line break; lower case, empty when there is none.
std::string libraryCharset(std::string_view header) {
  constexpr std::string_view kKey = "charset=";
  const auto at = header.find(kKey);
  if (at == std::string_view::npos) return {};
  const auto value = header.substr(at + kKey.size());
  return lowerCase(value.substr(0, value.find_first_of(" \t\n")));
}

// Texts are taken as UTF-8. A file without a charset, or with the template's "CHARSET",
// is read by the library without conversion, so its text is taken as UTF-8 too and then
// shows whether it is.
std::optional<PoProblem> headerProblem(const PoCatalog& catalog) {
  if (!catalog.header) return std::nullopt;
  // The library cuts the header at a zero character: what follows it is not read.
  if (catalog.headerZeroLine)
    return PoProblem{*catalog.headerZeroLine, "a zero character in the header, which would end it there"};
  const auto charset = libraryCharset(*catalog.header);
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "charset" ||
      charset == "ascii" || charset == "us-ascii")
    return std::nullopt;
  return PoProblem{catalog.headerLine, "the file's charset is " + charset +
                                          ", not UTF-8 (msgconv --to-code=UTF-8 converts it)"};
}

// A string's index as export writes it: decimal, without leading zeros.
std::optional<std::size_t> indexOf(std::string_view context) {
  if (context.empty() || context.size() > 9 || (context.size() > 1 && context[0] == '0'))
    return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(context.data(), context.data() + context.size(), index);
  if (error != std::errc() || end != context.data() + context.size()) return std::nullopt;
  return index;
}

class Import {
public:
  Import(const RSRTable& table, std::size_t language, const std::vector<std::string>& strings)
      : table_(table), language_(language), strings_(strings) {}

  void take(const PoEntry& entry) {
    const auto index = checkedIndex(entry);
    if (!index) return;
    if (entry.fuzzy) {
      ++summary_.fuzzy;
    } else if (entry.text.empty()) {
      ++summary_.untranslated;
    } else if (auto text = tableTextOf(entry.text); !text.refusal.empty()) {
      problems_.push_back({entry.textLine, "msgstr of index " + std::to_string(*index) +
                                               " cannot be stored: " + text.refusal});
    } else {
      texts_[*index] = std::move(text.bytes);
    }
  }

  const std::vector<PoProblem>& problems() const { return problems_; }

  PoImportSummary apply(std::vector<std::string>& strings) {
    summary_.missing = strings.size() - firstLines_.size();
    for (auto& [index, text] : texts_) {
      ++summary_.set;
      if (strings[index] != text) ++summary_.changed;
      strings[index] = std::move(text);
    }
    return summary_;
  }

private:
  // The index the entry names when it names one that no earlier entry took.
  std::optional<std::size_t> checkedIndex(const PoEntry& entry) {
    if (entry.zeroLine) {
      problems_.push_back({*entry.zeroLine, "a zero character, which would end the string there"});
      return std::nullopt;
    }
    if (entry.plural) {
      problems_.push_back({entry.line, "a plural entry (msgid_plural): a string has one form"});
      return std::nullopt;
    }
    if (!entry.context) {
      problems_.push_back({entry.line, "no msgctxt: the entry does not name a string's index"});
      return std::nullopt;
    }
    const auto index = indexOf(*entry.context);
    if (!index || *index >= strings_.size()) {
      problems_.push_back({entry.line, "unknown index \"" + *entry.context + "\": " +
                                           LanguageLabel(table_, language_) + " has " +
                                           std::to_string(strings_.size()) +
                                           " strings, numbered from 0"});
      return std::nullopt;
    }
    const auto [first, isNew] = firstLines_.emplace(*index, entry.line);
    if (!isNew) {
      problems_.push_back({entry.line, "index " + *entry.context + " again (first at line " +
                                           std::to_string(first->second) + ")"});
      return std::nullopt;
    }
    return index;
  }

  const RSRTable& table_;
  std::size_t language_;
  const std::vector<std::string>& strings_;
  std::map<std::size_t, std::size_t> firstLines_;  // index -> line of its entry
  std::map<std::size_t, std::string> texts_;       // index -> new text
  std::vector<PoProblem> problems_;
  PoImportSummary summary_;
};

}  // namespace

std::optional<std::string> PoHeaderField(const PoCatalog& catalog, std::string_view name) {
  if (!catalog.header) return std::nullopt;
  std::string_view rest = *catalog.header;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != name) continue;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    return std::string(value);
  }
  return std::nullopt;
}

PoImportSummary ImportPo(RSRTable& table, std::size_t language, const PoCatalog& catalog) {
  auto& strings = LanguageStrings(table, language);
  // With another charset, or a header cut short, no text reads as it was meant: that is the
  // one problem to report.
  if (auto problem = headerProblem(catalog)) throw PoRefused(catalog.name, {std::move(*problem)});
  Import import(table, language, strings);
  for (const auto& entry : catalog.entries) import.take(entry);
  if (!import.problems().empty()) throw PoRefused(catalog.name, import.problems());
  return import.apply(strings);
}

}  // namespace tolvane
