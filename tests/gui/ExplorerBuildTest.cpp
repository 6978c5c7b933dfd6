// "Create new resource file" on the explorer page.
#include <cstring>

#include "ExplorerTestSupport.h"
#include "FaultWalk.h"

namespace {

class Build : public ExplorerFixture {
protected:
  // Creates the folder when no file has been written into it yet, so the path handed to the folder
  // browser names a real directory.
  QString folderPath(const std::string& relative) {
    std::filesystem::create_directories(dir / relative);
    return QString::fromStdString((dir / relative).string());
  }
};

// An empty optional plays the part of Cancel. The handler must ask once and stop there: without a
// folder there is nothing to size or save.
TEST_F(Build, CancellingTheFolderBrowserDoesNothing) {
  platform.folderAnswers.push_back(std::nullopt);
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_EQ(platform.folderTitles.size(), 1u);
  EXPECT_EQ(platform.folderTitles[0], "Pick a directory   ");
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.saveDialogs.empty());
}

// Follows one build from end to end: folder answer, packing, size box, save dialog, then the saved
// bytes. The exception list is checked first, so that a throw in the handler is reported with its
// own message instead of as a later mismatch.
TEST_F(Build, AFolderIsPackedWithProgressLinesThenSizedAndSaved) {
  writeFile("pack/a.txt", "hello");
  memo->setPlainText("earlier text");
  platform.folderAnswers.push_back(folderPath("pack"));
  const auto target = dir / "out.bin";
  platform.saveAnswers.push_back(QString::fromStdString(target.string()));
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();

  // The progress line is added below the text already in the memo, and one packed file lets
  // pending events in once.
  EXPECT_EQ(memo->toPlainText(), "earlier text\nGuardando a.txt");
  EXPECT_EQ(platform.processMessagesCalls, 1);
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "Size:   0kb", "Size  ", MsgIcon::None, &frm);
  ASSERT_EQ(platform.saveDialogs.size(), 1u);
  EXPECT_EQ(platform.saveDialogs[0].filter, "BIN files         (*.bin) | *.bin");
  EXPECT_EQ(platform.saveDialogs[0].defaultExt, "BIN");
  EXPECT_TRUE(platform.saveDialogs[0].overwritePrompt);

  tolvane::testing::ContainerBytes expected;  // the 136-byte container of one 5-byte file
  // The 8-byte header and the 48-byte root entry end at 56, the two u32 values at 64, where the
  // entry points. A 12-byte record and a 52-byte file entry bring the offset to 128, where the
  // data starts. It ends at 133, and three zero bytes round that up to 136, the value held in the
  // first u32.
  expected.header(1, 377).dirEntry("pack", 64).u32(136).u32(0).record(0, 0, 1);
  expected.fileEntry("a.txt", 128, 5).text("hello").text(std::string(3, '\0'));
  EXPECT_EQ(tolvane::readWholeFile(target), expected.bytes());

  // The built container opens with the packed folder as its only root.
  open(QString::fromStdString(target.string()));
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(node({"pack", "a.txt"})->childCount(), 0);
  tree->setCurrentItem(node({"pack", "a.txt"}));
  EXPECT_EQ(memo->toPlainText(), "hello");
}

