// The RSR page driven through its controls, with dialogs answered by the scripted platform.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FaultWalk.h"
#include "FolderNames.h"
#include "ScriptedPlatform.h"
#include "base/Files.h"
#include "main/MainFrm.h"
#include "rsr/RsrFormat.h"

namespace {

namespace fs = std::filesystem;
using tolvane::RSRTable;

// Builds a version 1 table with one language entry per id, and strings[i] belongs to langIds[i].
// Nothing compares the two lengths, so a caller must pass as many lists as ids, with {} for a
// language without strings. tableOf({2}, {{"Nein"}}) gives LangCount 1 and a single string.
RSRTable tableOf(std::vector<std::uint32_t> langIds, std::vector<std::vector<std::string>> strings) {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.Opaque = 9;
  table.Header.LangCount = static_cast<std::uint32_t>(langIds.size());
  // The id is the last of the four fields; the first three are the same for each language, so
  // tables built here differ only in ids, count and strings.
  for (const auto id : langIds) table.Header.Langs.push_back({1, 2, 0, id});
  table.RSRStrings = std::move(strings);
  return table;
}

// Five languages in an order of their own, with names in Windows-1252, "??", an empty
// name and a LangId outside the name table.
RSRTable sampleTable() {
  return tableOf({3, 1, 7, 16, 40}, {{"Ouvrir", "Fen\xEAtre", "Caract\xE8re \x80"},
                                     {"Open", "Window", "Character \x80"},
                                     {"?"},
                                     {},
                                     {"forty", "", "x"}});
}

// Collects the lines from top to bottom, so one comparison checks number, order and text together.
// An empty line stays in the result as an empty string.
QStringList linesOf(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

// Each test gets its own folder, scripted platform and main window. A test queues the answers to
// the dialogs, clicks the real buttons, and then looks at the controls and at what platform_
// recorded. The order of the members matters: they are destroyed from the last to the first, so
// the window goes before the platform it uses and the folder goes last.
class RsrPageTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
    // The window works with this very platform_ object, so answers queued later reach it and its
    // dialogs show up in the recorded lists.
    window_ = std::make_unique<TMainFrm>(platform_);
  }
  void TearDown() override {
    // Ends the window while the platform and the folder still exist, whatever the test left open.
    window_.reset();
  }

  template <class T>
  T& control(const char* name) {
    // The search covers nested children and matches both the object name and the type, so a
    // control of another class is also not found. The throw then fails the test with the control's
    // name, where a null pointer would crash the whole run.
    auto* found = window_->findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return *found;
  }
  QListWidget& langs() { return control<QListWidget>("LangListBox"); }
  QListWidget& strings() { return control<QListWidget>("RSRStringList"); }
  QString langCount() { return control<QLabel>("LangNumLbl").text(); }
  QString stringCount() { return control<QLabel>("StringNumLbl").text(); }
  QString status() { return control<QStatusBar>("StatusBar1").currentMessage(); }

  // Puts the file in the test's folder, replacing one of the same name, and returns the path in
  // the form the dialog answers take.
  QString write(const char* name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_ / name;
    tolvane::writeWholeFile(path, bytes);
    return QString::fromStdString(path.string());
  }
  // The answer has to be queued before the click, because click() runs the handler, dialog
  // included, before it returns. When open() comes back, the page is already in its final state.
  void open(const QString& path) {
    platform_.openAnswers.push_back(path);
    control<QPushButton>("OpenRSRBtn").click();
  }
  void save(const QString& path) {
    platform_.saveAnswers.push_back(path);
    control<QPushButton>("SaveRSRBtn").click();
  }
  // An empty optional stands for Cancel, a text for OK with that text. The answer is only used if
  // the page really asks, so the tests in which no question may appear click the button
  // themselves.
  void change(std::optional<QString> answer) {
    platform_.inputAnswers.push_back(std::move(answer));
    control<QPushButton>("ChangeRSRBtn").click();
  }
  // Reads a saved file with ReadRSR instead of through the page, so that a fault in the display
  // cannot hide one in the file. A refused table throws, which fails the test at once.
  RSRTable readBack(const QString& path) {
    auto table = tolvane::ReadRSR(tolvane::readWholeFile(path.toStdString()));
    if (!table) throw std::runtime_error("rejected");
    return *table;
  }

