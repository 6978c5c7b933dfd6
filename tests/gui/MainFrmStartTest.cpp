// What the window shows and does from its creation on, before any file is opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "WindowTest.h"
#include "main/MainFrm.h"
#include "ui/PageControl.h"

namespace {

// Checks the window right after creation and after a few first actions: title, texts, fonts,
// window flags, the credits page and the cleanup button. Credit placement is tested twice:
// PlaceCredits runs alone on bare labels of known size, and the window's own labels are compared
// with a second PlaceCredits call on the same sizes. The window test therefore holds no pixel
// numbers that depend on fonts, while the arithmetic is pinned where the sizes are chosen.
class MainFrmStart : public WindowTest {};

TEST_F(MainFrmStart, FormCreateFillsTheWindow) {
  EXPECT_EQ(frm.windowTitle(), "Tolvane By Trobel v0.7f");
  const QString credit = find<QStatusBar>("StatusBar1")->currentMessage();
  EXPECT_FALSE(credit.isEmpty());
  // The status bar shows its message on a single line, so a line break doesn't belong in the
  // credit.
  EXPECT_FALSE(credit.contains('\n'));
  EXPECT_TRUE(credit.contains("http://")) << "the credit names the author's web address";

  auto* label1 = find<QLabel>("Label1");
  // The breaks are \n\r in that order, not the usual \r\n, and the comparison is exact, so tidying
  // them on one side alone fails the test.
  EXPECT_EQ(label1->text(),
            "The author isn't responsible for any damages caused by this program.\n\r"
            "It has been tested, but there are absolutely no guarentees or warranties\n\r"
            "included with this program.");
  EXPECT_EQ(label1->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(label1->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label1->font().pixelSize(), 11);

  for (const char* name : {"NameLbl", "SizeLbl"}) EXPECT_TRUE(find<QLabel>(name)->text().isEmpty()) << name;
  EXPECT_TRUE(find<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  EXPECT_TRUE(find<QLineEdit>("TimeTxt")->text().isEmpty());
  EXPECT_EQ(find<QTabWidget>("PageControl1")->currentWidget()->objectName(), "MainSht");

  const QString thanks = find<QLabel>("CreditsLbl")->text();
  EXPECT_TRUE(thanks.startsWith("Special thanks:\n")) << thanks.toStdString();
  // The heading already brings one line break, so this asks for at least one more.
  EXPECT_GT(thanks.count('\n'), 1);
  // The author line: the author, the web address the status bar names, month and year.
  const QString author = find<QLabel>("Credits2Lbl")->text();
  // Group 1 captures the address between the dashes and is used again below. The month must be a
  // full English name, the year four digits, and the line must not start with a blank.
  const QRegularExpression authorLine(
      "^\\S.* - (http://[^ ]+) - (January|February|March|April|May|June|July|August|September|October|"
      "November|December) [0-9]{4}$");
  const auto match = authorLine.match(author);
  // Stops here on a mismatch: captured(1) would then be empty, and contains() is true for an empty
  // string.
  ASSERT_TRUE(match.hasMatch()) << author.toStdString();
  EXPECT_TRUE(credit.contains(match.captured(1))) << credit.toStdString();
}

TEST_F(MainFrmStart, WindowIsFixedAndMinimisable) {
  EXPECT_EQ(frm.size(), QSize(881, 668));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(frm.minimumSize(), frm.maximumSize());
  EXPECT_EQ(frm.pos(), QPoint(246, 175));
  const Qt::WindowFlags flags = frm.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(frm.font().pixelSize(), 11);
  EXPECT_EQ(frm.font().families().value(0), "Lucida Console");
  EXPECT_FALSE(frm.windowIcon().pixmap(16, 16).isNull());

  auto* image1 = find<QLabel>("Image1");
  const QPixmap picture = image1->pixmap();
  EXPECT_EQ(picture.size(), QSize(64, 64));
  // mask() is null for a pixmap without transparency, so an opaque picture fails here.
  EXPECT_FALSE(picture.mask().isNull()) << "drawn transparent";
  EXPECT_EQ(image1->size(), picture.size());
}

// The window places the credit labels with PlaceCredits (its arithmetic is pinned below),
// on the page's real size and with the acknowledgements label grown to its text first.
TEST_F(MainFrmStart, CreditLabelsArePlacedOnThePageOnceTheTextHasItsSize) {
  auto* credits = find<QLabel>("CreditsLbl");
  auto* author = find<QLabel>("Credits2Lbl");
  // A page that hasn't been shown may not have its final size yet, so the window is shown, the
  // credits page (index 3) selected and pending events processed before any size is read.
  frm.show();
  auto* pages = find<QTabWidget>("PageControl1");
  pages->setCurrentIndex(3);
  QApplication::processEvents();
  const QSize page = find("CreditsSht")->size();
  EXPECT_EQ(page, static_cast<PageControl*>(pages)->pageSize()) << "the size used at creation";
  EXPECT_EQ(credits->size(), credits->sizeHint()) << "the acknowledgements label fits its text";

  QLabel placedCredits, placedAuthor;
  placedCredits.resize(credits->size());
  // The width of 1 gets replaced, because PlaceCredits gives the author label the width of the
  // credits label; only the height matters as input.
  placedAuthor.resize(1, author->height());
  PlaceCredits(page, placedCredits, placedAuthor);
  EXPECT_EQ(credits->geometry(), placedCredits.geometry());
  EXPECT_EQ(author->geometry(), placedAuthor.geometry());
  EXPECT_TRUE(author->alignment() & Qt::AlignRight);
}

TEST(PlaceCredits, CentresTheTextAndPutsTheAuthorTwoLinesBelowIt) {
  QLabel credits, author;
  author.resize(82, 18);
  credits.resize(300, 120);
  PlaceCredits(QSize(857, 605), credits, author);
  // (857 - 300) / 2 = 278; (605 - 120) / 2 - 2 x 18 = 206
  EXPECT_EQ(credits.pos(), QPoint(278, 206));
  EXPECT_EQ(author.size(), QSize(300, 18));
  // The author's top is the bottom of the credits plus two author lines: 206 + 120 + 2 x 18 = 362.
  EXPECT_EQ(author.pos(), QPoint(278, 206 + 120 + 36));
}

TEST(PlaceCredits, TallTextGoesAboveThePageAndHalvingTruncatesTowardZero) {
  QLabel credits, author;
  author.resize(10, 18);
  credits.resize(301, 1001);  // taller than the page: the top becomes negative
  PlaceCredits(QSize(600, 500), credits, author);
  // (600 - 301) / 2 = 149; (500 - 1001) / 2 = -250 (not -251) minus 2 x 18
  EXPECT_EQ(credits.pos(), QPoint(149, -286));
  EXPECT_EQ(author.size(), QSize(301, 18));
  // The top comes to -286 + 1001 + 36 = 751, below the 500-pixel page: neither label is clamped to
  // the page.
  EXPECT_EQ(author.pos(), QPoint(149, -286 + 1001 + 36));
}

TEST_F(MainFrmStart, CleanupEmptiesTheMemoAndNothingElse) {
  auto* memo = find<QPlainTextEdit>("Memo1");
  auto* cleanup = find<QToolButton>("SpeedButton1");
  // Clicking a NoFocus button leaves the keyboard focus where it was.
  EXPECT_EQ(cleanup->focusPolicy(), Qt::NoFocus);
  memo->setPlainText("Guardando a.txt\nGuardando b.txt");
  const QString status = find<QStatusBar>("StatusBar1")->currentMessage();
  cleanup->click();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  // The second click covers a memo that is empty already.
  cleanup->click();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  EXPECT_EQ(find<QStatusBar>("StatusBar1")->currentMessage(), status);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

}  // namespace
