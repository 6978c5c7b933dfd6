/*
 * Adds languages to tables with AddLanguage and checks the returned position, the copied content
 * and the refusals. The new language is modelled on an existing one, named by position and not by
 * LangId.
 */
#include "rsr/RsrLanguages.h"

#include <gtest/gtest.h>

#include "PoTestSupport.h"

#include <string>

#include "base/Errors.h"

namespace tolvane {
namespace {

using testing::tableOf;

TEST(RsrLanguagesTest, AddedLanguageComesLastWithCopiesOfItsModelAndSurvivesSaving) {
  auto table = tableOf({{1, {"Open", "", "Close"}}, {3, {"Ouvrir", "\xE9", "Fermer"}}});
  const auto before = table;

  // LangId 2 is modelled on position 1, so it takes the French strings and the opaque values 11
  // and 21.
  EXPECT_EQ(AddLanguage(table, 2, 1), 2u);
  EXPECT_EQ(AddLanguage(table, 4000000000u, 0), 3u);

  ASSERT_EQ(table.Header.LangCount, 4u);
  EXPECT_EQ(table.RSRStrings[2], before.RSRStrings[1]);
  EXPECT_EQ(table.RSRStrings[3], before.RSRStrings[0]);
  EXPECT_EQ(table.Header.Langs[2].LangId, 2u);
  EXPECT_EQ(table.Header.Langs[2].Opaque1, before.Header.Langs[1].Opaque1);
  EXPECT_EQ(table.Header.Langs[2].Opaque2, before.Header.Langs[1].Opaque2);
  EXPECT_EQ(table.Header.Langs[3].LangId, 4000000000u);
  // The languages already there must keep their positions and content.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(table.Header.Langs[i], before.Header.Langs[i]);
    EXPECT_EQ(table.RSRStrings[i], before.RSRStrings[i]);
  }

  const auto read = ReadRSR(WriteRSR(table));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->RSRStrings, table.RSRStrings);
  EXPECT_EQ(read->Header.Langs[2].LangId, 2u);
  EXPECT_EQ(LanguageLabel(*read, 2), "language 2 (LangId 2, Deutsch)");
}

TEST(RsrLanguagesTest, AdditionIsRefusedAtTheLimitAndForAMissingModel) {
  std::vector<testing::Language> languages(kMaxRsrLanguages - 1, {1, {"a"}});
  auto table = tableOf(languages);
  // With 255 languages the last position is 254, so model 255 does not exist although there is
  // still room for one more.
  EXPECT_THROW(AddLanguage(table, 2, kMaxRsrLanguages - 1), Error);
  // Getting position 255 also shows that the refused call added nothing.
  EXPECT_EQ(AddLanguage(table, 2, 0), kMaxRsrLanguages - 1);

  const auto full = table;
  try {
    AddLanguage(table, 3, 0);
    ADD_FAILURE() << "a 257th language was added";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The table already holds 256 languages, the most a handset can address (256)");
  }
  // A refusal must leave the table as it was.
  EXPECT_EQ(table, full);
}

}  // namespace
}  // namespace tolvane
