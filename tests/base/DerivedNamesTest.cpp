/*
 * Checks how a file name is derived from a path and a suffix, and how the suffix is recovered from
 * such a name.
 */
#include "base/DerivedNames.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(DerivedNames, TheExtensionFromTheLastDotGivesWayToTheSuffix) {
  const struct {
    const char* path;
    const char* suffix;
    const char* expected;
  } cases[] = {
      {"/fw/icons.rbm", "3.BMP", "/fw/icons3.BMP"},
      {"/fw/a.b.rbm", "1.BMP", "/fw/a.b1.BMP"},
      {"/fw/startup", "_MMFIn.mmf", "/fw/startup_MMFIn.mmf"},
      {"/fw/start.up.cnt", "_MMFOut.mmf", "/fw/start.up_MMFOut.mmf"},
      {"/fw.d/logo", "_LCD.BMP", "/fw.d/logo_LCD.BMP"},  // a dot in the folder is not the name's
      {"/fw/.rbm", "1.BMP", "/fw/1.BMP"},
      {"logo.cnt", "1_2.BMP", "logo1_2.BMP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withSuffix(c.path, c.suffix), c.expected) << c.path;
    // The way back: "icons3.BMP" without the base name "icons" leaves "3.BMP".
    EXPECT_EQ(suffixOf(c.path, std::filesystem::path(c.expected).filename().string()), c.suffix) << c.path;
  }
}

TEST(DerivedNames, ANameThatDoesNotStartWithTheBaseNameHasNoSuffix) {
  // A name equal to the base name has an empty suffix, which differs from nullopt for no match.
  EXPECT_EQ(suffixOf("/fw/icons.rbm", "icons"), "");
  EXPECT_EQ(suffixOf("/fw/icons.rbm", "icon3.BMP"), std::nullopt);
  EXPECT_EQ(suffixOf("/fw/icons.rbm", "Icons3.BMP"), std::nullopt) << "the base name is compared exactly";
  // The path's own extension is not part of the base name, so it comes back as the suffix.
  EXPECT_EQ(suffixOf("/fw/icons.rbm", "icons.rbm"), ".rbm");
}

}  // namespace
}  // namespace tolvane
