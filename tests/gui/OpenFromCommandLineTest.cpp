// Files named on the window's command line: each is placed on its page by content, then by
// name, and opened by that page's own "Open" with the dialog's answer given.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include <sys/stat.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowTest.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "container/ContainerBytes.h"
#include "main/FilePlacement.h"
#include "rsr/RsrFormat.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes le32s(std::initializer_list<std::uint32_t> words) {
  tolvane::testing::ContainerBytes bytes;
  for (const auto word : words) bytes.u32(word);
  return bytes.bytes();
}

// `size` bytes with the RSRC2 magic word at 0x8000 and 1 x 1 pictures: an RSRC2 file without
// frames or sounds whose pictures are empty items.
Bytes rsrc2Like(std::size_t size) {
  Bytes bytes(size, 0);
  const auto header = le32s({0x5A5B5C5D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
  std::copy(header.begin(), header.end(), bytes.begin() + 0x8000);
  return bytes;
}

// A container whose System root holds one five-byte file.
Bytes smallContainer() {
  tolvane::testing::ContainerBytes bytes;
  bytes.header(1, 1).dirEntry("System", 64).u32(136).u32(0);
  bytes.record(0, 0, 1).fileEntry("a.txt", 128, 5).text(std::string("hello\0\0\0", 8));
  return bytes.bytes();
}

// An archive of one 2 x 2 image at BitFormat 16.
Bytes smallArchive() {
  Bytes bytes = le32s({0, 256, 1, /* index */ 256, 0, 28, 48,
                       /* image header */ 0, 0, 8, 0, 2, 2, 16, 0, 0, 28});
  bytes.insert(bytes.end(), {0x1F, 0x00, 0xC0, 0x07, 0x00, 0xF8, 0xDF, 0xFF});
  return bytes;
}

Bytes smallTable() {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 1;
  table.Header.Langs = {{0, 0, 0, 1}};
  table.RSRStrings = {{"Menu", "Exit"}};
  return tolvane::WriteRSR(table);
}

class Placement : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path write(const std::string& name, const Bytes& bytes) {
    tolvane::writeWholeFile(folder_.path() / name, bytes);
    return folder_.path() / name;
  }
  FilePage place(const std::string& name, const Bytes& bytes) {
    const auto path = write(name, bytes);
    return placeFile(readFileHead(path), path);
  }
};

TEST_F(Placement, ContentDecidesFirstThenTheNameThenTheRsrVersionByte) {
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
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(readFileHead(fifo), tolvane::Error);
  EXPECT_THROW(readFileHead(folder_.path()), tolvane::Error);
  EXPECT_THROW(readFileHead(folder_.path() / "missing.rbm"), tolvane::Error);
}

class OpenFromCommandLine : public WindowTest {
protected:
  TestFolder folder_;
  QString write(const std::string& name, const Bytes& bytes) {
    tolvane::writeWholeFile(folder_.path() / name, bytes);
    return QString::fromStdString((folder_.path() / name).string());
  }
  QString currentPage() { return find<QTabWidget>("PageControl1")->currentWidget()->objectName(); }
  QString status() { return find<QStatusBar>("StatusBar1")->currentMessage(); }
};

TEST_F(OpenFromCommandLine, EachFileOpensOnItsPageWithoutADialog) {
  const QString container = write("System.cnt", smallContainer());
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
  EXPECT_TRUE(find<QWidget>("ExtractMMFInBtn")->isEnabled()) << "the RSRC2 half has the file open";

  EXPECT_TRUE(platform.openDialogs.empty()) << "the dialogs were answered without being shown";
  for (const auto& text : platform.exceptions) ADD_FAILURE() << "error: " << text.toStdString();
  for (const auto& box : platform.boxes) ADD_FAILURE() << "message: " << box.text.toStdString();
}

TEST_F(OpenFromCommandLine, TheAnswerIsGivenOnceAndLaterOpensAskAgain) {
  const QString container = write("System.cnt", smallContainer());
  frm.openFiles({container});
  platform.openAnswers.push_back(std::nullopt);
  find<QPushButton>("Button1")->click();
  ASSERT_EQ(platform.openDialogs.size(), 1u) << "a click after the command line shows the dialog";
  EXPECT_EQ(platform.openDialogs[0].fileName, container) << "the dialog keeps the file opened";
}

TEST_F(OpenFromCommandLine, AFileNoPageTakesIsAMessageAndTheRestStillOpen) {
  const QString notes = write("notes.txt", {'h', 'i'});
  const QString missing = QString::fromStdString((folder_.path() / "gone.rsr").string());
  const QString table = write("strings.rsr", smallTable());
  frm.openFiles({notes, missing, table});

  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_TRUE(platform.boxes[0].text.contains(notes)) << platform.boxes[0].text.toStdString();
  EXPECT_EQ(platform.boxes[0].icon, MsgIcon::Error);
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_TRUE(platform.exceptions[0].contains("gone.rsr")) << platform.exceptions[0].toStdString();
  EXPECT_EQ(currentPage(), "RSRSht");
  EXPECT_EQ(status(), table);
}

}  // namespace