  // A click with the left button on a line, as the mouse gives it: press, then release.
  void click(QListWidget& list, int row) {
    // The position comes from the laid-out line, in viewport coordinates. For that reason the
    // events go to the viewport and not to the list itself.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The last but one argument is the state of the buttons after the event: the left one is
      // down at the press and no longer down at the release.
      QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list.viewport(), &event);
    }
  }

  fs::path dir_;
  ScriptedPlatform platform_;
  std::unique_ptr<TMainFrm> window_;
};

// Cancel must leave even the captions alone. They still have their initial wording, "languages"
// and "chains"; an open that gets past the dialog writes "lenguajes" and "cadenas", so the wording
// shows whether the handler went on.
TEST_F(RsrPageTest, CancelledOpenChangesNothing) {
  const QString statusBefore = status();
  platform_.openAnswers.push_back(std::nullopt);
  control<QPushButton>("OpenRSRBtn").click();

  ASSERT_EQ(platform_.openDialogs.size(), 1u);
  const auto& dialog = platform_.openDialogs[0];
  EXPECT_EQ(dialog.filter, "Archivo RSR (*.rsr) | *.rsr");
  EXPECT_EQ(dialog.defaultExt, "RSR");
  EXPECT_TRUE(dialog.pathMustExist);
  EXPECT_TRUE(dialog.fileMustExist);
  EXPECT_EQ(status(), statusBefore);
  EXPECT_EQ(langCount(), "Total: 0 languages");
  EXPECT_EQ(stringCount(), "Total: 0 chains");
  EXPECT_EQ(langs().count(), 0);
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_TRUE(platform_.exceptions.empty());
}

TEST_F(RsrPageTest, OpenListsLanguagesAndSelectingOneShowsItsStrings) {
  const auto path = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  open(path);

  EXPECT_EQ(status(), path);
  EXPECT_EQ(linesOf(langs()),
            (QStringList{QString::fromUtf8("Fran\u00e7ais"), "English", "??", "", "40"}));
  // Opening selects no language, which is why the string list is still empty below although the
  // first language has three strings.
  EXPECT_TRUE(langs().selectedItems().isEmpty());
  EXPECT_EQ(langCount(), "Total: 5 lenguajes");
  EXPECT_EQ(strings().count(), 0);
  EXPECT_EQ(stringCount(), "Total: 0 cadenas");

  langs().setCurrentRow(0);
  EXPECT_EQ(linesOf(strings()),
            (QStringList{"Ouvrir", QString::fromUtf8("Fen\u00eatre"),
                         QString::fromUtf8("Caract\u00e8re \u20ac")}));
  EXPECT_EQ(stringCount(), "Total: 3 cadenas");

  // Goes from a list of three strings to the language with none, so the empty list that follows
  // cannot be a leftover of having shown nothing yet.
  langs().setCurrentRow(4);
  EXPECT_EQ(linesOf(strings()), (QStringList{"forty", "", "x"}));
  langs().setCurrentRow(3);
  EXPECT_EQ(strings().count(), 0);
  EXPECT_EQ(stringCount(), "Total: 0 cadenas");

  // The keyboard selects too.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // Row 3 is current, so Down moves to row 4, the language "40" with its three strings.
  QApplication::sendEvent(&langs(), &down);
  EXPECT_EQ(linesOf(strings()), (QStringList{"forty", "", "x"}));

  // Deselecting the language only clears the strings.
  langs().setCurrentRow(1);
  // clearSelection() leaves row 1 current and only takes the highlight away. The handler therefore
  // meets a current row without a selection and must go by the selection.
  langs().clearSelection();
  EXPECT_EQ(strings().count(), 0);
  EXPECT_TRUE(platform_.exceptions.empty());
}

