// The explorer page: opening a container, selecting, previewing and the context menu.
#include <QMenu>

#include "ExplorerTestSupport.h"
#include "container/ContainerBuilder.h"

namespace {

using tolvane::testing::ContainerBytes;

class Explorer : public ExplorerFixture {
protected:
  // System/images/{NOTES.TXT, empty.txt, logo.bmp, noext, nul.ini, page.html, second.txt},
  // System/void (empty), System/a.txt; packed into res.bin.
  QString standardContainer() {
    // Names and contents serve the tests below: two kinds of line end, an upper-case extension, an
    // empty file and a name without extension.
    writeFile("src/System/images/NOTES.TXT", "first\r\nsecond\rthird");
    writeFile("src/System/images/empty.txt", "");
    writeFile("src/System/images/logo.bmp", "BM..");
    writeFile("src/System/images/noext", "plain");
    // The length is passed because the text holds a NUL: 6 + 1 + 5 = 12 bytes. Without it the
    // string would end after the first word.
    writeFile("src/System/images/nul.ini", std::string("before\0after", 12));
    writeFile("src/System/images/page.html", "<b>bold</b>");
    writeFile("src/System/images/second.txt", "2");
    std::filesystem::create_directories(dir / "src/System/void");
    writeFile("src/System/a.txt", "hello");
    // The sources lie under src/System, so the container saved in dir does not become part of what
    // is packed.
    tolvane::buildContainer(dir / "src/System", nullptr).save(dir / "res.bin");
    return QString::fromStdString((dir / "res.bin").string());
  }
};

// Cancelling does not keep the container that was open: tree, memo, labels and both extract
// buttons go back to their empty state. One is opened and previewed first, so that there is
// something to clear.
TEST_F(Explorer, CancellingTheOpenLeavesAnEmptyTreeAndDisabledButtons) {
  open(standardContainer());
  tree->setCurrentItem(node({"System", "a.txt"}));
  ASSERT_EQ(memo->toPlainText(), "hello");
  platform.openAnswers.push_back(std::nullopt);
  find<QPushButton>("Button1")->click();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_FALSE(extractBtn->isEnabled());
  EXPECT_FALSE(extractAllBtn->isEnabled());
  EXPECT_EQ(memo->toPlainText(), "");
  EXPECT_EQ(nameLbl->text(), "");
  EXPECT_EQ(sizeLbl->text(), "");
  EXPECT_TRUE(platform.exceptions.empty());
  EXPECT_EQ(platform.openDialogs.back().filter,
            "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt");
}

TEST_F(Explorer, OpeningShowsTheTreeWithOneImagePerFileType) {
  const QString path = standardContainer();
  open(path);
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();
  EXPECT_EQ(find<QStatusBar>("StatusBar1")->currentMessage(), path);
  EXPECT_TRUE(extractBtn->isEnabled());
  EXPECT_TRUE(extractAllBtn->isEnabled());

  ASSERT_EQ(tree->topLevelItemCount(), 1);
  auto* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "System");
  ASSERT_EQ(root->childCount(), 3);  // subdirectories first, then files, in entry order
  EXPECT_EQ(root->child(0)->text(0), "images");
  EXPECT_EQ(root->child(1)->text(0), "void");
  EXPECT_EQ(root->child(2)->text(0), "a.txt");
  EXPECT_EQ(node({"System", "images"})->childCount(), 7);

  // Index 0 belongs to directories, so no file type may use it.
  for (auto* directory : {root, root->child(0), root->child(1)}) EXPECT_EQ(image(directory), 0);
  // Having no children, void looks like a file by its child count; fileEntryOf is what tells the
  // two apart.
  EXPECT_EQ(ExplorerPage::fileEntryOf(root->child(1)), nullptr) << "an empty directory is no file";
  const int text = image(node({"System", "a.txt"}));
  EXPECT_NE(text, 0);
  EXPECT_EQ(image(node({"System", "images", "second.txt"})), text);
  // The same index for TXT and txt shows that the extension is compared without regard to case.
  EXPECT_EQ(image(node({"System", "images", "NOTES.TXT"})), text);
  EXPECT_NE(image(node({"System", "images", "logo.bmp"})), text);
  for (int i = 0; i < root->child(0)->childCount(); ++i) {
    auto* file = root->child(0)->child(i);
    EXPECT_LT(image(file), page->ImageList1.size());
    EXPECT_FALSE(file->icon(0).isNull()) << file->text(0).toStdString();
  }
  std::set<int> distinct;
  // The indices in use, with 0 added for directories, must be as many as the images in the list.
  // An image added twice or used by no node would make the list longer than the set. The file
  // a.txt can be left out, as it shares its index with second.txt.
  for (int i = 0; i < root->child(0)->childCount(); ++i) distinct.insert(image(root->child(0)->child(i)));
  distinct.insert(0);
  EXPECT_EQ(static_cast<int>(distinct.size()), page->ImageList1.size()) << "one image per icon";

