#pragma once

#include <cstddef>
#include <string>

#include "rsr/RsrFormat.h"

namespace tolvane {

struct PoExportOptions {
  std::size_t language = 0;  // whose strings become msgstr
  std::size_t source = 0;    // whose strings become msgid
  std::string tableName;     // the RSR file's name, for Project-Id-Version
  std::string revisionDate;  // PO-Revision-Date, "YYYY-MM-DD HH:MM+ZZZZ"
};

struct PoExport {
  std::string text;  // the PO file, UTF-8
  std::size_t entries = 0;
  std::size_t markedFuzzy = 0;  // see ExportPo
};

// A gettext PO file of one language: a header entry, then one entry per string of the
// language with msgctxt its index, msgid the source language's string and msgstr the
// language's own. An empty source string (or one the source language does not have) gets
// the msgid "(empty)", since msgid "" is the header's. An entry whose msgstr and msgid
// differ in a line break at the start or the end is marked fuzzy, as msgfmt -c refuses such
// a pair in a translated entry; import keeps the table's text for fuzzy entries, which is
// the msgstr written. Throws Error when either language is not in the table.
PoExport ExportPo(const RSRTable& table, const PoExportOptions& options);

}  // namespace tolvane