TEST_F(RsrPageTest, RejectedFileKeepsTheTableLoadedBefore) {
  auto bad = tolvane::WriteRSR(tableOf({2}, {{"Nein"}}));
  // Changes the first byte of an otherwise valid file from version 1 to 2, so the version is the
  // only reason to refuse it.
  bad[0] = 2;
  const auto rejected = write("v2.rsr", bad);

  // With nothing loaded before, the count is 0 in the Spanish caption.
  open(rejected);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  expectBox(platform_, 0, QString::fromUtf8("Fichero RSR incorrecto o versi\u00f3n no soportada.\r\nInformar a Trobel"),
            "ERROR", MsgIcon::Error, window_.get());
  EXPECT_EQ(langCount(), "Total: 0 lenguajes");
  EXPECT_EQ(stringCount(), "Total: 0 cadenas");

  const auto valid = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  open(valid);
  // Fills the string list first; otherwise the zero after the rejected open would prove nothing.
  langs().setCurrentRow(1);
  ASSERT_EQ(strings().count(), 3);

  open(rejected);
  EXPECT_EQ(platform_.boxes.size(), 2u);
  // The status bar names the rejected file although the languages listed are still those of
  // sample.rsr. The path is shown for the attempt, not for the table held.
  EXPECT_EQ(status(), rejected);
  EXPECT_EQ(langs().count(), 5);
  EXPECT_EQ(langCount(), "Total: 5 lenguajes");
  EXPECT_EQ(strings().count(), 0);
  EXPECT_EQ(stringCount(), "Total: 0 cadenas");

  // A later save writes the table loaded before.
  const auto saved = QString::fromStdString((dir_ / "saved.rsr").string());
  save(saved);
  // Comparing whole files also covers the header and the order of the languages, which the list on
  // the page shows only in part.
  EXPECT_EQ(tolvane::readWholeFile(saved.toStdString()), tolvane::WriteRSR(sampleTable()));
  EXPECT_TRUE(platform_.exceptions.empty());
}

TEST_F(RsrPageTest, ReadFailureIsReportedAndKeepsTheTableLoadedBefore) {
  const auto valid = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  auto cutBytes = tolvane::WriteRSR(tableOf({1, 2}, {{"a"}, {"b"}}));
  // With two languages the first block header starts at byte 44. A file of 50 bytes leaves 6 of
  // the 12 bytes it needs, so reading stops inside that header, as the expected message says.
  cutBytes.resize(50);
  const auto cut = write("cut.rsr", cutBytes);

  open(valid);
  open(cut);
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_EQ(platform_.exceptions[0],
            "Read beyond end of file: the block header of RSR language 0 needs 12 bytes at offset "
            "44, the file has 50 bytes");
  // A truncated file travels as an exception to the central handler, while an unsupported version
  // gives a message box. One failure must not be reported both ways.
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_EQ(langs().count(), 5);
  EXPECT_EQ(langCount(), "Total: 5 lenguajes");

  const auto saved = QString::fromStdString((dir_ / "saved.rsr").string());
  save(saved);
  EXPECT_EQ(tolvane::readWholeFile(saved.toStdString()), tolvane::WriteRSR(sampleTable()));

  open(QString::fromStdString((dir_ / "missing.rsr").string()));
  ASSERT_EQ(platform_.exceptions.size(), 2u);
  EXPECT_TRUE(platform_.exceptions[1].startsWith("Cannot open file")) << platform_.exceptions[1].toStdString();
}

