/*
 * Checks the way from a PO file to a string table. ReadPoFile turns the text into a catalog of
 * entries with their line numbers, and ImportPo takes that catalog into one language of a table.
 * Most tests write a small PO text to a folder, run both steps and compare the problems reported
 * or the resulting table. An import is all or nothing: a refused one leaves the table as it was.
 * Strings are matched by the index in msgctxt, not by their msgid.
 */
#include "rsr/PoImport.h"

#include <gtest/gtest.h>

#include "PoTestSupport.h"
#include "TestFolder.h"

#include <string>
#include <vector>

#include "rsr/PoExport.h"
#include "rsr/PoReader.h"

namespace tolvane {
namespace {

using testing::tableOf;

// Lines 1 to 4 of every PO fixture; entries start at line 5.
constexpr std::string_view kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";

// Languages are numbered by position, so language 1 is the one with LangId 2, which the messages
// call Deutsch.
RSRTable sampleTable() { return tableOf({{1, {"Open", "Save", "Close"}}, {2, {"Offnen", "Sichern", "Zu"}}}); }

class PoImportTest : public ::testing::Test {
protected:
  // gtest builds a new fixture object for each test, so no test sees another's files.
  TestFolder folder_;

  // Each call writes to the same in.po, so a text has to be read before the next one is written.
  // The view is copied by its length, which keeps a zero byte inside the text; one refusal depends
  // on that.
  std::filesystem::path poFile(std::string_view text) {
    const auto path = folder_.path() / "in.po";
    testing::writeText(path, std::string(text));
    return path;
  }

