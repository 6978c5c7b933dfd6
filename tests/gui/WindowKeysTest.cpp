// The window's keys: each runs the handler of the button it stands for, or moves between
// pages, or closes the window; the layout has no menu bar for them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PageSamples.h"
#include "base/Files.h"

namespace {

using namespace page_samples;

class WindowKeys : public PageFilesTest {
protected:
  void SetUp() override {
    frm.show();
    frm.activateWindow();  // keys reach the shortcuts of the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
  }
  // The key goes where the desktop sends it: to the control with the focus.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &frm, Qt::Key(key), modifiers);
  }
  void showPage(int index) { find<QTabWidget>("PageControl1")->setCurrentIndex(index); }
  // The filter of the open dialog that Ctrl+O showed (cancelled), or "none".
  QString openedWith() {
    const auto before = platform.openDialogs.size();
    platform.openAnswers.push_back(std::nullopt);
    press(Qt::Key_O);
    if (platform.openDialogs.size() == before) {
      platform.openAnswers.clear();
      return QStringLiteral("none");
    }
    return platform.openDialogs.back().filter;
  }
};

TEST_F(WindowKeys, CtrlORunsTheOpenOfTheShownPageOrOfTheHalfWithTheFocus) {
  showPage(0);
  EXPECT_EQ(openedWith(), "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt");
  find<QPlainTextEdit>("Memo1")->setFocus();  // a text box does not keep the key
  EXPECT_EQ(openedWith(), "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt");

  showPage(1);
  EXPECT_EQ(openedWith(), "RBM file (*.rbm) | *.rbm") << "no half has the focus";
  find("OpenRSRC2Btn")->setFocus();
  EXPECT_EQ(openedWith(), "RSRC2 file (*.cnt) | *.cnt");
  find("OpenRBMBtn")->setFocus();
  EXPECT_EQ(openedWith(), "RBM file (*.rbm) | *.rbm");

  showPage(2);
  EXPECT_EQ(openedWith(), "Archivo RSR (*.rsr) | *.rsr");
  showPage(3);
  EXPECT_EQ(openedWith(), "none");
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(WindowKeys, AKeyWhoseButtonIsDisabledDoesNothing) {
  showPage(0);
  find("Button1")->setEnabled(false);
  EXPECT_EQ(openedWith(), "none");
  showPage(2);
  find("SaveRSRBtn")->setEnabled(false);
  press(Qt::Key_S);
  EXPECT_TRUE(platform.saveDialogs.empty());
  EXPECT_TRUE(platform.boxes.empty());
}

// The RSR page's Save asks for its file each time, so Ctrl+S and Ctrl+Shift+S both save
// where the dialog says.
TEST_F(WindowKeys, CtrlSAndCtrlShiftSSaveTheStringTable) {
  frm.openFiles({write("strings.rsr", smallTable())});
  const struct {
    const char* name;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"ctrl+s.rsr", Qt::ControlModifier}, {"ctrl+shift+s.rsr", Qt::ControlModifier | Qt::ShiftModifier}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    platform.saveAnswers.push_back(pathText(key.name));
    press(Qt::Key_S, key.modifiers);
    EXPECT_TRUE(platform.saveAnswers.empty()) << "the save dialog was shown";
    EXPECT_EQ(tolvane::readWholeFile(folder_.path() / key.name), smallTable());
  }
  ASSERT_EQ(platform.saveDialogs.size(), 2u);
  EXPECT_EQ(platform.saveDialogs[0].filter, "Archivo RSR (*.rsr) | *.rsr");
  EXPECT_TRUE(platform.saveDialogs[0].overwritePrompt);
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(WindowKeys, PagesFollowEachOtherInARingAndF1ShowsTheCredits) {
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int step;
  } keys[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
      {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
  };
  const QStringList pages = {"MainSht", "RBMSht", "RSRSht", "CreditsSht"};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    showPage(0);
    find<QPlainTextEdit>("Memo1")->setFocus();
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
      press(key.key, key.modifiers);
      visited << currentPage();
    }
    QStringList expected;
    for (int i = 1; i <= 4; ++i) expected << pages[(4 + i * key.step) % 4];
    EXPECT_EQ(visited, expected);
  }
  for (int page = 0; page < 3; ++page) {
    showPage(page);
    press(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(currentPage(), "CreditsSht");
  }
}

TEST_F(WindowKeys, CtrlQAndCtrlWCloseTheWindow) {
  for (const int key : {Qt::Key_Q, Qt::Key_W}) {
    frm.show();
    frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    find<QLineEdit>("TimeTxt")->setFocus();
    press(key);
    EXPECT_FALSE(frm.isVisible()) << QKeySequence(key).toString().toStdString();
  }
  EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
