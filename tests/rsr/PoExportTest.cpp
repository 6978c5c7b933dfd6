/*
 * Checks the PO text that ExportPo writes for one language of a string table, with another
 * language as its source. The tables are built in memory, and the revision date is passed in, so
 * the expected text is fixed. One test compares a whole file, one looks only at the header fields
 * that depend on the LangId, and one asks for languages the table lacks.
 */
#include "rsr/PoExport.h"

#include <gtest/gtest.h>

#include "PoTestSupport.h"

#include <string>

#include "base/Errors.h"

namespace tolvane {
namespace {

using testing::tableOf;

// The exported language has seven strings and the source six, so the entry count follows the
// exported one and string 6 gets a placeholder msgid. Byte 0x80 is the euro sign in Windows-1252,
// while 0x81 comes out as the octal escapes of its two UTF-8 bytes, \302\201.
TEST(PoExportTest, WritesAHeaderAndOneEntryPerStringOfTheLanguage) {
  const auto table = tableOf({
      {1, {"Open", "", "Tab\there \"q\" \\", "two\nlines\n", "ctl\x01\x04\x7F\x81", "a\n"}},
      {3, {"Ouvrir", "Vide", "Onglet\t\"q\" \\", "deux\nlignes\n", "\xE9\x80\x04", "b", "\r"}},
  });
  // The file name holds a line break followed by what looks like a header field. A question mark
  // takes the place of the break, so the name cannot add a second Language line.
  const auto po = ExportPo(table, {1, 0, "t\nLanguage: xx.rsr", "2024-05-06 07:08+0000"});
  EXPECT_EQ(po.entries, 7u);
  // String 5 is the fuzzy one: its source "a\n" ends in a line break and its text "b" does not.
  EXPECT_EQ(po.markedFuzzy, 1u);
  EXPECT_EQ(po.text,
            "# Strings of language 1 (LangId 3, Fran\u00e7ais) of t?Language: xx.rsr; msgid is "
            "language 0 (LangId 1, English).\n"
            "# msgctxt is the string's index. The character U+2404 (\u2404) stands for the "
            "control character 0x04.\n"
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Project-Id-Version: t?Language: xx.rsr\\n\"\n"
            "\"PO-Revision-Date: 2024-05-06 07:08+0000\\n\"\n"
            "\"Last-Translator: \\n\"\n"
            "\"Language-Team: \\n\"\n"
            "\"Language: fr\\n\"\n"
            "\"MIME-Version: 1.0\\n\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Content-Transfer-Encoding: 8bit\\n\"\n"
            "\"X-Rsr-LangId: 3\\n\"\n"
            "\n"
            "msgctxt \"0\"\n"
            "msgid \"Open\"\n"
            "msgstr \"Ouvrir\"\n"
            "\n"
            "#. The source string is empty.\n"
            "msgctxt \"1\"\n"
            "msgid \"(empty)\"\n"
            "msgstr \"Vide\"\n"
            "\n"
            "msgctxt \"2\"\n"
            "msgid \"Tab\\there \\\"q\\\" \\\\\"\n"
            "msgstr \"Onglet\\t\\\"q\\\" \\\\\"\n"
            "\n"
            "msgctxt \"3\"\n"
            "msgid \"\"\n"
            "\"two\\n\"\n"
            "\"lines\\n\"\n"
            "msgstr \"\"\n"
            "\"deux\\n\"\n"
            "\"lignes\\n\"\n"
            "\n"
            "msgctxt \"4\"\n"
            "msgid \"ctl\\001\u2404\\177\\302\\201\"\n"
            "msgstr \"\u00e9\u20ac\u2404\"\n"
            "\n"
            "#. Fuzzy: the text and its source differ in a line break at the start or end.\n"
            "#, fuzzy\n"
            "msgctxt \"5\"\n"
            "msgid \"a\\n\"\n"
            "msgstr \"b\"\n"
            "\n"
            "#. The source language has no such string.\n"
            "msgctxt \"6\"\n"
            "msgid \"(empty)\"\n"
            "msgstr \"\\r\"\n");
}

TEST(PoExportTest, LanguageFieldHoldsTheCodeWhereTheLangIdHasOne) {
  // An empty code still expects the Language field, left blank; the LangId itself is kept in
  // X-Rsr-LangId.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {1, "en"}, {3, "fr"}, {6, "es"}, {7, ""}, {11, "no"}, {16, ""}, {17, "cs"}, {21, "hr"}, {0, ""}, {22, ""}};
  for (const auto& [langId, code] : cases) {
    const auto po = ExportPo(tableOf({{langId, {"x"}}}), {0, 0, "t.rsr", "2024-05-06 07:08+0000"});
    EXPECT_NE(po.text.find("\"Language: " + code + "\\n\"\n\"MIME-Version"), std::string::npos)
        << "LangId " << langId;
    EXPECT_NE(po.text.find("\"X-Rsr-LangId: " + std::to_string(langId) + "\\n\""), std::string::npos)
        << "LangId " << langId;
  }
}

TEST(PoExportTest, RefusesLanguagesTheTableDoesNotHave) {
  const auto table = tableOf({{1, {"a"}}, {2, {"b"}}});
  // First the exported language is out of range, then the source. The message is the same, as it
  // names the number and not its role.
  for (const auto& [language, source] : {std::pair<std::size_t, std::size_t>{2, 0}, {0, 2}}) {
    try {
      ExportPo(table, {language, source, "t.rsr", ""});
      ADD_FAILURE() << "no error for " << language << ", " << source;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "There is no language 2: the table has 2 languages, numbered from 0");
    }
  }
}

}  // namespace
}  // namespace tolvane
