/*
 * Compares a small table with edited copies of itself and checks the full list of differences that
 * DiffRSR returns, in both directions. Languages are matched by position and strings by index.
 */
#include "rsr/RsrDiff.h"

#include <gtest/gtest.h>

#include "PoTestSupport.h"

namespace tolvane {
namespace {

using testing::tableOf;

RSRTable baseTable() {
  return tableOf({{1, {"Open", "Save", "Close"}}, {3, {"Ouvrir", "Enregistrer", "Fermer"}}, {6, {"Abrir"}}});
}

TEST(RsrDiffTest, EqualTablesHaveNoDifferenceWhateverTheirLayout) {
  EXPECT_TRUE(DiffRSR(baseTable(), baseTable()).equal());
  // Block positions follow from the layout: a file with a gap between blocks holds the
  // same table.
  auto moved = baseTable();
  // tableOf leaves DataOffset at 0, so the two tables really differ in this field.
  moved.Header.Langs[1].DataOffset = 1234;
  EXPECT_TRUE(DiffRSR(baseTable(), moved).equal());
}

TEST(RsrDiffTest, ListsHeaderLanguageAndStringChangesByPositionAndIndex) {
  const auto a = baseTable();
  auto b = a;
  b.Header.Opaque = 7;
  b.Header.Langs[0].Opaque2 = 99;
  b.RSRStrings[0][1] = "Store";
  b.RSRStrings[0].push_back("Quit");
  b.RSRStrings[1].pop_back();
  b.Header.Langs[1].LangId = 2;
  // Strings, entries and LangCount shrink together to keep the table consistent. The lower
  // LangCount is not expected as a header difference; the removed language stands for it.
  b.RSRStrings.pop_back();
  b.Header.Langs.pop_back();
  b.Header.LangCount = 2;

  RsrDiff expected;
  expected.header = {{"Opaque", 0x5A5A, 7}};
  // The two numbers after the kind of change are those of the first table: language 1 shows LangId
  // 3 and 3 strings, although b has 2 and 2.
  expected.languages = {
      {0, Change::Changed, 1, 3, {{"Opaque2", 20, 99}},
       {{1, Change::Changed, "Save", "Store"}, {3, Change::Added, std::nullopt, "Quit"}}},
      {1, Change::Changed, 3, 3, {{"LangId", 3, 2}}, {{2, Change::Removed, "Fermer", std::nullopt}}},
      {2, Change::Removed, 6, 1, {}, {}},
  };
  const auto diff = DiffRSR(a, b);
  EXPECT_FALSE(diff.equal());
  EXPECT_EQ(diff, expected);

  // The other way round, what was removed is added.
  const auto back = DiffRSR(b, a);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(back.languages.size(), 3u);
  EXPECT_EQ(back.languages[2], (LanguageChange{2, Change::Added, 6, 1, {}, {}}));
  EXPECT_EQ(back.languages[1].strings,
            (std::vector<StringChange>{{2, Change::Added, std::nullopt, "Fermer"}}));
}

}  // namespace
}  // namespace tolvane