TEST_F(RsrPageTest, ChangedStringSurvivesSwitchingAndIsSaved) {
  const auto path = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  open(path);
  langs().setCurrentRow(0);
  strings().setCurrentRow(1);

  // Both new characters exist in Windows-1252: à is E0 and the euro sign is 80. The text can
  // therefore be stored, unlike those in TextThatCannotBeStoredIsRefused.
  change(QString::fromUtf8("Fen\u00eatre \u00e0 \u20ac"));
  ASSERT_EQ(platform_.inputs.size(), 1u);
  EXPECT_EQ(platform_.inputs[0].caption, "Modificar Cadena");
  EXPECT_EQ(platform_.inputs[0].prompt, "Introduzca la nueva cadena:");
  EXPECT_EQ(platform_.inputs[0].value, QString::fromUtf8("Fen\u00eatre"));
  EXPECT_EQ(platform_.inputs[0].maxLength, 255);
  EXPECT_EQ(strings().item(1)->text(), QString::fromUtf8("Fen\u00eatre \u00e0 \u20ac"));
  EXPECT_EQ(strings().currentRow(), 1);
  EXPECT_EQ(stringCount(), "Total: 3 cadenas");

  // Cancel yields the preset: the string stays as it is.
  strings().setCurrentRow(0);
  change(std::nullopt);
  EXPECT_EQ(strings().item(0)->text(), "Ouvrir");

  // Going to another language and back fills the list anew from the table, which shows that the
  // change reached the table and not only the visible line.
  langs().setCurrentRow(1);
  langs().setCurrentRow(0);
  EXPECT_EQ(strings().item(1)->text(), QString::fromUtf8("Fen\u00eatre \u00e0 \u20ac"));

  // Saving does not change the display.
  const auto saved = QString::fromStdString((dir_ / "changed.rsr").string());
  save(saved);
  ASSERT_EQ(platform_.saveDialogs.size(), 1u);
  const auto& dialog = platform_.saveDialogs[0];
  EXPECT_EQ(dialog.filter, "Archivo RSR (*.rsr) | *.rsr");
  EXPECT_EQ(dialog.defaultExt, "RSR");
  EXPECT_TRUE(dialog.overwritePrompt);
  EXPECT_TRUE(dialog.pathMustExist);
  // Saving under another name does not move the page to that file: the status still shows the path
  // that was opened.
  EXPECT_EQ(status(), path);
  EXPECT_EQ(strings().count(), 3);

  auto expected = sampleTable();
  expected.RSRStrings[0][1] = "Fen\xEAtre \xE0 \x80";
  // The strings are compared first because a difference there is readable; the byte comparison
  // after it covers the rest of the file.
  EXPECT_EQ(readBack(saved).RSRStrings, expected.RSRStrings);
  EXPECT_EQ(tolvane::readWholeFile(saved.toStdString()), tolvane::WriteRSR(expected));
  EXPECT_TRUE(platform_.exceptions.empty());
}

// The dialog limits typing to 255 characters, but a string of 300 may already be in the file.
// Passing it through OK unedited must not cut it down to the limit.
TEST_F(RsrPageTest, LongPresetSurvivesOkWhole) {
  const std::string longText(300, 'w');
  const auto path = write("long.rsr", tolvane::WriteRSR(tableOf({1}, {{"a", longText}})));
  open(path);
  langs().setCurrentRow(0);
  strings().setCurrentRow(1);
  change(QString::fromStdString(longText));  // OK without an edit yields the preset
  ASSERT_EQ(platform_.inputs.size(), 1u);
  EXPECT_EQ(platform_.inputs[0].value.size(), 300);

  const auto saved = QString::fromStdString((dir_ / "saved.rsr").string());
  save(saved);
  EXPECT_EQ(readBack(saved).RSRStrings[0][1], longText);
}

