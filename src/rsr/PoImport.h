#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rsr/PoCatalog.h"
#include "rsr/RsrFormat.h"

namespace tolvane {

struct PoImportSummary {
  std::size_t set = 0;           // translated entries whose msgstr became the string
  std::size_t changed = 0;       // of those, the strings whose text differed before
  std::size_t missing = 0;       // strings without an entry: kept
  std::size_t untranslated = 0;  // entries with msgstr "": kept
  std::size_t fuzzy = 0;         // fuzzy entries: kept

  friend bool operator==(const PoImportSummary&, const PoImportSummary&) = default;
};

// Sets the strings of `language` from the msgstr of each entry of `catalog`, the entry's
// msgctxt naming the string's index. Strings without an entry, and those whose entry is
// untranslated or fuzzy, keep the table's text. Every entry that cannot be taken is a
// problem: a zero character, a plural entry, a missing, unknown or repeated index, a msgstr
// that Windows-1252 cannot hold, and a header whose charset (as libgettextpo finds it) is not
// UTF-8 or that holds a zero character. Throws PoRefused with all of them, leaving the table
// as it was; throws Error when the table has no `language`.
PoImportSummary ImportPo(RSRTable& table, std::size_t language, const PoCatalog& catalog);

// The value of a field of the catalog's header ("X-Rsr-LangId: 2" gives "2"), blanks around it
// left out; nothing when the header has no such field.
std::optional<std::string> PoHeaderField(const PoCatalog& catalog, std::string_view name);

}  // namespace tolvane
