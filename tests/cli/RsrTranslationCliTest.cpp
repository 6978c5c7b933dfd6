/*
 * Takes string tables through translation: export of a language to a PO file, import back, adding
 * a language and comparing two tables. Each test starts from a table of two languages written by
 * SetUp, and original_ keeps its bytes so that a test can show the file was left alone. Languages
 * and strings are addressed by position from 0, while a LangId is a value stored in the table.
 * Reports go to standard output, notes and errors to standard error.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "cli/CliRun.h"
#include "rsr/PoTestSupport.h"
#include "rsr/RsrFormat.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::runCli;

// Both languages have three strings, so each text has a source at the same index. String 1 ends
// with a line break in the first language but not in the second, which is what makes its exported
// entry fuzzy. String 2 is empty and so counts as untranslated.
RSRTable sampleTable() {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 2;
  table.Header.Langs = {{0, 0, 0, 1}, {5, 6, 0, 3}};
  table.RSRStrings = {{"Open", "Save \"all\"\n", ""}, {"Ouvrir", "Enregistrer \xE0 \x80", ""}};
  return table;
}

// The result of ReadRSR is used without a check, so the file must be a valid table.
std::vector<std::vector<std::string>> readRsrStrings(const std::string& file) {
  return ReadRSR(readWholeFile(file))->RSRStrings;
}

// The PO text without its PO-Revision-Date line, which holds the time of the export.
std::string withoutDate(std::string po) {
  // Cuts from the opening quote to the end of that line, newline included. The \n written inside
  // the quotes is a backslash and a letter, so the first real newline found is the end of the
  // line. Text without such a line comes back unchanged.
  const auto at = po.find("\"PO-Revision-Date: ");
  return at == std::string::npos ? po : po.erase(at, po.find('\n', at) + 1 - at);
}

// table_ may be rewritten by a test; original_ is the copy it is compared with afterwards.
class RsrTranslationCliTest : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path table_;
  std::vector<std::uint8_t> original_;

  void SetUp() override {
    table_ = folder_.path() / "table.rsr";
    original_ = WriteRSR(sampleTable());
    writeWholeFile(table_, original_);
  }
  std::string path(const char* name) const { return (folder_.path() / name).string(); }
};

TEST_F(RsrTranslationCliTest, ExportedPoImportsBackToTheSameFile) {
  const auto exported = runCli({"rsr", "export-po", table_.string(), "1", "-o", path("fr.po")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "");
  // Without -o the PO goes to standard output and has to equal the file, apart from the date. The
  // note about the fuzzy entry goes to standard error and so does not mix with the PO text.
  const auto printed = runCli({"rsr", "export-po", table_.string(), "1"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(withoutDate(printed.out), withoutDate(testing::fileText(path("fr.po"))));
  // msgctxt holds the string's index, msgid the text of language 0, which serves as the source
  // when --source is not given, and msgstr the text of the exported language.
  EXPECT_NE(printed.out.find("msgctxt \"1\"\nmsgid \"Save \\\"all\\\"\\n\"\nmsgstr \"Enregistrer \u00e0 \u20ac\"\n"),
            std::string::npos)
      << printed.out;
  EXPECT_EQ(printed.err,
            "1 entry marked fuzzy: text and source differ in a line break at the start or end, "
            "which msgfmt -c refuses in a translated entry\n");

  const auto imported = runCli({"rsr", "import-po", table_.string(), "1", path("fr.po")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The three strings split into one taken from the PO, one untranslated and one fuzzy. Fuzzy and
  // untranslated entries do not overwrite the table's text, and the one that is taken equals what
  // is stored.
  EXPECT_EQ(imported.out,
            "language 1 (LangId 3, Fran\u00e7ais): 1 strings set from the PO, 0 of them changed; "
            "kept the table's text for 0 missing, 1 untranslated, 1 fuzzy\n"
            "nothing to change: " + table_.string() + " not written\n");
  EXPECT_EQ(readWholeFile(table_), original_);
}

// Bytes behind the zero that ends the last string are no part of any string: a rewrite
// would drop them, so an import that changes nothing must not rewrite.
TEST_F(RsrTranslationCliTest, AnImportThatChangesNothingLeavesTheFileAsItWas) {
  auto withTrailingBytes = original_;
  for (const char c : std::string("tail")) withTrailingBytes.push_back(static_cast<std::uint8_t>(c));
  writeWholeFile(table_, withTrailingBytes);
  ASSERT_EQ(runCli({"rsr", "export-po", table_.string(), "0", "-o", path("en.po")}).status, 0);

  // Once in place and once with -o. The message names the file that would have been written, and
  // with -o that file must not come into being either.
  for (const std::vector<std::string>& output : {std::vector<std::string>{}, {"-o", path("out.rsr")}}) {
    auto args = std::vector<std::string>{"rsr", "import-po", table_.string(), "0", path("en.po")};
    args.insert(args.end(), output.begin(), output.end());
    const auto imported = runCli(args);
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto target = output.empty() ? table_.string() : output.back();
    EXPECT_NE(imported.out.find("0 of them changed"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("nothing to change: " + target + " not written\n"), std::string::npos)
        << imported.out;
    EXPECT_EQ(readWholeFile(table_), withTrailingBytes);
    EXPECT_FALSE(fs::exists(path("out.rsr")));
  }
}

TEST_F(RsrTranslationCliTest, ImportWritesTheTranslationOrNamesTheLinesAndWritesNothing) {
  // The PO covers index 0 alone, so the other two strings are reported missing and keep their
  // text. Its header names no LangId, which does not stand in the way of the import.
  testing::writeText(path("de.po"),
                     "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                     "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u00d6ffnen\"\n");
  const auto good = runCli({"rsr", "import-po", table_.string(), "1", path("de.po"), "-o", path("out.rsr")});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out,
            "language 1 (LangId 3, Fran\u00e7ais): 1 strings set from the PO, 1 of them changed; "
            "kept the table's text for 2 missing, 0 untranslated, 0 fuzzy\n");
  auto expected = sampleTable();
  // The literal is in two parts because a hex escape takes in as many hex digits as follow it:
  // written in one piece, the two letters f would become part of the number.
  expected.RSRStrings[1][0] = "\xD6" "ffnen";
  EXPECT_EQ(readWholeFile(path("out.rsr")), WriteRSR(expected));
  EXPECT_EQ(readWholeFile(table_), original_) << "-o leaves the table as it was";

  testing::writeText(path("bad.po"),
                     "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                     "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u0150\"\n\n"
                     "msgctxt \"3\"\nmsgid \"x\"\nmsgstr \"y\"\n");
  const auto bad = runCli({"rsr", "import-po", table_.string(), "1", path("bad.po")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  const auto po = path("bad.po");
  EXPECT_EQ(bad.err, "tolvane-cli: " + po + ": 2 problems, nothing imported\n" + po +
                         ":6: msgstr of index 0 cannot be stored: the character U+0150 \"\u0150\" is "
                         "not in Windows-1252\n" +
                         po + ":8: unknown index \"3\": language 1 (LangId 3, Fran\u00e7ais) has 3 "
                              "strings, numbered from 0\n");
  EXPECT_EQ(readWholeFile(table_), original_);
}

// A PO exported for one language names its LangId; imported into another language it would
// put one language's texts in another's place, unless the user says so.
TEST_F(RsrTranslationCliTest, APoOfAnotherLanguageIsImportedOnlyWhenAskedFor) {
  ASSERT_EQ(runCli({"rsr", "export-po", table_.string(), "0", "-o", path("en.po")}).status, 0);
  const auto refused = runCli({"rsr", "import-po", table_.string(), "1", path("en.po"), "-o", path("out.rsr")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tolvane-cli: " + path("en.po") +
                             ": its X-Rsr-LangId is 1, not the LangId of language 1 (LangId 3, Fran\u00e7ais) of " +
                             table_.string() + ": nothing imported (--any-lang imports it anyway)\n");
  EXPECT_FALSE(fs::exists(path("out.rsr")));

  // With --any-lang the same command goes through, and the English text takes the place of the
  // French one at the same index.
  const auto anyway =
      runCli({"rsr", "import-po", table_.string(), "1", path("en.po"), "-o", path("out.rsr"), "--any-lang"});
  ASSERT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_EQ(readRsrStrings(path("out.rsr"))[1][0], "Open");
  EXPECT_EQ(readWholeFile(table_), original_);
}

// The number after the table is the LangId of the new language, the one after --copy-from a
// position. The new language goes to the end, which here happens to be position 2 as well.
TEST_F(RsrTranslationCliTest, AddLangAppendsACopyThatLangsLists) {
  const auto added = runCli({"rsr", "add-lang", table_.string(), "2", "--copy-from", "1"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out,
            "added language 2 (LangId 2, Deutsch) with 3 strings copied from language 1 (LangId 3, "
            "Fran\u00e7ais)\n");
  const auto langs = runCli({"rsr", "langs", table_.string()});
  EXPECT_EQ(langs.out, "0\t1\tEnglish\t3\n1\t3\tFran\u00e7ais\t3\n2\t2\tDeutsch\t3\n");
  const auto strings = runCli({"rsr", "strings", table_.string(), "2"});
  EXPECT_EQ(strings.out, "0\tOuvrir\n1\tEnregistrer \u00e0 \u20ac\n2\t\n");

  // Without --copy-from the strings come from language 0. The table already has three languages by
  // now, so the new one is at position 3. The line break in string 1 is printed as it is, hence
  // the empty line in the output.
  const auto byDefault = runCli({"rsr", "add-lang", table_.string(), "9", "-o", path("more.rsr")});
  ASSERT_EQ(byDefault.status, 0) << byDefault.err;
  EXPECT_EQ(runCli({"rsr", "strings", path("more.rsr"), "3"}).out, "0\tOpen\n1\tSave \"all\"\n\n2\t\n");
}

// The exit status is 0 for equal tables, 1 for differences and 2 when a table cannot be read, so a
// script can tell a difference from a failure.
TEST_F(RsrTranslationCliTest, DiffExitsZeroForEqualTablesAndOneWithTheDifferences) {
  const auto same = runCli({"rsr", "diff", table_.string(), table_.string()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(runCli({"rsr", "diff", table_.string(), table_.string(), "--json"}).out,
            "{\"equal\":true,\"header\":[],\"languages\":[]}\n");

  auto changed = sampleTable();
  // 0x101 is 257, the value the output shows. Its low byte is still 1, so the file is accepted as
  // a table and can be compared.
  changed.Header.Version = 0x101;
  changed.RSRStrings[0][1] = "Store";
  // This drops the empty string at index 2. It must be reported as removed, which keeps a string
  // that is absent apart from one that is empty.
  changed.RSRStrings[1].pop_back();
  changed.Header.Langs.push_back({0, 0, 0, 2});
  changed.RSRStrings.push_back({"Neu"});
  // The count has to follow the two lists that grew above. The output does not list it as a header
  // difference: the added language already says it.
  changed.Header.LangCount = 3;
  writeWholeFile(path("b.rsr"), WriteRSR(changed));

  const auto text = runCli({"rsr", "diff", table_.string(), path("b.rsr")});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_EQ(text.out,
            "header Version: 1 -> 257\n"
            "language 0, string 1: \"Save \\\"all\\\"\\n\" -> \"Store\"\n"
            "language 1, string 2: removed \"\"\n"
            "language 2: added (LangId 2, Deutsch, 1 strings)\n");
  const auto json = runCli({"rsr", "diff", table_.string(), path("b.rsr"), "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  // For a changed language, count is that of the first table: position 1 says 3 although the
  // second table has 2 strings there. For an added language it is the count in the second table.
  EXPECT_EQ(json.out,
            "{\"equal\":false,\"header\":[{\"field\":\"Version\",\"a\":1,\"b\":257}],\"languages\":["
            "{\"position\":0,\"change\":\"changed\",\"lang_id\":1,\"count\":3,\"fields\":[],\"strings\":["
            "{\"index\":1,\"change\":\"changed\",\"a\":\"Save \\\"all\\\"\\n\",\"b\":\"Store\"}]},"
            "{\"position\":1,\"change\":\"changed\",\"lang_id\":3,\"count\":3,\"fields\":[],\"strings\":["
            "{\"index\":2,\"change\":\"removed\",\"a\":\"\"}]},"
            "{\"position\":2,\"change\":\"added\",\"lang_id\":2,\"count\":1}]}\n");

  const auto missing = runCli({"rsr", "diff", table_.string(), path("missing.rsr")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("tolvane-cli: Cannot open file"), std::string::npos) << missing.err;
}

TEST_F(RsrTranslationCliTest, NegativeNumbersAndMissingLanguagesAreRefused) {
  // A PO with a header and no entries is enough here, since the language number is refused in each
  // case that uses it.
  testing::writeText(path("x.po"), "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n");
  const std::vector<std::string> parseErrors[] = {
      {"rsr", "export-po", table_.string(), "-1"},
      {"rsr", "export-po", table_.string(), "0", "--source", "-1"},
      {"rsr", "import-po", table_.string(), "-1", path("x.po")},
      {"rsr", "add-lang", table_.string(), "-1"},
      {"rsr", "add-lang", table_.string(), "2", "--copy-from", "-2"},
  };
  for (const auto& args : parseErrors) {
    SCOPED_TRACE(args[1] + " " + args.back());
    const auto run = runCli(args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, 1) << "refused by the argument parser, before any file is read";
    EXPECT_NE(run.err.find("must be a whole number from 0 up, not \"-"), std::string::npos) << run.err;
  }
  // The table has languages 0 and 1, so 2 is the first position past the end. In the last case the
  // first 2 is a LangId and acceptable; the one after --copy-from is refused.
  const std::vector<std::string> missingLanguages[] = {
      {"rsr", "export-po", table_.string(), "2"},
      {"rsr", "export-po", table_.string(), "0", "--source", "2"},
      {"rsr", "import-po", table_.string(), "2", path("x.po")},
      {"rsr", "add-lang", table_.string(), "2", "--copy-from", "2"},
  };
  for (const auto& args : missingLanguages) {
    SCOPED_TRACE(args[1] + " " + args.back());
    const auto run = runCli(args);
    EXPECT_EQ(run.status, 1);
    // The sentence is the same whether the position was given as the main argument or through an
    // option.
    EXPECT_EQ(run.err,
              "tolvane-cli: " + table_.string() + ": There is no language 2: the table has 2 languages, numbered from 0\n");
  }
  EXPECT_EQ(readWholeFile(table_), original_);
}

}  // namespace
}  // namespace tolvane
