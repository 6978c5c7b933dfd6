// Extracting the selected file and every file from the explorer page.
#include "ExplorerTestSupport.h"
#include "FileText.h"

namespace {

using tolvane::testing::ContainerBytes;
using tolvane::testing::fileText;

// Root/{sub/{deep.ini}, void/, a.txt, zero.bin, big.bin (runs past the end)}.
ContainerBytes extractionContainer() {
  // Entries refer to records and data by offset, so adding or moving one shifts the numbers after
  // it. A header takes 8 bytes, a directory entry 48, a record 12 and a file entry 52. Root's
  // record at 56 is followed by two directory entries and three file entries, which end at 68 + 2
  // x 48 + 3 x 52 = 320, where the record of sub begins.
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56);
  c.record(0, 2, 3);                             // 56
  c.dirEntry("sub", 320).dirEntry("void", 384);  // 68, 116
  c.fileEntry("a.txt", 396, 5);                  // 164
  c.fileEntry("zero.bin", 401, 0);               // 216
  // The data ends at 404, while 396 + 9 is 405, so this entry is too long by a single byte.
  c.fileEntry("big.bin", 396, 9);                // 268: 8 bytes are there
  // The 56 is the offset of Root's record, the parent of this one and the next; Root's own record
  // has 0 in that place.
  c.record(56, 0, 1).fileEntry("deep.ini", 401, 3);  // 320
  c.record(56, 0, 0);                            // 384
  c.text("hello").text("xyz");                   // 396
  return c;
}

class Extract : public ExplorerFixture {};