TEST_F(RsrPageTest, TextThatCannotBeStoredIsRefused) {
  const auto path = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  open(path);
  langs().setCurrentRow(1);
  strings().setCurrentRow(0);

  // The ř of the first text has no code in Windows-1252, though its í has one. The second text
  // holds a null character between a and b; adding QChar(0) to a QString keeps it, where a plain
  // literal would end there.
  const QString refused[] = {QString::fromUtf8("Otev\u0159\u00edt"), QString("a") + QChar(0) + "b"};
  for (const auto& text : refused) change(text);
  ASSERT_EQ(platform_.boxes.size(), 2u);
  for (const auto& box : platform_.boxes) {
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.icon, MsgIcon::Error);
    // Only the common end of the message is checked, since the reason before it differs between
    // the two texts.
    EXPECT_TRUE(box.text.endsWith("The string was not changed.")) << box.text.toStdString();
  }
  EXPECT_EQ(strings().item(0)->text(), "Open");

  const auto saved = QString::fromStdString((dir_ / "saved.rsr").string());
  save(saved);
  EXPECT_EQ(tolvane::readWholeFile(saved.toStdString()), tolvane::WriteRSR(sampleTable()));
}

TEST_F(RsrPageTest, NothingToChangeOrSave) {
  // No table: Change does nothing, Save says so and asks for no file.
  control<QPushButton>("ChangeRSRBtn").click();
  control<QPushButton>("SaveRSRBtn").click();
  EXPECT_TRUE(platform_.inputs.empty());
  EXPECT_TRUE(platform_.saveDialogs.empty());
  ASSERT_EQ(platform_.boxes.size(), 1u);
  expectBox(platform_, 0, "No RSR table is loaded.", "ERROR", MsgIcon::Error, window_.get());

  // A language selected but no string: still nothing to change.
  open(write("sample.rsr", tolvane::WriteRSR(sampleTable())));
  // Selecting a language selects none of its strings, so Change has no target and must not open
  // its dialog.
  langs().setCurrentRow(0);
  control<QPushButton>("ChangeRSRBtn").click();
  EXPECT_TRUE(platform_.inputs.empty());

  // A cancelled save writes nothing.
  platform_.saveAnswers.push_back(std::nullopt);
  control<QPushButton>("SaveRSRBtn").click();
  EXPECT_EQ(platform_.saveDialogs.size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "saved.rsr"));

  // A target that cannot be created is reported.
  save(QString::fromStdString((dir_ / "no-such-folder" / "saved.rsr").string()));
  // The folder does not exist, so the file cannot be created. The count of one also shows that
  // nothing earlier in this test raised an exception.
  EXPECT_EQ(platform_.exceptions.size(), 1u);
}

// The case: a rejected open empties the string list but keeps the language
// highlighted; clicking that language shows its strings again.
TEST_F(RsrPageTest, EveryClickOnALanguageShowsItsStringsOnce) {
  const auto valid = write("sample.rsr", tolvane::WriteRSR(sampleTable()));
  auto badBytes = tolvane::WriteRSR(tableOf({2}, {{"Nein"}}));
  badBytes[0] = 2;
  const auto rejected = write("v2.rsr", badBytes);
  window_->show();
  int runs = 0;  // the handler empties the string list first, every time it runs
  // Clearing a QListWidget resets its model even when it is already empty, so each run of the
  // handler counts once, also after the rejected open.
  const auto counting = QObject::connect(strings().model(), &QAbstractItemModel::modelReset, [&runs] { ++runs; });
  // The lambda refers to the local runs, but the list lives until TearDown. Without the
  // disconnect, a reset after the end of the test would write to a variable that is gone.
  const auto stopCounting = qScopeGuard([&] { QObject::disconnect(counting); });

  open(valid);
  // Opening a file empties the string list too, so the count starts again just before each click.
  runs = 0;
  click(langs(), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(strings().count(), 3);

  open(rejected);
  ASSERT_EQ(strings().count(), 0);
  ASSERT_TRUE(langs().item(1)->isSelected());
  runs = 0;
  click(langs(), 1);  // the line already selected
  // Clicking the selected line changes no selection, so a handler tied to selection changes alone
  // would not run. One that answered both signals without care would run twice on the first click
  // above.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(linesOf(strings()), (QStringList{"Open", "Window", "Character \u20ac"}));
  EXPECT_EQ(stringCount(), "Total: 3 cadenas");

  runs = 0;
  click(langs(), 1);
  click(langs(), 0);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(strings().item(0)->text(), "Ouvrir");

  runs = 0;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&langs(), &down);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(strings().item(0)->text(), "Open");
  EXPECT_TRUE(platform_.exceptions.empty());
}

