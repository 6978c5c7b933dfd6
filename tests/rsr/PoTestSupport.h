/*
 * Builds tables from plain lists of strings, writes PO text to disk and runs msgfmt on the result,
 * for tests that need a table or a PO check.
 */
#pragma once

#include <cstdio>
#include <ostream>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "rsr/PoCatalog.h"
#include "rsr/RsrFormat.h"

namespace tolvane {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PoProblem.
inline void PrintTo(const PoProblem& problem, std::ostream* out) {
  *out << "{line " << problem.line << ": " << problem.text << "}";
}
}  // namespace tolvane

// Tables and PO files for the translation tests, built in code.
namespace tolvane::testing {

struct Language {
  std::uint32_t langId;
  std::vector<std::string> strings;
};

// The opaque fields follow from the position: language 1 gets 11 and 21. DataOffset stays 0.
inline RSRTable tableOf(std::vector<Language> languages) {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.Opaque = 0x5A5A;
  for (auto& language : languages) {
    const auto n = static_cast<std::uint32_t>(table.Header.Langs.size());
    table.Header.Langs.push_back({n + 10, n + 20, 0, language.langId});
    table.RSRStrings.push_back(std::move(language.strings));
  }
  table.Header.LangCount = static_cast<std::uint32_t>(table.Header.Langs.size());
  return table;
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  writeWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

struct Checked {
  int status = -1;
  std::string output;
};

// `msgfmt -c --check-format` on a PO file: its exit status and all it printed.
inline Checked msgfmtCheck(const std::filesystem::path& po) {
  // popen passes on standard output only, so 2>&1 is needed to catch the error messages.
  const std::string command =
      "msgfmt -c --check-format -o /dev/null '" + po.string() + "' 2>&1";
  Checked checked;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return checked;
  char chunk[512];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    checked.output.append(chunk, got);
  // pclose gives a wait status, not the bare exit code; only a comparison with 0 is meaningful.
  checked.status = ::pclose(pipe);
  return checked;
}

}  // namespace tolvane::testing
