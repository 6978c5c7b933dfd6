// Files dropped on the window: each goes to its page as on the command line and is opened by
// that page's own "Open"; a folder dropped on the explorer page is packed by the builder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PageSamples.h"
#include "base/Files.h"

namespace {

using namespace page_samples;

class DropFiles : public PageFilesTest {
protected:
  // A drag of `paths` entering `target`, moving over it and dropped there, as the desktop
  // delivers it; true when the window took the drop. What a drop does runs once the drop
  // has returned, from the event loop.
  bool drop(QWidget& target, const QStringList& paths, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    data.setText(paths.join('\n'));  // as file managers offer it: a text box would take this
    return deliver(target, data, actions);
  }
  bool deliver(QWidget& target, const QMimeData& data, Qt::DropActions actions) {
    const QPoint centre = target.rect().center();
    QDragEnterEvent enter(centre, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(centre, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    if (!enter.isAccepted() || !move.isAccepted()) return false;
    QDropEvent dropped(centre, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction) << "a move would let the source delete the file";
    QApplication::processEvents();
    return dropped.isAccepted();
  }
  void expectNoMessages() {
    for (const auto& text : platform.exceptions) ADD_FAILURE() << "error: " << text.toStdString();
    for (const auto& box : platform.boxes) ADD_FAILURE() << "message: " << box.text.toStdString();
  }
  QTreeWidget& tree() { return *find<QTreeWidget>("TreeView1"); }
  QListWidget& languages() { return *find<QListWidget>("LangListBox"); }
  QComboBox& images() { return *find<QComboBox>("ImageListCmb"); }
};

TEST_F(DropFiles, EachKindOpensOnItsPageWithoutADialog) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* page;
    std::function<bool()> opened;
  } cases[] = {
      {"System.cnt", smallContainer(), "MainSht", [&] { return tree().topLevelItemCount() == 1; }},
      {"strings", smallTable(), "RSRSht", [&] { return languages().count() == 1; }},  // its version byte
      {"logo.bin", smallArchive(), "RBMSht", [&] { return images().count() == 1; }},  // its header
      {"boot.cnt", rsrc2Like(34408), "RBMSht", [&] { return find("ExtractMMFInBtn")->isEnabled(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    find<QTabWidget>("PageControl1")->setCurrentIndex(3);  // dropped while the credits show
    const QString file = write(c.name, c.bytes);
    EXPECT_TRUE(drop(frm, {file}));
    EXPECT_EQ(currentPage(), c.page);
    EXPECT_EQ(status(), file);
    EXPECT_TRUE(c.opened());
  }
  EXPECT_TRUE(platform.openDialogs.empty()) << "the dialogs were answered without being shown";
  expectNoMessages();
}

TEST_F(DropFiles, SeveralLandOnTheirPagesInTurnAndTheLastPageStays) {
  const QString container = write("System.cnt", smallContainer());
  const QString table = write("strings.rsr", smallTable());
  const QString archive = write("logo.rbm", smallArchive());
  EXPECT_TRUE(drop(frm, {container, archive, table}));
  EXPECT_EQ(tree().topLevelItemCount(), 1);
  EXPECT_EQ(images().count(), 1);
  EXPECT_EQ(languages().count(), 1);
  EXPECT_EQ(currentPage(), "RSRSht");
  EXPECT_EQ(status(), table);

  EXPECT_TRUE(drop(frm, {table, container}));
  EXPECT_EQ(currentPage(), "MainSht");
  EXPECT_EQ(status(), container);
  EXPECT_TRUE(platform.openDialogs.empty());
  expectNoMessages();
}

// The message and errors are those the command line gives for the same names; the other
// files of the drop still open, and a pipe is refused without waiting for a writer.
TEST_F(DropFiles, WhatNoPageTakesIsToldAsOnTheCommandLine) {
  const QString notes = write("notes.txt", {'h', 'i'});
  const QString pipe = pathText("pipe.rsr");
  ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  const QString table = write("strings.rsr", smallTable());
  frm.openFiles({notes, pipe});
  const auto commandLineBoxes = platform.boxes;
  const auto commandLineErrors = platform.exceptions;
  ASSERT_EQ(commandLineBoxes.size(), 1u);
  ASSERT_EQ(commandLineErrors.size(), 1u);
  platform.boxes.clear();
  platform.exceptions.clear();

  EXPECT_TRUE(drop(frm, {notes, pipe, table}));
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, commandLineBoxes[0].text, commandLineBoxes[0].caption, MsgIcon::Error, &frm);
  EXPECT_EQ(platform.exceptions, commandLineErrors);
  EXPECT_TRUE(platform.exceptions[0].contains("pipe.rsr")) << platform.exceptions[0].toStdString();
  EXPECT_EQ(currentPage(), "RSRSht");
  EXPECT_EQ(status(), table);
}

TEST_F(DropFiles, AFolderOnTheExplorerPageIsPackedByTheBuilder) {
  const auto folder = folder_.path() / "System";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a.txt", std::ios::binary) << "hello";
  const QString saved = pathText("packed.cnt");
  platform.saveAnswers.push_back(saved);
  find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  EXPECT_TRUE(drop(frm, {QString::fromStdString(folder.string())}));

  EXPECT_TRUE(platform.folderTitles.empty()) << "the folder browser was answered without being shown";
  EXPECT_EQ(find<QPlainTextEdit>("Memo1")->toPlainText(), "Guardando a.txt");
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, "Size:   0kb");
  ASSERT_EQ(platform.saveDialogs.size(), 1u);
  EXPECT_EQ(platform.saveDialogs[0].filter, "RSRC files             (*.cnt) | *.cnt");
  EXPECT_EQ(tolvane::readWholeFile(saved.toStdString()), smallContainer());
  EXPECT_TRUE(platform.exceptions.empty());
  EXPECT_EQ(currentPage(), "MainSht");

  // The builder's own button still asks for its folder.
  platform.folderAnswers.push_back(std::nullopt);
  find<QAbstractButton>("NewRSRCBtn")->click();
  EXPECT_EQ(platform.folderTitles.size(), 1u);
}

// Elsewhere a folder is what it is on the command line: no file any page opens.
TEST_F(DropFiles, AFolderOnAnotherPageIsRefusedAsTheCommandLineRefusesIt) {
  const QString folder = pathText("System");
  std::filesystem::create_directories(folder.toStdString());
  find<QTabWidget>("PageControl1")->setCurrentIndex(2);
  EXPECT_TRUE(drop(frm, {folder}));
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_TRUE(platform.exceptions[0].contains(folder)) << platform.exceptions[0].toStdString();
  EXPECT_TRUE(platform.saveDialogs.empty());
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(currentPage(), "RSRSht");
}

// Files dropped on a text box open like any others, and the box keeps its text; a drag of
// plain text, or one that only offers to move the files, is left to the controls.
TEST_F(DropFiles, TheWindowTakesFilesWhereverTheyAreDroppedAndNothingElse) {
  auto* memo = find<QPlainTextEdit>("Memo1");
  memo->setPlainText("notes");
  const QString table = write("strings.rsr", smallTable());
  for (QWidget* target : {static_cast<QWidget*>(memo), memo->viewport(), find("TimeTxt")}) {
    SCOPED_TRACE(target->objectName().toStdString());
    find<QTabWidget>("PageControl1")->setCurrentIndex(0);
    EXPECT_TRUE(drop(*target, {table}));
    EXPECT_EQ(currentPage(), "RSRSht");
  }
  EXPECT_EQ(memo->toPlainText(), "notes");

  QMimeData text;
  text.setText(table);
  EXPECT_FALSE(deliver(frm, text, Qt::CopyAction));
  EXPECT_FALSE(drop(frm, {table}, Qt::MoveAction));
  QMimeData remote;
  remote.setUrls({QUrl("https://example.org/strings.rsr")});
  EXPECT_FALSE(deliver(frm, remote, Qt::CopyAction));
  expectNoMessages();
}

}  // namespace
