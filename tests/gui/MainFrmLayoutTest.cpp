// The window's start state checked control by control against the layout tables.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "WindowTest.h"
#include "container/ExplorerPage.h"
#include "main/MainFrm.h"
#include "rbm/RbmPanel.h"
#include "rsrc2/Rsrc2Panel.h"
#include "ui/ImageExport.h"

namespace {

// Looks controls up by object name in the window the fixture supplies and compares their state
// with expected values written out in this test code. The table drives the main loop, where each
// row is checked for kind, parent, place, text, enabled state and tag. Labels whose size depends
// on fonts, and labels the window places itself, are taken out of the full geometry check by two
// helpers. Pages, grid, radio groups, dialogs and the timer don't fit one row per control, so
// separate tests cover them. Renaming an object in the window breaks these lookups, so names and
// table must change together.
struct Control {
  const char* name;
  const char* kind;    // Qt class standing in for the layout's kind
  const char* parent;  // object name of the page or group box it sits in
  QRect place;         // left, top, width x height in the parent
  const char* text;    // after creation; nullptr: not a fixed text
  bool enabled;
  int tag;
};

// Every control of the layout, as the tables give it.
const Control kControls[] = {
    {"StatusBar1", "QStatusBar", "MainFrm", {0, 649, 881, 19}, nullptr, true, 0},
    {"PageControl1", "QTabWidget", "MainFrm", {8, 8, 865, 633}, nullptr, true, 0},
    {"Button1", "QPushButton", "MainSht", {8, 24, 75, 25}, "&Open", true, 0},
    {"Label1", "QLabel", "MainSht", {91, 8, 341, 49}, nullptr, true, 0},
    {"TreeView1", "QTreeWidget", "MainSht", {8, 80, 425, 457}, nullptr, true, 0},
    {"ExtractBtn", "QToolButton", "MainSht", {8, 536, 209, 33}, "&Extract File", false, 0},
    {"ExtractAllBtn", "QToolButton", "MainSht", {224, 536, 209, 33}, "Extract &All Files", false, 0},
    {"NewRSRCBtn", "QToolButton", "MainSht", {8, 569, 425, 33}, "&Create new resource file", true, 0},
    {"GroupBox1", "QGroupBox", "MainSht", {440, 8, 401, 97}, "File Info", true, 0},
    {"Label2", "QLabel", "GroupBox1", {8, 24, 56, 13}, "Name:", true, 0},
    {"NameLbl", "QLabel", "GroupBox1", {32, 40, 56, 13}, "", true, 0},
    {"Label3", "QLabel", "GroupBox1", {8, 56, 56, 13}, "Size:", true, 0},
    {"SizeLbl", "QLabel", "GroupBox1", {32, 72, 56, 13}, "", true, 0},
    {"Memo1", "QPlainTextEdit", "MainSht", {440, 112, 409, 425}, "", true, 0},
    {"SpeedButton1", "QToolButton", "MainSht", {440, 552, 409, 33}, "&Cleanup", true, 0},
    {"Bevel1", "QFrame", "GroupBox3", {240, 16, 241, 273}, nullptr, true, 0},
    {"RBMImg", "QLabel", "GroupBox3", {248, 24, 225, 257}, nullptr, true, 0},
    {"OpenRBMBtn", "QPushButton", "GroupBox3", {8, 24, 75, 25}, "Open", true, 0},
    {"TransparentChk", "QCheckBox", "GroupBox3", {112, 32, 121, 17}, "Transparency", false, 0},
    {"ImageListCmb", "QComboBox", "GroupBox3", {16, 64, 217, 19}, "Images:", false, 0},
    {"RBMInfoVal", "QTableWidget", "GroupBox3", {16, 88, 217, 201}, nullptr, false, 0},
    {"ExtractRBMBtn", "QPushButton", "GroupBox3", {488, 16, 105, 25}, "Extract", false, 0},
    {"ChangeRBMBtn", "QPushButton", "GroupBox3", {488, 48, 105, 25}, "&Replace", false, 0},
    {"ExtractAllRBMBtn", "QPushButton", "GroupBox3", {600, 16, 121, 25}, "Extract All", false, 0},
    {"Button2", "QPushButton", "GroupBox3", {600, 48, 121, 25}, "Replace All", false, 0},
    {"Bevel2", "QFrame", "GroupBox2", {240, 16, 241, 273}, nullptr, true, 0},
    {"RSRC2Img", "QLabel", "GroupBox2", {248, 24, 225, 257}, nullptr, true, 0},
    {"OpenRSRC2Btn", "QPushButton", "GroupBox2", {8, 24, 75, 25}, "Open", true, 0},
    {"RSRC2ImgRadioGrp", "QGroupBox", "GroupBox2", {8, 56, 225, 97}, "Images", false, 0},
    {"AnimsListCmb", "QComboBox", "GroupBox2", {8, 160, 113, 19}, "Animation:", false, 0},
    {"TimeLbl", "QLabel", "GroupBox2", {125, 163, 49, 11}, "Time:", false, 0},
    {"TimeTxt", "QLineEdit", "GroupBox2", {176, 160, 57, 19}, "", false, 0},
    {"AnimsRadioGrp", "QGroupBox", "GroupBox2", {8, 184, 225, 105}, "Animation", false, 0},
    {"ExtractRSRC2Btn", "QPushButton", "GroupBox2", {488, 16, 105, 25}, "Extract", false, 1},
    {"ExtractAllRSRC2Btn", "QPushButton", "GroupBox2", {600, 16, 121, 25}, "Extract All", false, 1},
    {"InsertRSRC2Btn", "QPushButton", "GroupBox2", {488, 48, 233, 25}, "Insert", false, 1},
    {"ChangeRSRC2Btn", "QPushButton", "GroupBox2", {488, 80, 105, 25}, "Replace", false, 1},
    {"ChangeAllRSRC2Btn", "QPushButton", "GroupBox2", {600, 80, 121, 25}, "Replace All", false, 1},
    {"ExtractMMFInBtn", "QPushButton", "GroupBox2", {488, 112, 233, 25}, "Extract Startup Sound", false, 0},
    {"ExtractMMFOutBtn", "QPushButton", "GroupBox2", {488, 144, 233, 25}, "Extract Shutdown Sound", false, 1},
    {"PlayRSRC2Btn", "QPushButton", "GroupBox2", {488, 264, 105, 25}, "&Play", false, 0},
    {"RSRGrp", "QGroupBox", "RSRSht", {0, 0, 345, 65}, "RSR", true, 0},
    {"OpenRSRBtn", "QPushButton", "RSRGrp", {8, 24, 75, 25}, "&Open", true, 0},
    {"SaveRSRBtn", "QPushButton", "RSRGrp", {264, 24, 73, 25}, "&Save", true, 0},
    {"LanguagesGrp", "QGroupBox", "RSRSht", {0, 72, 345, 529}, "Languages", true, 0},
    {"LangListBox", "QListWidget", "LanguagesGrp", {8, 16, 329, 473}, nullptr, true, 0},
    {"LangNumLbl", "QLabel", "LanguagesGrp", {8, 502, 126, 11}, "Total: 0 languages", true, 0},
    {"GroupBox4", "QGroupBox", "RSRSht", {352, 0, 505, 601}, "Chains", true, 0},
    {"RSRStringList", "QListWidget", "GroupBox4", {8, 16, 489, 545}, nullptr, true, 0},
    {"StringNumLbl", "QLabel", "GroupBox4", {8, 576, 112, 11}, "Total: 0 chains", true, 0},
    {"ChangeRSRBtn", "QPushButton", "GroupBox4", {368, 568, 129, 25}, "&Change Chain", true, 0},
    {"CreditsLbl", "QLabel", "CreditsSht", {8, 8, 82, 18}, nullptr, true, 0},
    {"Credits2Lbl", "QLabel", "CreditsSht", {8, 32, 82, 18}, nullptr, true, 0},
    {"Image1", "QLabel", "CreditsSht", {380, 16, 64, 64}, nullptr, true, 0},
};

// Labels that size themselves to their text keep only their place (the fonts at hand set
// their size); the credit labels are placed at creation (see the credits test).
bool sizesItself(const QString& name) {
  // The names are compared exactly, so a label that starts sizing itself to its text must be added
  // here, or its row fails on hosts whose fonts give another width. TimeLbl, for example, is held
  // to its position (125, 163), and the 49 x 11 in its row isn't compared.
  return name == "NameLbl" || name == "SizeLbl" || name == "Label2" || name == "Label3" ||
         name == "TimeLbl" || name == "LangNumLbl" || name == "StringNumLbl";
}
// For these two, neither position nor size is compared with the table; their rows still check
// kind, parent, enabled state and tag.
bool placedAtCreation(const QString& name) { return name == "CreditsLbl" || name == "Credits2Lbl"; }

// Finds the text by trying one Qt class after another with qobject_cast, which gives null when the
// widget isn't of that class. A kind with no branch here adds a failure and returns an empty
// string, so the calling loop goes on to its next check.
QString textOf(QWidget* widget) {
  // QAbstractButton is the shared base of push buttons, tool buttons and check boxes, so this one
  // branch serves all three kinds in the table.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  // For a combo box the table's text is what it shows at the moment, such as "Images:", not its
  // list of items.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  ADD_FAILURE() << "no text for " << widget->objectName().toStdString();
  return {};
}

// Adds nothing to WindowTest; the separate name gives these tests their own suite, which can be
// filtered on its own.
class MainFrmLayout : public WindowTest {};

// Walks the table row by row. The null checks that later lines depend on are ASSERTs, which end
// the test at once; the others are EXPECTs, so one run can report several mismatches.
TEST_F(MainFrmLayout, EveryControlHasItsKindParentPlaceTextStateAndTag) {
  EXPECT_EQ(frm.objectName(), "MainFrm");
  for (const Control& c : kControls) {
    // Puts the control's name into the failure messages of this pass; most checks below would
    // otherwise not tell which row failed.
    SCOPED_TRACE(c.name);
    QWidget* widget = find(c.name);
    // A missing control ends the whole test here, so the rows after it aren't checked in that run.
    ASSERT_NE(widget, nullptr);
    // inherits() also accepts subclasses: PageControl1 is asked for as a QTabWidget although the
    // window uses its own PageControl class there. Comparing exact class names would fail on it.
    EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), c.parent);
    // Self-sizing labels are held to their top left corner, the two credit labels to no place at
    // all, and the others to the full rectangle. Button1, for instance, must sit at (8, 24) and be
    // 75 x 25, measured in its parent's coordinates.
    if (sizesItself(c.name)) {
      EXPECT_EQ(widget->pos(), c.place.topLeft());
    } else if (!placedAtCreation(c.name)) {
      EXPECT_EQ(widget->geometry(), c.place);
    }
    // A null text skips the comparison, while an empty string demands an empty text. Memo1
    // therefore has to start empty, but TreeView1 isn't asked, and textOf has no branch for a tree
    // anyway.
    if (c.text) {
      EXPECT_EQ(textOf(widget), QString::fromUtf8(c.text));
    }
    // isEnabled() is also false when a parent is disabled, so a row with false doesn't tell
    // whether the control itself or its parent was switched off.
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    // A property that isn't set reads as an invalid QVariant, whose toInt() is 0, so rows with tag
    // 0 pass with or without a Tag. The rows with 1, such as ExtractRSRC2Btn, need it set.
    EXPECT_EQ(widget->property("Tag").toInt(), c.tag);
  }
}