  // A second open rebuilds the tree; the images stay and are not added again.
  const auto images = page->ImageList1.size();
  open(path);
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(page->ImageList1.size(), images);
  EXPECT_EQ(image(tree->topLevelItem(0)), 0);
  EXPECT_EQ(image(node({"System", "a.txt"})), text);
}

TEST_F(Explorer, NewFileTypesAddImagesAndEarlierOnesStay) {
  open(standardContainer());
  const auto before = page->ImageList1.size();
  const auto txtImage = image(node({"System", "a.txt"}));
  ContainerBytes other;
  other.header(1).dirEntry("R", 56).record(0, 0, 3);
  // Entries of size 0 need no data, so offset 0 serves for all three.
  other.fileEntry("x.txt", 0, 0).fileEntry("y.mp3", 0, 0).fileEntry("z.mp3", 0, 0);
  open(writeContainer("other.bin", other));
  // The earlier images fill the indices up to before - 1, so the new type lands at index before.
  // Both mp3 files share that image and txt keeps its old one, which makes the growth exactly one.
  EXPECT_EQ(page->ImageList1.size(), before + 1);
  EXPECT_EQ(image(node({"R", "x.txt"})), txtImage);
  EXPECT_EQ(image(node({"R", "y.mp3"})), before);
  EXPECT_EQ(image(node({"R", "z.mp3"})), before);
}

TEST_F(Explorer, SelectingShowsNameAndSizeAndPreviewsTextTypes) {
  open(standardContainer());
  // The member named node does not hide the fixture's function in the loop below: c.node is the
  // path, and node(...) looks it up.
  struct Case {
    QStringList node;
    QString name, size, memo;
  };
  // Sizes count stored bytes, while the memo shows converted text. NOTES.TXT has 5 + 2 + 6 + 1 + 5
  // = 19 bytes, and both its CR LF and its lone CR show as one line break. The text of nul.ini
  // stops at the NUL although the label says 12 bytes. The files page.html and noext have content
  // but are not previewed on selection.
  const std::vector<Case> cases = {
      {{"System", "images", "NOTES.TXT"}, "NOTES.TXT", "19 bytes", "first\nsecond\nthird"},
      {{"System", "images", "page.html"}, "page.html", "11 bytes", ""},
      {{"System", "images", "noext"}, "noext", "5 bytes", ""},
      {{"System", "images", "empty.txt"}, "empty.txt", "0 bytes", ""},
      {{"System", "images", "nul.ini"}, "nul.ini", "12 bytes", "before"},
      {{"System", "images"}, "", "", ""},
      {{"System", "void"}, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node.join('/').toStdString());
    // Without this text, a memo left empty by the case before would pass even if selecting a node
    // cleared nothing.
    memo->setPlainText("left over");
    tree->setCurrentItem(node(c.node));
    EXPECT_EQ(nameLbl->text(), c.name);
    EXPECT_EQ(sizeLbl->text(), c.size);
    EXPECT_EQ(memo->toPlainText(), c.memo);
  }
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(Explorer, ContextMenuOpensOnlyOnAFileAndPreviewLoadsAnyType) {
  open(standardContainer());
  auto* menu = page->PopupMenu1;
  EXPECT_EQ(page->Visualizar1->text(), "Preview");

  tree->setCurrentItem(node({"System", "images"}));
  // This request and the one below carry the same point; what differs is the current node, so that
  // decides whether the menu opens.
  emit tree->customContextMenuRequested(QPoint(10, 10));
  EXPECT_FALSE(menu->isVisible());

  tree->setCurrentItem(node({"System", "images", "logo.bmp"}));
  EXPECT_EQ(memo->toPlainText(), "");
  emit tree->customContextMenuRequested(QPoint(10, 10));
  // The emit returns while the menu is open, so the page has to show it without blocking. A call
  // that waits for a choice would hang the test here.
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  page->Visualizar1->trigger();
  EXPECT_EQ(memo->toPlainText(), "BM..");
}

TEST_F(Explorer, APreviewPastTheEndIsReportedAndKeepsTheMemo) {
  ContainerBytes c;
  c.header(1).dirEntry("R", 56).record(0, 0, 2);
  // Header, root entry, record and two file entries end at 8 + 48 + 12 + 2 x 52 = 172. Ten bytes
  // from there would reach 182, but the container ends at 176. The txt entry fails as soon as it
  // is selected, the bin entry when Preview is triggered.
  c.fileEntry("bad.txt", 172, 10).fileEntry("bad.bin", 172, 10);  // 4 bytes are there
  c.text("abcd");
  open(writeContainer("bad.bin", c));
  tree->setCurrentItem(node({"R", "bad.txt"}));
  ASSERT_EQ(platform.exceptions.size(), 1u);
  // The first line as the reader says it, then which entry and by how much.
  EXPECT_EQ(platform.exceptions[0], "Read beyond end of file\nR/bad.txt: its bytes run past the end of the "
                                    "container (offset 172, 10 bytes, container 176 bytes)");
  EXPECT_EQ(memo->toPlainText(), "");
  // The size comes from the entry itself, so the label is filled although the bytes cannot be
  // read.
  EXPECT_EQ(sizeLbl->text(), "10 bytes");

  tree->setCurrentItem(node({"R", "bad.bin"}));
  // Set after the selection, which does not load this type, so the text shows that a failed
  // Preview replaces nothing.
  memo->setPlainText("kept");
  page->Visualizar1->trigger();
  EXPECT_EQ(platform.exceptions.size(), 2u);
  EXPECT_EQ(memo->toPlainText(), "kept");
}

TEST_F(Explorer, AFailedOpenKeepsTheNodesReadSoFarAndTheButtonState) {
  ContainerBytes cut;
  // The record announces three files and two follow. Entries are counted from 0, so the missing
  // one is entry 2, and 56 + 12 + 2 x 52 = 172 is both where it should start and where the file
  // ends.
  cut.header(1).dirEntry("R", 56).record(0, 0, 3).fileEntry("one.txt", 0, 0).fileEntry("two.txt", 0, 0);
  const QString path = writeContainer("cut.bin", cut);
  open(path);
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0],
            path + ": not a resource container: file entry 2 of the directory record at offset 56 "
                   "needs 52 bytes at offset 172, the file has 172 bytes");
  EXPECT_EQ(find<QStatusBar>("StatusBar1")->currentMessage(), path);
  EXPECT_EQ(node({"R"})->childCount(), 2);
  EXPECT_FALSE(extractBtn->isEnabled()) << "disabled before the open, so still disabled";

  ContainerBytes loop;
  // The entry named again points back to 56, the record that contains it. Its node is added before
  // the cycle is found, so L keeps one child.
  loop.header(1).dirEntry("L", 56).record(0, 1, 0).dirEntry("again", 56);
  const QString loopPath = writeContainer("loop.bin", loop);
  open(loopPath);
  ASSERT_EQ(platform.exceptions.size(), 2u);
  EXPECT_EQ(platform.exceptions[1], loopPath + ": not a resource container: Directory record at offset "
                                               "56 is reached again below itself (a cycle)");
  EXPECT_EQ(node({"L"})->childCount(), 1);

  platform.openAnswers.push_back(QString::fromStdString((dir / "missing.bin").string()));
  find<QPushButton>("Button1")->click();
  ASSERT_EQ(platform.exceptions.size(), 3u);
  EXPECT_TRUE(platform.exceptions[2].startsWith("Cannot open file")) << platform.exceptions[2].toStdString();
}