TEST_F(Build, ASystemFolderIsOfferedAsCntAndProgressFollowsPackingOrder) {
  // The files are created in another order than the expected progress lines, which shows that
  // packing sorts: the files of sub come first, by name, and z.txt from System itself last.
  writeFile("System/z.txt", "1");
  writeFile("System/sub/b.bin", "22");
  writeFile("System/sub/a.bin", "333");
  // The hidden file is not packed, but its folder is: further down, empty is a node without
  // children.
  writeFile("System/empty/.hidden", "left out");
  platform.folderAnswers.push_back(folderPath("System"));
  platform.saveAnswers.push_back(QString::fromStdString((dir / "System.cnt").string()));
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();
  EXPECT_EQ(memo->toPlainText(), "Guardando a.bin\nGuardando b.bin\nGuardando z.txt");
  // For the folder pack the same button offered BIN; the name System switches both the filter and
  // the default extension.
  EXPECT_EQ(platform.saveDialogs[0].filter, "RSRC files             (*.cnt) | *.cnt");
  EXPECT_EQ(platform.saveDialogs[0].defaultExt, "CNT");
  const auto bytes = tolvane::readWholeFile(dir / "System.cnt");
  EXPECT_EQ(bytes[4], 1);

  open(QString::fromStdString((dir / "System.cnt").string()));
  auto* root = node({"System"});
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0), "empty");
  EXPECT_EQ(root->child(0)->childCount(), 0);
  EXPECT_EQ(node({"System", "sub"})->childCount(), 2);
}

// After the size and the save, an information box lists what was not packed.
TEST_F(Build, EntriesLeftOutAreListedAfterTheSave) {
  writeFile("pack/keep.txt", "keep");
  writeFile("pack/locked.txt", "lock");
  std::filesystem::permissions(dir / "pack/locked.txt", std::filesystem::perms(0444));
  writeFile("pack/.profile", "prof");
  // The relative target is resolved from the link's own folder, so this link does lead to
  // keep.txt. It is left out for being a link, not for being broken.
  std::filesystem::create_symlink("keep.txt", dir / "pack/link");
  platform.folderAnswers.push_back(folderPath("pack"));
  platform.saveAnswers.push_back(QString::fromStdString((dir / "out.bin").string()));
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();
  EXPECT_EQ(memo->toPlainText(), "Guardando keep.txt");
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].caption, "Size  ");
  expectBox(platform, 1,
            "3 entries were left out of the container (hidden entries, read-only files, links, pipes, devices and "
            "sockets are not packed):\n"
            ".profile: hidden\n"
            "link: a symbolic link\n"
            "locked.txt: read-only",
            "Left out", MsgIcon::Information, &frm);
  open(QString::fromStdString((dir / "out.bin").string()));
  EXPECT_EQ(node({"pack"})->childCount(), 1);

  // A long list is cut after 20 entries.
  for (int i = 10; i < 35; ++i) writeFile("many/.h" + std::to_string(i), "");
  // Together with .h10 to .h34, which are 25 files, this makes 26 entries, so the count takes in
  // subfolders too.
  writeFile("many/sub/.inner", "");
  platform.boxes.clear();
  platform.folderAnswers.push_back(folderPath("many"));
  platform.saveAnswers.push_back(QString::fromStdString((dir / "many.bin").string()));
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_EQ(platform.boxes.size(), 2u);
  const auto lines = platform.boxes[1].text.split('\n');
  // One heading, 20 entries and a closing line make 22. Starting at .h10, the twentieth name is
  // .h29, and 26 - 20 leaves 6 for the last line.
  ASSERT_EQ(lines.size(), 22);
  EXPECT_TRUE(lines[0].startsWith("26 entries were left out")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], ".h10: hidden");
  EXPECT_EQ(lines[20], ".h29: hidden");
  EXPECT_EQ(lines[21], "and 6 more");
}

// The size box comes before the save dialog, so one box remains even though the save is cancelled.
TEST_F(Build, CancellingTheSaveDialogWritesNothing) {
  writeFile("pack/a.txt", "hello");
  platform.folderAnswers.push_back(folderPath("pack"));
  platform.saveAnswers.push_back(std::nullopt);
  find<QToolButton>("NewRSRCBtn")->click();
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(everything(), (std::set<std::string>{"pack", "pack/a.txt"}));
}