// Compares each label's real size with its sizeHint(), the space Qt works out for the text in the
// current font. A label smaller than that would cut its text off, so the test catches fonts or
// texts that outgrow the layout.
TEST_F(MainFrmLayout, EveryLabelShowsItsWholeText) {
  int checked = 0;
  for (const QLabel* label : frm.findChildren<QLabel*>()) {
    // Leaves out the labels that hold a picture, and NameLbl and SizeLbl, which start empty.
    if (label->text().isEmpty()) continue;
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(label->height(), label->sizeHint().height());
    ++checked;
  }
  // They are Label1, Label2, Label3, TimeLbl, LangNumLbl, StringNumLbl, CreditsLbl and
  // Credits2Lbl. The fixed count keeps the loop from passing because it found nothing, and has to
  // be raised when a label with text is added.
  EXPECT_EQ(checked, 8);  // the labels with a text at start
  // The fixed-size labels keep their width: the disclaimer its own, the author line the
  // acknowledgements' (set at creation).
  EXPECT_EQ(find<QLabel>("Label1")->size(), QSize(341, 49));
  EXPECT_EQ(find<QLabel>("Credits2Lbl")->width(), find<QLabel>("CreditsLbl")->width());
}

TEST_F(MainFrmLayout, PagesInOrderWithTheirCaptions) {
  auto* pages = find<QTabWidget>("PageControl1");
  // The loop below reads pages and captions at indexes 0 to 3, so a different page count has to
  // stop the test first.
  ASSERT_EQ(pages->count(), 4);
  const char* names[] = {"MainSht", "RBMSht", "RSRSht", "CreditsSht"};
  // In Qt captions a single & marks the shortcut letter and && shows one ampersand, so the second
  // page reads "RBM & RSRC2" with R as its shortcut.
  const char* captions[] = {"&Filesystem explorer", "&RBM && RSRC2", "R&SR", "Credits"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
    EXPECT_EQ(pages->tabText(i), captions[i]);
  }
  // GroupBox3 and GroupBox2 have no row of their own in the table, so their parent, place and
  // title are checked here. They stack on one page: the first ends at 0 + 297 = 297 and the second
  // starts at 304, which leaves a gap of 7 pixels.
  EXPECT_EQ(find("GroupBox3")->parentWidget()->objectName(), "RBMSht");
  EXPECT_EQ(find("GroupBox3")->geometry(), QRect(0, 0, 857, 297));
  EXPECT_EQ(qobject_cast<QGroupBox*>(find("GroupBox3"))->title(), "RBM");
  EXPECT_EQ(find("GroupBox2")->parentWidget()->objectName(), "RBMSht");
  EXPECT_EQ(find("GroupBox2")->geometry(), QRect(0, 304, 857, 297));
  EXPECT_EQ(qobject_cast<QGroupBox*>(find("GroupBox2"))->title(), "RSRC2");
}

