/*
 * Runs string tables through PO export, ReadPoFile and ImportPo and checks that nothing is lost on
 * the way. Each test walks the tables of tables() language by language, writes a PO file into the
 * fixture's folder through exported(), and imports it into a copy of the table. One test imports
 * into an unchanged copy and compares the written bytes; the other first overwrites the language,
 * so that the text can come only from the PO.
 */
#include <gtest/gtest.h>

#include "PoTestSupport.h"
#include "TestFolder.h"

#include <string>
#include <vector>

#include "rsr/PoExport.h"
#include "rsr/PoImport.h"
#include "rsr/PoReader.h"

namespace tolvane {
namespace {

using testing::Language;
using testing::tableOf;

// Every byte a table string can hold (all but zero), from first to last or last to first.
std::string everyByte(bool reversed) {
  std::string bytes;
  // Counting down uses 256 - b, which runs from 255 to 1, so neither direction yields the zero
  // byte that ends a string in the file.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(reversed ? 256 - b : b);
  return bytes;
}

// Repeats the pattern until the size is reached, then cuts. "abc " for 2047 is added 512 times,
// giving 2048 characters, and loses its last space. The pattern must not be empty, or the loop
// would never end.
std::string longString(std::size_t size, std::string_view pattern) {
  std::string text;
  while (text.size() < size) text += pattern;
  text.resize(size);
  return text;
}

struct NamedTable {
  const char* name;
  RSRTable table;
};

// The languages of the last table differ in length (five strings against two, for instance), so
// some exports have a source without a string at the same index.
std::vector<NamedTable> tables() {
  return {
      {"every byte",
       tableOf({{1, {everyByte(false), everyByte(true), "\n", "\r\n", "\x04", "\x04\x04x\x04",
                     "\"\\", "\t\x7F\x81\x8D\x8F\x90\x9D", "\\n\\0\\x00\\400"}},
                {99, {everyByte(true), "\n\n", "x\n", "\x04\n", "\xE9", "\x80\x9F\xFF", "\x01",
                      "\"", "\\"}}})},
      {"empty strings",
       tableOf({{1, {"", "", "a", ""}}, {2, {"", "x", "", ""}}, {3, {"", "", "", ""}}})},
      {"2047 characters",
       tableOf({{1, {longString(2047, "abc "), longString(2047, "\xE9\x80\x04\x01\"\\")}},
                {6, {longString(2047, "line\n"), longString(2047, "\nx")}}})},
      {"several languages",
       tableOf({{1, {"Open", "Save", "a\n"}},
                {3, {"Ouvrir", "Enregistrer", "b", "\nextra", "only here"}},
                {7, {"?", "", "\nc\n", "d\n"}},
                {16, {"", "x"}},
                {21, {"Otvori", "Spremi", "e\n"}},
                {4000000000u, {"\xC4", "\xD6", "\xDC"}}})},
  };
}

class PoRoundTripTest : public ::testing::Test {
protected:
  TestFolder folder_;

  // The name holds both positions but not the table, so the next table of a test uses the same
  // paths again; read a file before moving on.
  std::filesystem::path exported(const RSRTable& table, std::size_t language, std::size_t source) {
    const auto path = folder_.path() / ("l" + std::to_string(language) + "s" + std::to_string(source) + ".po");
    testing::writeText(path, ExportPo(table, {language, source, "table.rsr", "2024-05-06 07:08+0000"}).text);
    return path;
  }
};

// Exported with any source and imported unchanged, a PO file leaves the table's file as
// it was; msgfmt -c takes every file written.
TEST_F(PoRoundTripTest, ExportThenImportLeavesTheFileByteForByte) {
  for (const auto& [name, table] : tables()) {
    const auto file = WriteRSR(table);
    for (std::size_t language = 0; language < table.RSRStrings.size(); ++language) {
      for (std::size_t source = 0; source < table.RSRStrings.size(); ++source) {
        SCOPED_TRACE(std::string(name) + ", language " + std::to_string(language) + ", source " +
                     std::to_string(source));
        const auto po = exported(table, language, source);
        const auto check = testing::msgfmtCheck(po);
        // A msgfmt that could not be started leaves the status at -1 and fails here too.
        EXPECT_EQ(check.status, 0) << check.output;

        auto imported = table;
        const auto summary = ImportPo(imported, language, ReadPoFile(po));
        EXPECT_EQ(WriteRSR(imported), file);
        EXPECT_EQ(summary.changed, 0u);
        EXPECT_EQ(summary.missing, 0u);
        // Each string must be counted exactly once as set, untranslated or fuzzy.
        EXPECT_EQ(summary.set + summary.untranslated + summary.fuzzy,
                  table.RSRStrings[language].size());
      }
    }
  }
}

// The text comes from the PO, not from the table it is imported into: a language whose
// strings were all overwritten gets every non-empty one back (an empty one is untranslated
// and keeps what the table holds).
TEST_F(PoRoundTripTest, ThePoCarriesEveryString) {
  for (const auto& [name, table] : tables()) {
    for (std::size_t language = 0; language < table.RSRStrings.size(); ++language) {
      SCOPED_TRACE(std::string(name) + ", language " + std::to_string(language));
      const auto& original = table.RSRStrings[language];
      auto overwritten = table;
      // No string in tables() is "#", so each one that is set also counts as changed.
      for (auto& s : overwritten.RSRStrings[language]) s = "#";

      const auto summary = ImportPo(overwritten, language, ReadPoFile(exported(table, language, language)));
      std::size_t empty = 0;
      for (std::size_t j = 0; j < original.size(); ++j) {
        EXPECT_EQ(overwritten.RSRStrings[language][j], original[j].empty() ? "#" : original[j]) << j;
        empty += original[j].empty();
      }
      // For the strings "", "", "a", "" this expects {1, 1, 0, 3, 0}.
      EXPECT_EQ(summary, (PoImportSummary{original.size() - empty, original.size() - empty, 0, empty, 0}));
      for (std::size_t other = 0; other < table.RSRStrings.size(); ++other) {
        if (other == language) continue;
        EXPECT_EQ(overwritten.RSRStrings[other], table.RSRStrings[other]);
      }
    }
  }
}

}  // namespace
}  // namespace tolvane