// Counts the nodes under an item at every depth, without the item itself: a directory holding just
// two files gives 2.
int nodesBelow(const QTreeWidgetItem* item) {
  int count = item->childCount();
  for (int i = 0; i < item->childCount(); ++i) count += nodesBelow(item->child(i));
  return count;
}

TEST_F(Explorer, ASharedRecordShowsUnderEachEntryAndRecordsThatMultiplyStopAtTheLimit) {
  open(writeContainer("shared.bin", tolvane::testing::sharedRecordContainer()));
  ASSERT_TRUE(platform.exceptions.empty()) << platform.exceptions.front().toStdString();
  for (const QString copy : {"a", "b"}) {
    SCOPED_TRACE(copy.toStdString());
    EXPECT_EQ(node({"Root", copy, "inner"})->childCount(), 1);
    EXPECT_EQ(image(node({"Root", copy, "inner"})), 0);
    tree->setCurrentItem(node({"Root", copy, "s.txt"}));
    EXPECT_EQ(memo->toPlainText(), "shared");
    tree->setCurrentItem(node({"Root", copy, "inner", "deep.bin"}));
    EXPECT_EQ(sizeLbl->text(), "3 bytes");
  }
  // Each of a and b accounts for 4 nodes, itself, inner, deep.bin and s.txt, so Root has 8 below
  // it although the record they share is stored once.
  EXPECT_EQ(nodesBelow(node({"Root"})), 8);

  const QString bomb = writeContainer("bomb.bin", tolvane::testing::doublingContainer(30));
  open(bomb);
  ASSERT_EQ(platform.exceptions.size(), 1u);
  // One entry for every 16 bytes gives 3252 / 16 = 203.25, cut to 203. The limit applies to
  // entries as the tree lists them, since records reached by several entries let a small file
  // stand for a far larger tree.
  EXPECT_EQ(platform.exceptions[0], bomb + ": not a resource container: The tree lists more than 203 entries, the "
                                           "most a container of 3252 bytes may list (one for every 16 bytes, "
                                           "4000000 at most; the entries of a directory record reached by several "
                                           "entries count under each)");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  // The top-level node is not part of this count, so the 203 are the nodes beneath it.
  EXPECT_EQ(nodesBelow(tree->topLevelItem(0)), 203) << "the nodes read up to the limit stay";
}

}  // namespace