// The older a.txt is longer than the new content, so a write that did not cut the file would leave
// a visible tail. The target is the container's folder plus the names along the tree, and missing
// folders such as Root/sub are made on the way.
TEST_F(Extract, ExtractFileWritesTheSelectedFileBesideTheContainer) {
  open(writeContainer("res.bin", extractionContainer()));
  writeFile("Root/a.txt", "an older and longer file");
  tree->setCurrentItem(node({"Root", "a.txt"}));
  extractBtn->click();
  EXPECT_EQ(fileText(dir / "Root/a.txt"), "hello");
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "File extracted successfully   ", "Extracted file  ", MsgIcon::Information, &frm);

  // A double click on a file node does the same; on a directory node nothing happens.
  tree->setCurrentItem(node({"Root", "sub", "deep.ini"}));
  // Emitting the signal by hand does not move the selection, so the node is made current first, as
  // a real double click would do.
  emit tree->itemDoubleClicked(node({"Root", "sub", "deep.ini"}), 0);
  EXPECT_EQ(fileText(dir / "Root/sub/deep.ini"), "xyz");
  EXPECT_EQ(platform.boxes.size(), 2u);

  tree->setCurrentItem(node({"Root", "void"}));
  extractBtn->click();
  emit tree->itemDoubleClicked(node({"Root", "void"}), 0);
  // Having no current node must be as harmless as having a directory: the count stays at the 2
  // boxes from the successful extractions.
  tree->setCurrentItem(nullptr);
  extractBtn->click();
  EXPECT_EQ(platform.boxes.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Root/void"));
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(Extract, BytesPastTheEndShowTheSizeErrorAndWriteNothing) {
  open(writeContainer("res.bin", extractionContainer()));
  // The existing file shows the order of work: the length has to be found wrong before the target
  // is emptied or replaced.
  writeFile("Root/big.bin", "untouched");
  tree->setCurrentItem(node({"Root", "big.bin"}));
  extractBtn->click();
  ASSERT_EQ(platform.boxes.size(), 1u);
  const auto target = (dir / "Root/big.bin").string();
  expectBox(platform, 0,
            QString::fromStdString("ERROR: New file   \"" + target + "\" is larger than the original file.  .\r\n"
                                   "I would say contact Trobel, but where is he now... "),
            "ERROR in size", MsgIcon::Error, nullptr);
  EXPECT_EQ(fileText(dir / "Root/big.bin"), "untouched");
}

TEST_F(Extract, ExtractAllAsksThenWritesEveryFileAndEmptyFolder) {
  open(writeContainer("res.bin", extractionContainer()));
  // Answering No ends the action right after the question, before the first folder is made.
  platform.questionAnswers.push_back(MsgResult::No);
  extractAllBtn->click();
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "Extract all files?                 ", "Extract All ", MsgIcon::Question, &frm,
            MsgButtons::YesNo);
  EXPECT_EQ(everything(), std::set<std::string>{"res.bin"});

  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "Root", "Root/sub", "Root/sub/deep.ini",
                                                 "Root/void", "Root/a.txt", "Root/zero.bin"}));
  EXPECT_EQ(fileText(dir / "Root/zero.bin"), "");
  // Two questions, the size error for big.bin and the completion box. The bad entry leaves no file
  // behind but does not stop the run: zero.bin is written with no bytes and void becomes an empty
  // folder.
  ASSERT_EQ(platform.boxes.size(), 4u);
  EXPECT_EQ(platform.boxes[2].caption, "ERROR in size");
  expectBox(platform, 3, "Extraction complete. ", "ZVQ", MsgIcon::Information, &frm);
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(Extract, HostileNamesAreSkippedAndNothingLeavesTheFolder) {
  ContainerBytes hostile;
  // Two root entries end at 8 + 2 x 48 = 104. The first record and its five file entries end at
  // 104 + 12 + 5 x 52 = 376, the second record at 388, where the one data byte lies that all five
  // files share.
  hostile.header(2).dirEntry("Root", 104).dirEntry("..", 376);
  hostile.record(0, 0, 5);                                 // 104: five file entries to 376
  hostile.fileEntry("../x", 388, 1).fileEntry("a/b", 388, 1).fileEntry("C:x", 388, 1);
  hostile.fileEntry("", 388, 1).fileEntry("ok", 388, 1);
  hostile.record(0, 0, 0);                                 // 376: the ".." root, empty
  hostile.text("!");                                       // 388
  // The container sits one level down, so that a name leading upwards would land in dir, where
  // everything() lists it.
  std::filesystem::create_directories(dir / "in");
  tolvane::writeWholeFile(dir / "in/res.bin", hostile.bytes());
  open(QString::fromStdString((dir / "in/res.bin").string()));
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();
  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  EXPECT_EQ(everything(), (std::set<std::string>{"in", "in/res.bin", "in/Root", "in/Root/ok"}));
  ASSERT_EQ(platform.boxes.size(), 2u);
  // Skipped names raise no box of their own; the two boxes are the question and the completion.
  EXPECT_EQ(platform.boxes[1].text, "Extraction complete. ");

  // The tree keeps the entry under its raw name, so it can still be selected. Extracting it alone
  // is refused without a box as well.
  tree->setCurrentItem(node({"Root", "../x"}));
  extractBtn->click();
  EXPECT_EQ(platform.boxes.size(), 2u) << "a refused node shows no success message";
}

// The entries a and b lead to one stored record. Extraction goes by the path in the tree, not by
// record, so the contents are written in full under each of them, the nested inner folder
// included.
TEST_F(Extract, ASharedRecordIsWrittenUnderEachEntry) {
  open(writeContainer("shared.bin", tolvane::testing::sharedRecordContainer()));
  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  EXPECT_EQ(everything(), (std::set<std::string>{"shared.bin", "Root", "Root/a", "Root/a/inner", "Root/a/inner/deep.bin",
                                                 "Root/a/s.txt", "Root/b", "Root/b/inner", "Root/b/inner/deep.bin",
                                                 "Root/b/s.txt"}));
  for (const std::string copy : {"Root/a", "Root/b"}) {
    EXPECT_EQ(fileText(dir / copy / "s.txt"), "shared");
    EXPECT_EQ(fileText(dir / copy / "inner/deep.bin"), "xyz");
  }
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[1].text, "Extraction complete. ");
  EXPECT_TRUE(platform.exceptions.empty());
}

// A container with 0 roots opens normally, so the question is still asked and the completion box
// follows at once.
TEST_F(Extract, ExtractAllOnAnEmptyContainerOnlyReportsCompletion) {
  open(writeContainer("empty.bin", ContainerBytes().header(0)));
  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[1].text, "Extraction complete. ");
  EXPECT_EQ(everything(), std::set<std::string>{"empty.bin"});
}

