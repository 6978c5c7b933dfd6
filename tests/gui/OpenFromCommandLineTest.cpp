// Files named on the window's command line: each is placed on its page by content, then by
// name, and opened by that page's own "Open" with the dialog's answer given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "PageSamples.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "main/FilePlacement.h"

namespace {

namespace fs = std::filesystem;
using namespace page_samples;

// Follows a file from its head and name to the page that opens it. The placement tests call
// readFileHead and placeFile directly on files written to a scratch folder. The window tests hand
// paths to frm.openFiles and then look at the current page, the status bar, the page's controls
// and the scripted platform, which records dialogs, message boxes and errors. A sample has to be
// on disk before it is placed, because its content counts before its name.
class Placement : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path write(const std::string& name, const Bytes& bytes) {
    tolvane::writeWholeFile(folder_.path() / name, bytes);
    return folder_.path() / name;
  }
  // Reads the head back from disk and passes it on with the path, so that content and name can
  // both decide.
  FilePage place(const std::string& name, const Bytes& bytes) {
    const auto path = write(name, bytes);
    return placeFile(readFileHead(path), path);
  }
};

TEST_F(Placement, ContentDecidesFirstThenTheNameThenTheRsrVersionByte) {
  // rsrc2Like(34408) goes to the RSRC2 page even under the bare name "boot"; it has 34408 - 0x8000
  // = 1640 bytes from the magic word to its end. One byte less leaves the name to decide, and .cnt
  // leads to the explorer. Bytes{7} under "Strings.RSR" goes by its name, matched without regard
  // to case.
  const struct {
    const char* name;
    Bytes bytes;
    FilePage page;
  } cases[] = {
      {"boot.cnt", rsrc2Like(34408), FilePage::Rsrc2},
      {"boot", rsrc2Like(40000), FilePage::Rsrc2},
      {"short.cnt", rsrc2Like(34407), FilePage::Explorer},  // too short for an RSRC2 file
      {"logo.bin", le32s({0, 256, 3}), FilePage::Rbm},      // an RBM header beats the name
      {"logo.rbm", le32s({1, 256, 3}), FilePage::Rbm},
      {"System.cnt", smallContainer(), FilePage::Explorer},  // first byte 1, like an RSR table
      {"FIRMWARE.BIN", smallContainer(), FilePage::Explorer},
      {"strings.rsr", smallTable(), FilePage::Rsr},
      {"strings", smallTable(), FilePage::Rsr},
      {"Strings.RSR", Bytes{7}, FilePage::Rsr},
      {"notes.txt", Bytes{'h', 'i'}, FilePage::Unknown},
      {"empty", Bytes{}, FilePage::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(place(c.name, c.bytes), c.page) << c.name;
}

TEST_F(Placement, OnlyRegularFilesAreLookedAt) {
  const auto fifo = folder_.path() / "pipe.rsr";
  // Opening a pipe for reading normally blocks until a writer appears, so readFileHead has to
  // reject it by its type first; otherwise the test would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(readFileHead(fifo), tolvane::Error);
  EXPECT_THROW(readFileHead(folder_.path()), tolvane::Error);
  EXPECT_THROW(readFileHead(folder_.path() / "missing.rbm"), tolvane::Error);
}

class OpenFromCommandLine : public PageFilesTest {};

TEST_F(OpenFromCommandLine, EachFileOpensOnItsPageWithoutADialog) {
  const QString container = write("System.cnt", smallContainer());
  // One window takes four calls in turn, so the later steps also show that a file left open on
  // another page doesn't get in the way.
  frm.openFiles({container});
  EXPECT_EQ(currentPage(), "MainSht");
  EXPECT_EQ(status(), container);
  ASSERT_EQ(find<QTreeWidget>("TreeView1")->topLevelItemCount(), 1);
  EXPECT_EQ(find<QTreeWidget>("TreeView1")->topLevelItem(0)->text(0), "System");

  const QString table = write("strings.rsr", smallTable());
  frm.openFiles({table});
  EXPECT_EQ(currentPage(), "RSRSht");
  EXPECT_EQ(status(), table);
  EXPECT_EQ(find<QListWidget>("LangListBox")->count(), 1);

  const QString archive = write("logo.bin", smallArchive());  // its header, not its name, places it
  frm.openFiles({archive});
  EXPECT_EQ(currentPage(), "RBMSht");
  EXPECT_EQ(status(), archive);
  EXPECT_EQ(find<QComboBox>("ImageListCmb")->count(), 1);

  const QString startup = write("boot.cnt", rsrc2Like(34408));  // its magic, not its name, places it
  frm.openFiles({startup});
  EXPECT_EQ(currentPage(), "RBMSht");
  EXPECT_EQ(status(), startup);
  EXPECT_TRUE(find<QWidget>("OpenRSRC2Btn")->isEnabled());
  // The RBM and RSRC2 halves share the page RBMSht, so the page name can't tell which of them took
  // the file. This button can, as it is disabled at the start.
  EXPECT_TRUE(find<QWidget>("ExtractMMFInBtn")->isEnabled()) << "the RSRC2 half has the file open";

  EXPECT_TRUE(platform.openDialogs.empty()) << "the dialogs were answered without being shown";
  // Reports the recorded texts themselves, which a bare check for an empty list would hide.
  for (const auto& text : platform.exceptions) ADD_FAILURE() << "error: " << text.toStdString();
  for (const auto& box : platform.boxes) ADD_FAILURE() << "message: " << box.text.toStdString();
}

TEST_F(OpenFromCommandLine, TheAnswerIsGivenOnceAndLaterOpensAskAgain) {
  const QString container = write("System.cnt", smallContainer());
  frm.openFiles({container});
  // Queues a cancelled answer for the dialog the click is about to ask for, so no other file is
  // opened.
  platform.openAnswers.push_back(std::nullopt);
  find<QPushButton>("Button1")->click();
  // One entry in total means that openFiles asked for no dialog and the click for one.
  ASSERT_EQ(platform.openDialogs.size(), 1u) << "a click after the command line shows the dialog";
  EXPECT_EQ(platform.openDialogs[0].fileName, container) << "the dialog keeps the file opened";
}

TEST_F(OpenFromCommandLine, AFileNoPageTakesIsAMessageAndTheRestStillOpen) {
  const QString notes = write("notes.txt", {'h', 'i'});
  const QString missing = pathText("gone.rsr");
  const QString table = write("strings.rsr", smallTable());
  // The good file comes last, so it opens only if neither of the two before it ends the run.
  frm.openFiles({notes, missing, table});

  // The two failures take different ways: a readable file that fits no page gives a message box,
  // while the missing one arrives as an exception text.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_TRUE(platform.boxes[0].text.contains(notes)) << platform.boxes[0].text.toStdString();
  EXPECT_EQ(platform.boxes[0].icon, MsgIcon::Error);
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_TRUE(platform.exceptions[0].contains("gone.rsr")) << platform.exceptions[0].toStdString();
  EXPECT_EQ(currentPage(), "RSRSht");
  EXPECT_EQ(status(), table);
}

}  // namespace
