// File-type icons by name alone.
#include <gtest/gtest.h>

#include "ui/FileIcons.h"

namespace {

TEST(FileIcons, OneIconPerTypeFromTheThemeOrGenerated) {
  FileIcons icons;
  const auto txt = icons.forName(QStringLiteral("notes.txt"));
  const auto upper = icons.forName(QStringLiteral("README.TXT"));
  const auto bmp = icons.forName(QStringLiteral("logo.bmp"));
  EXPECT_EQ(txt.key, upper.key);
  EXPECT_NE(txt.key, bmp.key);
  EXPECT_FALSE(txt.icon.pixmap(16, 16).isNull());
  EXPECT_FALSE(bmp.icon.pixmap(16, 16).isNull());
  // The setup installs an icon theme; the types it knows take their icon from it.
  EXPECT_TRUE(txt.key.startsWith("theme:")) << txt.key.toStdString();

  // Names that are no file name on any host still get an icon, and no file is made.
  for (const auto* name : {"", "..", "a/b", "C:x", "\\"}) {
    const auto icon = icons.forName(QString::fromLatin1(name));
    EXPECT_FALSE(icon.key.isEmpty()) << name;
    EXPECT_FALSE(icon.icon.pixmap(16, 16).isNull()) << name;
  }
  const auto folder = icons.folder();
  EXPECT_FALSE(folder.icon.pixmap(16, 16).isNull());
  EXPECT_NE(folder.key, txt.key);
}

}  // namespace