  // Reads and imports `text` into language 1 of the sample table and returns every problem
  // reported; the table must come through unchanged.
  std::vector<PoProblem> problemsOf(std::string_view text) {
    auto table = sampleTable();
    // Reading and importing share one try block, so a refusal from either step ends in the same
    // handler.
    try {
      ImportPo(table, 1, ReadPoFile(poFile(text)));
    } catch (const PoRefused& refused) {
      // Compared after the throw, since this is where an import that had stored some strings
      // before stopping would show.
      EXPECT_EQ(table, sampleTable());
      return refused.problems();
    }
    // Reached when nothing was refused. The empty list then fails the caller's comparison as well.
    ADD_FAILURE() << "imported without a problem";
    return {};
  }
};

// A faulty PO text and the complete list of problems it must give, each a line number and a
// message.
struct Refusal {
  const char* name;
  std::string entries;  // after kHeader
  std::vector<PoProblem> problems;
};

std::vector<Refusal> refusals() {
  // Starts with the quote that closes the index, so a case only has to put its own index in front.
  const std::string unknown = "\": language 1 (LangId 2, Deutsch) has 3 strings, numbered from 0";
  const std::string zero = "a zero character, which would end the string there";
  return {
      {"not in Windows-1252", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u0150ffnen\"\n",
       {{7, "msgstr of index 0 cannot be stored: the character U+0150 \"\u0150\" is not in Windows-1252"}}},
      {"a C1 control outside Windows-1252", "msgctxt \"2\"\nmsgid \"Close\"\nmsgstr \"x\\302\\200\"\n",
       {{7, "msgstr of index 2 cannot be stored: the character U+0080 is not in Windows-1252"}}},
      {"not UTF-8", "msgctxt \"1\"\nmsgid \"Save\"\nmsgstr \"ab\\377\"\n",
       {{7, "msgstr of index 1 cannot be stored: it is not valid UTF-8 (byte 2)"}}},
      {"\\0", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\\0b\"\n", {{7, zero}}},
      {"\\000 on a continued line", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\"\n\"a\"\n\"b\\000\"\n", {{9, zero}}},
      {"\\x00 (hex escapes run on while hex digits follow)", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\\x00\"\n", {{7, zero}}},
      {"\\x100 keeps the low byte", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\\x100\"\n", {{7, zero}}},
      {"\\400 keeps the low byte", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\\400\"\n", {{7, zero}}},
      {"a zero byte", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a" + std::string(1, '\0') + "b\"\n", {{7, zero}}},
      {"a zero in msgctxt", "msgctxt \"1\\0\"\nmsgid \"Open\"\nmsgstr \"a\"\n", {{5, zero}}},
      {"index past the end", "msgctxt \"3\"\nmsgid \"x\"\nmsgstr \"y\"\n", {{5, "unknown index \"3" + unknown}}},
      {"index with a leading zero", "msgctxt \"01\"\nmsgid \"x\"\nmsgstr \"y\"\n", {{5, "unknown index \"01" + unknown}}},
      {"index not a number", "msgctxt \"one\"\nmsgid \"x\"\nmsgstr \"y\"\n", {{5, "unknown index \"one" + unknown}}},
      {"negative index", "msgctxt \"-1\"\nmsgid \"x\"\nmsgstr \"y\"\n", {{5, "unknown index \"-1" + unknown}}},
      {"no msgctxt", "msgid \"Open\"\nmsgstr \"y\"\n",
       {{5, "no msgctxt: the entry does not name a string's index"}}},
      {"repeated index", "msgctxt \"1\"\nmsgid \"Save\"\nmsgstr \"a\"\n\nmsgctxt \"1\"\nmsgid \"Keep\"\nmsgstr \"b\"\n",
       {{9, "index 1 again (first at line 5)"}}},
      {"repeated fuzzy index", "msgctxt \"1\"\nmsgid \"Save\"\nmsgstr \"a\"\n\n#, fuzzy\nmsgctxt \"1\"\nmsgid \"K\"\nmsgstr \"\"\n",
       {{10, "index 1 again (first at line 5)"}}},
      {"plural entry", "msgctxt \"0\"\nmsgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\n",
       {{5, "a plural entry (msgid_plural): a string has one form"}}},
      {"syntax: line break in a string", "msgctxt \"0\"\nmsgid \"Open\nmsgstr \"y\"\n",
       {{7, "end-of-line within string"}}},  // gettext names the line after the break
      {"syntax: unknown escape", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\\q\"\n",
       {{7, "invalid control sequence"}}},
      {"syntax: the same msgctxt and msgid twice", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\"\n\nmsgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"b\"\n",
       {{10, "duplicate message definition"}}},
      {"syntax: the control character 0x04", "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\\004\"\n",
       {{7, "context separator <EOT> within string"}}},
      {"another domain", "domain \"other\"\nmsgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\"\n",
       {{5, "a domain directive: the strings of a language are one domain"}}},
  };
}

TEST_F(PoImportTest, EachRefusalNamesItsLineAndNothingIsTaken) {
  for (const auto& refusal : refusals()) {
    SCOPED_TRACE(refusal.name);
    // The whole list is compared, so an extra problem fails the test just as a missing one does.
    EXPECT_EQ(problemsOf(std::string(kHeader) + refusal.entries), refusal.problems);
  }
}

// libgettextpo decodes the file in the charset behind the header's first "charset=",
// wherever it stands; in Shift-JIS the bytes 81 5C are one character, so "\x81\\x00" ends
// the string at a zero that a reading as UTF-8 does not see.
TEST_F(PoImportTest, AHeaderInAnotherCharsetOrCutByAZeroIsRefused) {
  // Behind the a, the file holds the bytes 81 5C 5C 78 30 30. Read byte by byte, that is an
  // escaped backslash followed by the plain text x00. In Shift-JIS, 81 5C is taken as one
  // character and the second 5C starts the escape \x00.
  const std::string entry = "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"a\x81\\\\x00\"\n";
  // The message gives the charset in lower case, however the file spells it.
  const auto charset = [](const char* name) {
    return "the file's charset is " + std::string(name) + ", not UTF-8 (msgconv --to-code=UTF-8 converts it)";
  };
  const struct {
    const char* name;
    std::string header;  // the header entry, from line 2 on
    std::vector<PoProblem> problems;
  } cases[] = {
      {"in Content-Type", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       {{2, charset("iso-8859-1")}}},
      {"behind a blank", "msgid \"\"\nmsgstr \"\"\n\" Content-Type: text/plain; charset=SHIFT_JIS\\n\"\n",
       {{2, charset("shift_jis")}}},
      {"in a field before Content-Type",
       "msgid \"\"\nmsgstr \"X-Note: charset=GBK\\nContent-Type: text/plain; charset=UTF-8\\n\"\n",
       {{2, charset("gbk")}}},
      {"a zero in the header",
       "msgid \"\"\nmsgstr \"X-Note: a\\0\\n\"\n\"Content-Type: text/plain; charset=SHIFT_JIS\\n\"\n",
       {{3, "a zero character in the header, which would end it there"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problemsOf("# comment\n" + c.header + "\n" + entry), c.problems);
  }
}

TEST_F(PoImportTest, AllProblemsOfAFileAreReportedTogetherInLineOrder) {
  const auto text = std::string(kHeader) +
                    "msgctxt \"7\"\nmsgid \"a\"\nmsgstr \"b\"\n\n"           // 5
                    "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u0151\"\n\n"   // 9, msgstr at 11
                    "msgctxt \"0\"\nmsgid \"Other\"\nmsgstr \"c\"\n";        // 13
  auto table = sampleTable();
  try {
    ImportPo(table, 0, ReadPoFile(poFile(text)));
    ADD_FAILURE() << "imported";
  } catch (const PoRefused& refused) {
    const auto name = (folder_.path() / "in.po").string();
    // The message opens with the file and the number of problems, then gives each problem a line
    // of its own in the form file:line: text.
    EXPECT_EQ(std::string(refused.what()),
              name + ": 3 problems, nothing imported\n" +
              name + ":5: unknown index \"7\": language 0 (LangId 1, English) has 3 strings, numbered from 0\n" +
              name + ":11: msgstr of index 0 cannot be stored: the character U+0151 \"\u0151\" is not in Windows-1252\n" +
              name + ":13: index 0 again (first at line 9)");
  }
  EXPECT_EQ(table, sampleTable());
}

// A translator's PO, as a PO editor might leave it: changed, missing, untranslated and
// fuzzy entries, an obsolete entry and previous-msgid comments. Only the changed
// translations reach the table.
TEST_F(PoImportTest, ATranslatedPoChangesExactlyItsTranslatedStrings) {
  const auto table = tableOf({{1, {"Open", "Save", "Close", "Quit", "Help"}},
                              {2, {"Offnen", "Sichern", "Zu", "Ende", "Hilfe"}}});
  const auto text = std::string(kHeader) +
                    "#| msgid \"Opn\"\n"
                    "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u00d6ffnen\"\n\n"
                    "msgctxt \"1\"\nmsgid \"Save\"\nmsgstr \"Sichern\"\n\n"
                    "#, fuzzy\nmsgctxt \"2\"\nmsgid \"Close\"\nmsgstr \"Schlie\u00dfen\"\n\n"
                    "msgctxt \"3\"\nmsgid \"Quit\"\nmsgstr \"\"\n\n"
                    "#~ msgctxt \"4\"\n#~ msgid \"Help\"\n#~ msgstr \"Weg\"\n\n"
                    "msgctxt \"9\"\nmsgid \"Gone\"\nmsgstr \"Weg\"\n";
  auto imported = table;
  // The refused import works on the same table as the next one, so anything it had stored would
  // carry over.
  EXPECT_THROW(ImportPo(imported, 1, ReadPoFile(poFile(text))), PoRefused) << "index 9 does not exist";

  // Drops the last entry, whose index the table does not have, and keeps the text before it
  // unchanged.
  const auto fixed = text.substr(0, text.rfind("msgctxt \"9\""));
  const auto summary = ImportPo(imported, 1, ReadPoFile(poFile(fixed)));
  // String 1 is translated but equals what the table holds, 2 is fuzzy, 3 is untranslated and 4 is
  // there only as an obsolete entry, so string 0 alone changes.
  auto expected = table;
  // The two UTF-8 bytes of the letter in the file become the single Windows-1252 byte D6. The
  // literal is split because the hex escape would otherwise take in the two f's.
  expected.RSRStrings[1][0] = "\xD6" "ffnen";
  EXPECT_EQ(imported, expected);
  EXPECT_EQ(summary, (PoImportSummary{2, 1, 1, 1, 1}));
}

// Keywords may share a line or spread over several; the entries still get their lines,
// so a problem found later names the right one.
TEST_F(PoImportTest, EntriesKeepTheirLinesWhateverTheLayout) {
  // Keywords also stand inside a comment and inside quoted strings, next to escaped quotes, where
  // they must not be taken for the start of anything.
  const std::string text =
      "# msgid \"in a comment\"\n"                                 // 1
      "msgid \"\" msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"  // 2
      "msgctxt\n"                                                  // 3
      "  \"\"\n"                                                   // 4
      "  \"1\"\n"                                                  // 5
      "msgid \"Save \\\"msgid\\\" msgstr\" msgstr \"Sichern\"\n"   // 6
      "#~ msgid \"obsolete\"\n#~ msgstr \"x\"\n"                   // 7, 8
      "#, fuzzy\n"                                                 // 9
      "msgctxt \"2\" msgid \"Close\"\n"                            // 10
      "msgstr\n"                                                   // 11
      "\"Zu\"\n"                                                   // 12
      "msgctxt \"0\"\n"                                            // 13
      "msgid \"msgctxt\"\n"                                        // 14
      "\n"                                                         // 15
      "msgstr \"\u00d6\"\n";                                       // 16
  const auto catalog = ReadPoFile(poFile(text));
  EXPECT_EQ(catalog.headerLine, 2u);
  ASSERT_EQ(catalog.entries.size(), 3u);
  const struct {
    std::string context, id, text;
    bool fuzzy;
    std::size_t line, textLine;
  } expected[] = {{"1", "Save \"msgid\" msgstr", "Sichern", false, 3, 6},
                  {"2", "Close", "Zu", true, 10, 11},
                  {"0", "msgctxt", "\u00d6", false, 13, 16}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& entry = catalog.entries[i];
    EXPECT_EQ(entry.context, expected[i].context);
    EXPECT_EQ(entry.id, expected[i].id);
    EXPECT_EQ(entry.text, expected[i].text);
    EXPECT_EQ(entry.fuzzy, expected[i].fuzzy);
    EXPECT_EQ(entry.line, expected[i].line);
    EXPECT_EQ(entry.textLine, expected[i].textLine);
    // Stays unset because no string of these entries holds a zero character.
    EXPECT_EQ(entry.zeroLine, std::nullopt);
  }

  auto table = sampleTable();
  // With two strings left, index 2 is out of range. Its entry is fuzzy, so its text would not be
  // taken, yet its index is still checked. The other two msgids differ from the source strings
  // "Save" and "Open" and are no problem.
  table.RSRStrings[1].resize(2);
  try {
    ImportPo(table, 1, catalog);
    ADD_FAILURE() << "imported";
  } catch (const PoRefused& refused) {
    EXPECT_EQ(refused.problems(),
              (std::vector<PoProblem>{{10, "unknown index \"2\": language 1 (LangId 2, Deutsch) has 2 "
                                           "strings, numbered from 0"}}));
  }
}

// In Shift_JIS the second byte of a character may be 0x5C, a backslash in ASCII: the library
// reads the character and the quote after it ends the string, while the walk that finds the
// lines takes an escaped quote and misses the entry behind it on that line. Lines it cannot
// give are a refusal, never lines given to the wrong entries.
TEST_F(PoImportTest, EntriesTheLineWalkCannotPlaceAreRefusedAsAWhole) {
  const std::string text =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=SHIFT_JIS\\n\"\n\n"
      "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\x83\x5C\" msgctxt \"1\" msgid \"Save\" msgstr \"x\"\n";
  const auto path = poFile(text);
  try {
    // The error comes from ReadPoFile itself, so there is no catalog and ImportPo is never
    // reached, even though the charset would be a reason to refuse the file too.
    ReadPoFile(path);
    ADD_FAILURE() << "read";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot match the entries of \"" + path.string() + "\" to their lines (2 entries found in the text)");
  }
}

TEST_F(PoImportTest, HeaderFieldsAreFoundByTheirName) {
  PoCatalog catalog;
  EXPECT_EQ(PoHeaderField(catalog, "X-Rsr-LangId"), std::nullopt) << "no header";
  // X-Rsr-LangIds comes first and begins with the wanted name, so comparing only the beginning
  // would give 9. The value 2 has blanks on both sides, which are not part of the result.
  catalog.header = "Project-Id-Version: t.rsr\nX-Rsr-LangIds: 9\nX-Rsr-LangId:  2 \nLanguage: de\n";
  EXPECT_EQ(PoHeaderField(catalog, "X-Rsr-LangId"), "2");
  EXPECT_EQ(PoHeaderField(catalog, "Language"), "de");
  // The reverse case: the header has Language, which is only the beginning of the name asked for.
  EXPECT_EQ(PoHeaderField(catalog, "Language-Team"), std::nullopt);
}

TEST_F(PoImportTest, UnreadableFilesAreErrors) {
  // A path that does not exist, then a folder in place of a file.
  EXPECT_THROW(ReadPoFile(folder_.path() / "missing.po"), Error);
  EXPECT_THROW(ReadPoFile(folder_.path()), Error);
  auto table = sampleTable();
  // The file has a header and no entries, so the error is about the language alone: the table has
  // languages 0 and 1, and 2 is refused even with nothing to import.
  EXPECT_THROW(ImportPo(table, 2, ReadPoFile(poFile(kHeader))), Error);
}

}  // namespace
}  // namespace tolvane
