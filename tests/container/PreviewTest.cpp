/*
 * Checks two helpers for previewing entries: one picks the extension that decides whether an entry
 * is previewed, the other turns raw bytes into text with uniform line ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/Preview.h"

namespace tolvane {
namespace {

TEST(Preview, ExtensionIsFromTheLastDotUnlessABackslashOrColonFollows) {
  struct Case {
    const char* name;
    const char* extension;
    bool previewed;
  };
  // A slash does not cancel the extension as a backslash or colon does, so "a.txt/b" yields
  // ".txt/b".
  const std::vector<Case> cases = {
      {"NOTES.TXT", ".txt", true},  {"a.b.Ini", ".ini", true},   {"x.htm", ".htm", true},
      {"y.conf", ".conf", true},    {"z.cfg", ".cfg", true},     {"app.jad", ".jad", true},
      {"m.XmL", ".xml", true},      {"page.html", ".html", false}, {"noext", "", false},
      {"dir.txt\\file", "", false}, {"c.txt:stream", "", false}, {"a.txt/b", ".txt/b", false},
      {".txt", ".txt", true},       {"trail.", ".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entryExtension(c.name), c.extension);
    EXPECT_EQ(isPreviewedOnSelection(c.name), c.previewed);
  }
}

TEST(Preview, TextEndsAtTheFirstNulAndLinesEndAtCrLfCrOrLf) {
  // The explicit length keeps the bytes behind the inner NUL; 34 is 33 characters plus the
  // literal's own terminator.
  const std::string raw("one\r\ntwo\rthree\nfour\r\n\r\nsix\0hidden", 34);
  const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  EXPECT_EQ(previewText(bytes), "one\ntwo\nthree\nfour\n\nsix");
  const std::vector<std::uint8_t> cp1252{'c', 'a', 'f', 0xE9, '\r'};
  EXPECT_EQ(previewText(cp1252), "caf\xe9\n");
  EXPECT_EQ(previewText({}), "");
}

}  // namespace
}  // namespace tolvane