TEST_F(Extract, AfterAFailedOpenExtractAllWritesWhatTheTreeShows) {
  open(writeContainer("res.bin", extractionContainer()));
  ASSERT_TRUE(extractAllBtn->isEnabled());
  ContainerBytes cut;  // the third entry is missing
  // The record announces three files, but the two entries present end at 68 + 2 x 52 = 172 and
  // just one data byte follows. The nodes of these two are added before the failure and replace
  // the tree of res.bin.
  cut.header(1).dirEntry("Cut", 56).record(0, 0, 3).fileEntry("one.txt", 172, 1).fileEntry("two.txt", 172, 0);
  cut.text("1");
  open(writeContainer("cut.bin", cut));
  ASSERT_EQ(platform.exceptions.size(), 1u);
  ASSERT_TRUE(extractAllBtn->isEnabled()) << "a failed open keeps the buttons as they were";
  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  // Nothing from the Root of res.bin appears: the tree and the bytes both belong to the container
  // tried last, even though opening it failed.
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "cut.bin", "Cut", "Cut/one.txt", "Cut/two.txt"}));
  EXPECT_EQ(fileText(dir / "Cut/one.txt"), "1");
}

// What stands at a target name is refused with a message naming it; the other entries are
// written and the extraction goes on to its end.
TEST_F(Extract, LinksAndTheContainerItselfAreRefusedAndTheRestIsWritten) {
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56).record(0, 1, 2);             // 56
  c.dirEntry("sub", 224);                                        // 68
  c.fileEntry("res.bin", 340, 7).fileEntry("ok.txt", 347, 2);   // 116, 168: 220 filler
  // The two file entries end at 220, and these 4 bytes put the record of sub at 224. From there 12
  // + 2 x 52 lead to 340, where the 7 bytes of payload start, followed by ok at 347.
  c.u32(0);
  c.record(56, 0, 2).fileEntry("a", 340, 1).fileEntry("b", 340, 1);  // 224
  c.text("payloadok");                                           // 340
  const QString path = writeContainer("res.bin", c);
  std::filesystem::create_directories(dir / "Root");
  // The two names share one file, so comparing paths would not find the match. Writing through
  // this name would overwrite the bytes being read.
  std::filesystem::create_hard_link(dir / "res.bin", dir / "Root/res.bin");  // the container, by another name
  std::filesystem::create_directories(dir / "elsewhere");
  // Seen from Root, the link leads to dir/elsewhere; if it were followed, a and b would end up
  // there.
  std::filesystem::create_symlink("../elsewhere", dir / "Root/sub");

  open(path);
  tree->setCurrentItem(node({"Root", "res.bin"}));
  extractBtn->click();
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0,
            QString::fromStdString("Cannot create file \"" + (dir / "Root/res.bin").string() +
                                   "\". It is the file being read."),
            "ERROR", MsgIcon::Error, nullptr);

  platform.questionAnswers.push_back(MsgResult::Yes);
  extractAllBtn->click();
  // The link refuses both entries below it, in one message.
  QStringList texts;
  for (const auto& box : platform.boxes) texts << box.text;
  // The boxes were not cleared, so the first text comes from the single extraction above.
  // Subdirectories are handled before files, which puts the message about sub ahead of the second
  // one about res.bin.
  EXPECT_EQ(texts, (QStringList{QString::fromStdString("Cannot create file \"" + (dir / "Root/res.bin").string() +
                                                       "\". It is the file being read."),
                                "Extract all files?                 ",
                                QString::fromStdString("Cannot create folder \"" + (dir / "Root/sub").string() +
                                                       "\". It is a symbolic link, which is not followed."),
                                QString::fromStdString("Cannot create file \"" + (dir / "Root/res.bin").string() +
                                                       "\". It is the file being read."),
                                "Extraction complete. "}));
  EXPECT_EQ(fileText(dir / "Root/ok.txt"), "ok");
  EXPECT_EQ(tolvane::readWholeFile(dir / "res.bin"), c.bytes());
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
  EXPECT_TRUE(platform.exceptions.empty());
}

}  // namespace