TEST_F(MainFrmLayout, PropertyGridStartsWithItsKeysAndEmptyValues) {
  auto* grid = find<QTableWidget>("RBMInfoVal");
  const QStringList keys = {"ID", "Num", "Compressed", "Width", "Height", "BitFormat", "Transparent", "Unknown3"};
  // The counts come first because item() returns null for a cell outside the grid, and the loop
  // dereferences the key cells.
  ASSERT_EQ(grid->rowCount(), keys.size());
  ASSERT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Propiedad");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Valor");
  EXPECT_EQ(grid->columnWidth(0), 96);
  EXPECT_EQ(grid->columnWidth(1), 115);
  for (int row = 0; row < keys.size(); ++row) {
    EXPECT_EQ(grid->item(row, 0)->text(), keys[row]);
    // A value cell may have no item at all or an item with empty text; both look blank to the
    // user, so both pass.
    EXPECT_TRUE(grid->item(row, 1) == nullptr || grid->item(row, 1)->text().isEmpty());
  }
  // Keeps the user from starting an edit in a cell; code can still fill in the values.
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(grid->showGrid());
  EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(MainFrmLayout, RadioGroupsHoldTheirItemsByIndex) {
  auto* panel = find<Rsrc2Panel>("GroupBox2");
  // Each entry pairs a button group, which holds the ids and the checked state, with the name of
  // the group box its buttons sit in.
  const struct {
    QButtonGroup* items;
    const char* group;
    QStringList texts;
    // Id of the button expected to be checked. QButtonGroup reports -1 when none is, so the image
    // choice starts open and the animation choice on its first item.
    int checked;
  } groups[] = {
      {panel->RSRC2ImgRadioGrpItems, "RSRC2ImgRadioGrp", {"&Internal", "External", "Animations"}, -1},
      {panel->AnimsRadioGrpItems, "AnimsRadioGrp",
       {"Startup", "Statup (External)", "Shutdown", "Shutdown (External)"}, 0},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.group);
    ASSERT_EQ(g.items->buttons().size(), g.texts.size());
    for (int i = 0; i < g.texts.size(); ++i) {
      // button(i) looks a button up by id, not by position, so the ids have to run from 0 to n - 1
      // in the order of the captions. A button added without such an id fails here.
      ASSERT_NE(g.items->button(i), nullptr);
      EXPECT_EQ(g.items->button(i)->text(), g.texts[i]);
      EXPECT_EQ(g.items->button(i)->parentWidget()->objectName(), g.group);
      EXPECT_FALSE(g.items->button(i)->isEnabled());
    }
    EXPECT_EQ(g.items->checkedId(), g.checked);
  }
}

