// What the window shows and does from its creation on, before any file is opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "WindowTest.h"
#include "main/MainFrm.h"
#include "ui/PageControl.h"

namespace {

class MainFrmStart : public WindowTest {};

TEST_F(MainFrmStart, FormCreateFillsTheWindow) {
  EXPECT_EQ(frm.windowTitle(), "Tolvane By Trobel v0.7f");
  const QString credit = find<QStatusBar>("StatusBar1")->currentMessage();
  EXPECT_FALSE(credit.isEmpty());
  EXPECT_FALSE(credit.contains('\n'));
  EXPECT_TRUE(credit.contains("http://")) << "the credit names the author's web address";

  auto* label1 = find<QLabel>("Label1");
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
  EXPECT_GT(thanks.count('\n'), 1);
  EXPECT_FALSE(find<QLabel>("Credits2Lbl")->text().isEmpty());
  EXPECT_NE(find<QLabel>("Credits2Lbl")->text(), "CreditsLbl");
}

TEST_F(MainFrmStart, WindowIsFixedAndMinimisable) {
  EXPECT_EQ(frm.size(), QSize(881, 668));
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
  EXPECT_FALSE(picture.mask().isNull()) << "drawn transparent";
  EXPECT_EQ(image1->size(), picture.size());
}

TEST_F(MainFrmStart, CreditLabelsArePlacedByTheirFormula) {
  auto* credits = find<QLabel>("CreditsLbl");
  auto* author = find<QLabel>("Credits2Lbl");
  frm.show();
  auto* pages = find<QTabWidget>("PageControl1");
  pages->setCurrentIndex(3);
  QApplication::processEvents();
  const QSize page = find("CreditsSht")->size();
  EXPECT_EQ(page, static_cast<PageControl*>(pages)->pageSize()) << "the size used at creation";
  const int left = (page.width() - credits->width()) / 2;
  const int top = (page.height() - credits->height()) / 2 - 2 * author->height();
  EXPECT_EQ(credits->pos(), QPoint(left, top));
  EXPECT_EQ(author->width(), credits->width());
  EXPECT_EQ(author->pos(), QPoint(left, top + credits->height() + 2 * author->height()));
  EXPECT_EQ(credits->size(), credits->sizeHint()) << "the acknowledgements label fits its text";
  EXPECT_TRUE(author->alignment() & Qt::AlignRight);
}

TEST(PlaceCredits, TallTextGoesAboveThePageAndHalvingTruncatesTowardZero) {
  QLabel credits, author;
  author.resize(10, 18);
  credits.resize(301, 1001);  // taller than the page: the top becomes negative
  PlaceCredits(QSize(600, 500), credits, author);
  // (600 - 301) / 2 = 149; (500 - 1001) / 2 = -250 (not -251) minus 2 x 18
  EXPECT_EQ(credits.pos(), QPoint(149, -286));
  EXPECT_EQ(author.size(), QSize(301, 18));
  EXPECT_EQ(author.pos(), QPoint(149, -286 + 1001 + 36));
}

TEST_F(MainFrmStart, CleanupEmptiesTheMemoAndNothingElse) {
  auto* memo = find<QPlainTextEdit>("Memo1");
  auto* cleanup = find<QToolButton>("SpeedButton1");
  EXPECT_EQ(cleanup->focusPolicy(), Qt::NoFocus);
  memo->setPlainText("Guardando a.txt\nGuardando b.txt");
  const QString status = find<QStatusBar>("StatusBar1")->currentMessage();
  cleanup->click();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  cleanup->click();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  EXPECT_EQ(find<QStatusBar>("StatusBar1")->currentMessage(), status);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

}  // namespace