// Counts of five digits: each count label grows with its text from where it stands.
TEST_F(RsrPageTest, CountLabelsShowTheirWholeText) {
  // All 10000 languages share the id 1, and only the first has strings. That gives both labels
  // five digits with a small file.
  std::vector<std::uint32_t> ids(10000, 1);
  std::vector<std::vector<std::string>> lists(10000);
  lists[0].assign(12345, "s");
  open(write("big.rsr", tolvane::WriteRSR(tableOf(ids, lists))));
  langs().setCurrentRow(0);
  const struct {
    const char* name;
    QPoint place;
    const char* text;
  } labels[] = {{"LangNumLbl", {8, 502}, "Total: 10000 lenguajes"},
                {"StringNumLbl", {8, 576}, "Total: 12345 cadenas"}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    const auto& label = control<QLabel>(l.name);
    EXPECT_EQ(label.text(), l.text);
    EXPECT_EQ(label.pos(), l.place);
    // The size hint is the room the current text needs, so a label narrower or lower than it would
    // cut the text. The position is checked as well because the label may only grow to the right
    // and down.
    EXPECT_GE(label.width(), label.sizeHint().width());
    EXPECT_GE(label.height(), label.sizeHint().height());
  }
}

// Each step of saving over the open file failed in turn: the file keeps its bytes, no
// temporary file stays beside it, the central handler tells why, and the page keeps the
// changed string, unsaved, for another try.
TEST_F(RsrPageTest, AFailureAtAnyStepOfTheSaveKeepsTheFileAndTheChange) {
  const auto original = tolvane::WriteRSR(sampleTable());
  const auto path = write("sample.rsr", original);
  open(path);
  langs().setCurrentRow(1);
  strings().setCurrentRow(0);
  change(QStringLiteral("Open all"));
  const auto names = [this] { return tolvane::testing::namesIn(dir_); };
  tolvane::testing::walkFaults(
      [&] {
        // Every round starts from the original file and an empty list of exceptions, so the single
        // exception expected below belongs to the step that failed in this round. The changed
        // string is not restored: it has to outlast all rounds.
        write("sample.rsr", original);
        platform_.exceptions.clear();
      },
      [&] { save(path); },
      [&](const tolvane::testing::FaultPoint& point) {
        EXPECT_EQ(tolvane::readWholeFile(path.toStdString()), original);
        // Listing the whole folder catches a forgotten temporary file under whatever name it was
        // given.
        EXPECT_EQ(names(), std::set<std::string>{"sample.rsr"});
        ASSERT_EQ(platform_.exceptions.size(), 1u);
        // The expected text follows the step: failing to create and failing to write have their
        // own wording, and the system's text for the injected error comes last.
        EXPECT_EQ(platform_.exceptions[0],
                  QString(tolvane::testing::failsToCreate(point.step) ? "Cannot create file \""
                                                                      : "Cannot write file \"") +
                      path + "\". " + std::strerror(tolvane::testing::realisticError(point.step)));
        EXPECT_TRUE(platform_.boxes.empty());
        EXPECT_EQ(strings().item(0)->text(), "Open all");
      });
  // The same page saves once more without faults. The new string gets into the file only if none
  // of the failed attempts lost it or left the page unable to save.
  save(path);
  auto expected = sampleTable();
  expected.RSRStrings[1][0] = "Open all";
  EXPECT_EQ(readBack(path).RSRStrings, expected.RSRStrings) << "the change is saved once the disk lets it";
}

}  // namespace