// The name is one byte over the 44 an entry can hold. This failure is shown in a box of its own,
// so the central handler records nothing, and the build ends before the size box and the save
// dialog.
TEST_F(Build, AnUnpackableFolderIsRefusedInAnErrorBoxAndNothingIsSaved) {
  writeFile("pack/" + std::string(45, 'x'), "too long a name");
  platform.folderAnswers.push_back(folderPath("pack"));
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].caption, "ERROR");
  EXPECT_EQ(platform.boxes[0].icon, MsgIcon::Error);
  EXPECT_TRUE(platform.boxes[0].text.startsWith("Name too long for a container entry (45 bytes, at most 44): "))
      << platform.boxes[0].text.toStdString();
  EXPECT_TRUE(platform.saveDialogs.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

// Each step of saving the built container over an old one failed in turn: the old file
// keeps its bytes, no temporary file stays beside it, the central handler tells why, and
// the tree still shows the container open before.
TEST_F(Build, AFailureAtAnyStepOfTheSaveKeepsTheOldContainer) {
  writeFile("pack/a.txt", "hello");
  tolvane::testing::ContainerBytes old;
  old.header(1, 377).dirEntry("old", 64).u32(128).u32(0).record(0, 0, 1).fileEntry("b.txt", 128, 0);
  const auto target = writeContainer("out.bin", old);
  open(target);
  // Listed before the first failure, so a temporary file left beside the container would show up
  // as a difference.
  const auto files = everything();
  tolvane::testing::walkFaults(
      [&] {
        // Every round starts alike: the old bytes on disk, empty box and exception lists, so that
        // the counts below belong to one click, and a fresh answer for each of the two dialogs.
        writeContainer("out.bin", old);
        platform.boxes.clear();
        platform.exceptions.clear();
        platform.folderAnswers.push_back(folderPath("pack"));
        platform.saveAnswers.push_back(target);
      },
      [&] { find<QToolButton>("NewRSRCBtn")->click(); },
      [&](const tolvane::testing::FaultPoint& point) {
        EXPECT_EQ(tolvane::readWholeFile(target.toStdString()), old.bytes());
        EXPECT_EQ(everything(), files);
        ASSERT_EQ(platform.exceptions.size(), 1u);
        // The failing step decides whether the message says create or write; the system's text for
        // the simulated error ends it.
        EXPECT_EQ(platform.exceptions[0],
                  QString(tolvane::testing::failsToCreate(point.step) ? "Cannot create file \""
                                                                      : "Cannot write file \"") +
                      target + "\". " + std::strerror(tolvane::testing::realisticError(point.step)));
        ASSERT_EQ(platform.boxes.size(), 1u) << "the size, and nothing after it";
        EXPECT_EQ(platform.boxes[0].caption, "Size  ");
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_NE(node({"old", "b.txt"}), nullptr);
      });
}

// A file turned into a link to one outside while the folder is packed (as the window lets
// other events in after each progress line): the central handler names it, and nothing is
// offered for saving or saved.
TEST_F(Build, AFolderThatChangesWhileItIsPackedIsReportedAndNothingIsSaved) {
  writeFile("pack/a.txt", "aaa");
  writeFile("pack/b.txt", "bbb");
  writeFile("secret", "sec");
  platform.folderAnswers.push_back(folderPath("pack"));
  // Runs when the window lets events in after the progress line for a.txt. By then b.txt has been
  // listed as a plain file but not read, so the read itself has to notice that the name now stands
  // for a link.
  platform.whileProcessingMessages = [this] {
    std::filesystem::remove(dir / "pack/b.txt");
    std::filesystem::create_symlink(dir / "secret", dir / "pack/b.txt");
    // Clearing the hook makes the swap happen once. It has to stay the last statement, because the
    // assignment may destroy the very lambda that is running, along with its captured this.
    platform.whileProcessingMessages = nullptr;
  };
  find<QToolButton>("NewRSRCBtn")->click();
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0], "Cannot read \"" + QString::fromStdString((dir / "pack/b.txt").string()) +
                                        "\": it changed after its folder was listed; it is now a symbolic "
                                        "link, which is not followed.");
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.saveDialogs.empty());
  EXPECT_EQ(tolvane::testing::namesIn(dir), (std::set<std::string>{"pack", "secret"})) << "no container saved";
}

}  // namespace