TEST_F(MainFrmLayout, DialogsHaveTheirFiltersAndOptions) {
  auto* explorer = find<ExplorerPage>("MainSht");
  auto* rbm = find<RbmPanel>("GroupBox3");
  auto* rsrc2 = find<Rsrc2Panel>("GroupBox2");
  const struct {
    const char* name;
    // A reference, so the dialogs are read in place inside their owners, which outlive this local
    // array.
    const FileDialog& dialog;
    const char* filter;
    // Counts from 1: SaveImgDlg's 4 is the last of its four caption and pattern pairs, the bitmap
    // one, which agrees with its default extension BMP.
    int filterIndex;
    const char* defaultExt;
    bool overwritePrompt, pathMustExist, fileMustExist;
  } dialogs[] = {
      {"OpenDialog1", explorer->OpenDialog1,
       "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt", 1, "",
       false, false, false},
      {"SaveDialog1", explorer->SaveDialog1, "", 1, "", true, true, false},
      {"OpenRBMDlg", rbm->OpenRBMDlg, "RBM file (*.rbm) | *.rbm", 1, "RBM", false, true, true},
      {"OpenRSRC2Dlg", rsrc2->OpenRSRC2Dlg, "RSRC2 file (*.cnt) | *.cnt", 1, "CNT", false, true, true},
      {"SaveImgDlg", frm.imageExport().SaveImgDlg,
       "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
       "Bitmaps (*.bmp)|*.bmp",
       4, "BMP", true, true, false},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.dialog.filter, d.filter);
    EXPECT_EQ(d.dialog.filterIndex, d.filterIndex);
    EXPECT_EQ(d.dialog.defaultExt, d.defaultExt);
    EXPECT_EQ(d.dialog.overwritePrompt, d.overwritePrompt);
    EXPECT_EQ(d.dialog.pathMustExist, d.pathMustExist);
    EXPECT_EQ(d.dialog.fileMustExist, d.fileMustExist);
    EXPECT_TRUE(d.dialog.fileName.isEmpty());
  }
}

TEST_F(MainFrmLayout, ComponentsWithoutAPlace) {
  auto* explorer = find<ExplorerPage>("MainSht");
  ASSERT_NE(find<QMenu>("PopupMenu1"), nullptr);
  const auto actions = explorer->PopupMenu1->actions();
  // Has to hold before actions[0] is read, and also fails when a second menu entry is added
  // without a check here.
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->objectName(), "Visualizar1");
  EXPECT_EQ(actions[0]->text(), "Preview");
  EXPECT_TRUE(explorer->ImageList1.isEmpty());
  // With this policy Qt emits customContextMenuRequested instead of handling the menu itself, so
  // the popup depends on a handler for that signal.
  EXPECT_EQ(find<QWidget>("TreeView1")->contextMenuPolicy(), Qt::CustomContextMenu);

  // A QTimer is a QObject but not a widget, so it is searched for by name among the window's child
  // objects.
  auto* timer = frm.findChild<QTimer*>("RSRC2Timer");
  ASSERT_NE(timer, nullptr);
  // The timer has to be idle at the start; the 1000 ms interval takes effect once something starts
  // it.
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
}

}  // namespace
