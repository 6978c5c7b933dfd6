/*
 * Checks how container entries are turned into files and folders on disk, and what happens when a
 * name, a size or something already on disk stands in the way. Containers are built byte by byte
 * with offsets worked out by hand, then read from memory or from a file and passed leaf by leaf to
 * an Extractor. Problems with single entries are expected back as a LeafResult, while a folder
 * that cannot be made is expected as an exception. The cases with planted obstacles compare the
 * whole folder before and after, so a stray write shows up as well as a wrong result.
 */
#include <gtest/gtest.h>

#include "FileText.h"
#include "TestFolder.h"
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "ContainerBytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ContainerBytes;

using testing::bytesOf;
using testing::fileText;

// Every path below `root` (links not followed) with what stands there: the content of a
// file, the target of a link, or its kind.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> paths;
  // The iterator does not descend into linked folders by default, so a link shows up as one entry
  // and its target's content is not listed under it.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto& path = it->path();
    const auto status = fs::symlink_status(path);
    std::string what = "other";
    // The link test goes with symlink_status, which describes the link itself. Content is read for
    // regular files only, because reading a pipe that has no writer would block the test.
    if (fs::is_symlink(status)) what = "link to " + fs::read_symlink(path).string();
    else if (fs::is_directory(status)) what = "folder";
    else if (fs::is_fifo(status)) what = "pipe";
    else if (fs::is_regular_file(status)) what = "file " + fileText(path);
    paths[fs::relative(path, root).string()] = what;
  }
  return paths;
}

// System/{res.bin, ok.txt}: res.bin is the name the hostile cases put something at.
ContainerBytes systemContainer() {
  // The offsets add up from 12 bytes for a record and 52 for a file entry: 56 + 12 = 68, 68 + 52 =
  // 120, 120 + 52 = 172. The text starts there, with 7 bytes for res.bin and the 2 bytes "ok" at
  // 179. A change to any entry moves all later offsets.
  ContainerBytes c;
  c.header(1).dirEntry("System", 56);
  c.record(0, 0, 2);                                 // 56
  c.fileEntry("res.bin", 172, 7);                    // 68
  c.fileEntry("ok.txt", 179, 2);                     // 120
  c.text("payloadok");                               // 172
  return c;
}

// Reads the container from disk and extracts every leaf with one Extractor, giving the outcomes in
// leaf order, which the callers index by position. Exceptions are not caught here, so one ends the
// run and loses the outcomes gathered so far.
std::vector<LeafOutcome> extractAll(const fs::path& container, const fs::path& into) {
  const FileSource source(container);
  const auto tree = readContainerTree(source);
  Extractor extractor(source, into);
  std::vector<LeafOutcome> outcomes;
  for (const auto& leaf : leavesOf(tree)) outcomes.push_back(extractor.extract(leaf));
  return outcomes;
}

class ExtractionTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override { dir_ = folder_.path(); }
  fs::path dir_;
};

TEST(ExtractionGuard, NamesThatWouldLeaveTheFolderAreRefused) {
  // Both separators and the colon count on every platform, so "a\\b" and "C:x" are refused even
  // where they would be ordinary file names.
  for (const std::string bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "x:", "\\", "/"}) {
    SCOPED_TRACE("name \"" + bad + "\"");
    EXPECT_FALSE(isSafeEntryName(bad));
    const std::vector<std::string> asLeaf{"Root", bad};
    // An unsafe name has to spoil the whole path wherever it stands, not just as the last part.
    const std::vector<std::string> asAncestor{"Root", bad, "file.txt"};
    EXPECT_EQ(extractionTarget("/base", asLeaf), std::nullopt);
    EXPECT_EQ(extractionTarget("/base", asAncestor), std::nullopt);
  }
  // Dots alone are no reason to refuse: "..." and "x..y" pass, as only exactly "." and ".." have a
  // special meaning in a path.
  for (const std::string good : {"a", "...", "a.b", "x..y", ".hidden", "with blank"}) {
    SCOPED_TRACE("name \"" + good + "\"");
    EXPECT_TRUE(isSafeEntryName(good));
  }
  // Entry names hold one byte per character, while the path is UTF-8: the single byte E9 becomes
  // the two bytes C3 A9. The first name is kept as a folder under the base.
  const std::vector<std::string> names{"System", "images", "caf\xe9.bmp"};
  EXPECT_EQ(extractionTarget("/fw", names), fs::path("/fw/System/images/caf\xc3\xa9.bmp"));
  EXPECT_EQ(extractionFolder("/fw/res.bin"), fs::path("/fw"));
  // A bare file name has no parent path, so the current folder is expected instead of an empty
  // path.
  EXPECT_EQ(extractionFolder("res.bin"), fs::path("."));
}

TEST(ExtractionGuard, SizeErrorTextIsWordForWord) {
  // The doubled blanks, the CR LF and the blank at the end are part of the expected text; tidying
  // them breaks the comparison.
  EXPECT_EQ(sizeErrorText("/fw/System/a.bin"),
            "ERROR: New file   \"/fw/System/a.bin\" is larger than the original file.  .\r\n"
            "I would say contact Trobel, but where is he now... ");
}

TEST(ContainerLeaves, FilesAndEmptyFoldersInTreeOrderWithTheirNames) {
  ContainerTree tree;
  // The data offsets 1 and 2 serve as marks to tell the two files apart in the shown lines. "void"
  // and "Empty" hold nothing, so each must appear as a folder leaf, whereas "R" and "sub" appear
  // only within the names of what they hold.
  tree.roots.push_back({"R", {{"sub", {{"void", {}, {}}}, {TFileEntry{{}, 1, 1}}}}, {TFileEntry{{}, 2, 2}}});
  tree.roots.push_back({"Empty", {}, {}});
  tree.roots[0].directories[0].files[0].Name = nameField("deep.ini");
  tree.roots[0].files[0].Name = nameField("a.txt");
  std::vector<std::string> shown;
  for (const auto& leaf : leavesOf(tree)) {
    std::string line;
    for (const auto& name : leaf.names) line += "/" + name;
    // A leaf without a file pointer stands for an empty folder.
    shown.push_back(line + (leaf.file ? " file " + std::to_string(leaf.file->DataOffset) : " folder"));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"/R/sub/void folder", "/R/sub/deep.ini file 1",
                                             "/R/a.txt file 2", "/Empty folder"}));
  // The second argument names the ancestors only; the directory's own name "sub" is added to it.
  const auto below = leavesBelow(tree.roots[0].directories[0], {"R"});
  ASSERT_EQ(below.size(), 2u);
  EXPECT_EQ(below[1].names, (std::vector<std::string>{"R", "sub", "deep.ini"}));
}

TEST_F(ExtractionTest, WritesFilesAndEmptyFoldersAndReplacesAnExistingFile) {
  ContainerBytes c;
  c.text(std::string(8, '\0')).text("payload");
  const MemorySource source(c.bytes());
  // The source is 15 bytes long: 8 zero bytes, then "payload" from offset 8. Offset 10 with size 3
  // therefore gives "ylo", and the empty entry starts exactly at the end, which is allowed because
  // it needs no bytes.
  const TFileEntry payload{{}, 8, 7}, part{{}, 10, 3}, empty{{}, 15, 0};
  Extractor extractor(source, dir_ / "new" / "folder");

  const auto written = extractor.extract({{"System", "sub", "a.txt"}, &payload});
  EXPECT_EQ(written.result, LeafResult::FileWritten);
  EXPECT_EQ(written.target, dir_ / "new/folder/System/sub/a.txt");
  EXPECT_EQ(fileText(dir_ / "new/folder/System/sub/a.txt"), "payload");

  // The old content is longer than the 3 new bytes, so a file that was overwritten but not cut
  // would keep a visible tail.
  writeWholeFile(dir_ / "new/folder/System/b.txt", bytesOf("a much longer old content"));
  EXPECT_EQ(extractor.extract({{"System", "b.txt"}, &part}).result, LeafResult::FileWritten);
  EXPECT_EQ(fileText(dir_ / "new/folder/System/b.txt"), "ylo");

  EXPECT_EQ(extractor.extract({{"System", "empty.txt"}, &empty}).result, LeafResult::FileWritten);
  EXPECT_EQ(fs::file_size(dir_ / "new/folder/System/empty.txt"), 0u);

  EXPECT_EQ(extractor.extract({{"System", "void"}, nullptr}).result, LeafResult::FolderMade);
  EXPECT_TRUE(fs::is_empty(dir_ / "new/folder/System/void"));

  EXPECT_EQ(extractor.extract({{"System", ".."}, &payload}).result, LeafResult::UnsafeName);
  EXPECT_FALSE(fs::exists(dir_ / "new/folder/.."  / "payload"));
}

TEST_F(ExtractionTest, BytesPastTheEndWriteNothingAndKeepAnExistingFile) {
  ContainerBytes c;
  c.text("0123456789");
  const MemorySource source(c.bytes());
  Extractor extractor(source, dir_);
  // The source has 10 bytes. The first entry would end at 11. The second would end at 1 if offset
  // and size were added in 32 bits, and so pass for one that fits; the sum has to be checked
  // without wrapping.
  const TFileEntry pastEnd{{}, 8, 3}, wraps{{}, 0xFFFFFFFF, 2};
  const auto fresh = extractor.extract({{"R", "new.bin"}, &pastEnd});
  EXPECT_EQ(fresh.result, LeafResult::RunsPastEnd);
  EXPECT_EQ(fresh.target, dir_ / "R/new.bin");
  EXPECT_FALSE(fs::exists(dir_ / "R/new.bin"));
  EXPECT_TRUE(fs::is_directory(dir_ / "R")) << "the folder is made before the size check";

  // An existing file must survive too, so the size has to be checked before the target is opened
  // for writing and emptied.
  writeWholeFile(dir_ / "R/old.bin", bytesOf("keep me"));
  EXPECT_EQ(extractor.extract({{"R", "old.bin"}, &wraps}).result, LeafResult::RunsPastEnd);
  EXPECT_EQ(fileText(dir_ / "R/old.bin"), "keep me");
}

TEST_F(ExtractionTest, AFolderThatCannotBeMadeIsAnErrorNotARefusal) {
  ContainerBytes c;
  c.text("abcd");
  const MemorySource source(c.bytes());
  const TFileEntry entry{{}, 0, 4};
  const auto tooLong = dir_ / std::string(300, 'x');  // longer than any file name may be
  Extractor extractor(source, tooLong);
  // The refusal is caught ahead of the general error, so that it cannot pass for the expected one
  // should it be a kind of it.
  try {
    extractor.extract({{"R", "x"}, &entry});
    FAIL() << "extracted into a folder that cannot exist";
  } catch (const RefusedTarget& e) {
    FAIL() << "reported as a refusal: " << e.what();
  } catch (const CannotCreateFile& e) {
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the system's reason after it open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create folder \"" + tooLong.string() + "\". ", 0), 0u)
        << e.what();
  }
}

// The deepest tree a reader accepts: Root and 1023 levels of "d" below it, with a file at
// the bottom and one in Root after the subtree, extracted with few descriptors to spare.
TEST_F(ExtractionTest, TheDeepestTreeIsExtractedWithAFewDescriptors) {
  constexpr std::uint32_t kLevels = 1023;
  // Root's record starts at 56 and takes 12 bytes, a directory entry of 48 and a file entry of 52,
  // which puts the first level at 168.
  const std::uint32_t firstLevel = 56 + 12 + 48 + 52;
  // The 1022 levels that hold only a folder take 12 + 48 = 60 bytes each, and the last, holding
  // only a file, 12 + 52 = 64. The data starts at 168 + 61320 + 64 = 61552.
  const std::uint32_t data = firstLevel + (kLevels - 1) * 60 + 64;
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56);
  c.record(0, 1, 1).dirEntry("d", firstLevel).fileEntry("top.txt", data, 3);
  // Each pass writes the record of one level, pointing at the next one 60 bytes further on; the
  // last pass points at the record written after the loop.
  for (std::uint32_t level = 1; level < kLevels; ++level)
    c.record(0, 1, 0).dirEntry("d", firstLevel + level * 60);
  c.record(0, 0, 1).fileEntry("deep.txt", data + 3, 4);
  c.text("topdeep");
  // Guards the arithmetic above: a wrong offset stops here instead of looking like a fault in
  // extraction.
  ASSERT_EQ(c.size(), data + 7);
  writeWholeFile(dir_ / "deep.bin", c.bytes());

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // Only the soft limit is lowered. The hard one stays, so the old value can be set again without
  // special rights.
  rlimit few = before;
  // Holding one descriptor open for each of the 1023 levels would run out at 64.
  few.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<LeafOutcome> outcomes;
  // The limit holds for the whole process, so an error is noted here instead of leaving the test
  // before the limit is put back.
  try {
    outcomes = extractAll(dir_ / "deep.bin", dir_ / "out");
  } catch (const Error& e) {
    ADD_FAILURE() << e.what();
  }
  ::setrlimit(RLIMIT_NOFILE, &before);

  // Subfolders come before files, so deep.txt is the first outcome and top.txt the second.
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].result, LeafResult::FileWritten);
  EXPECT_EQ(outcomes[1].result, LeafResult::FileWritten);
  fs::path deep = dir_ / "out/Root";
  for (std::uint32_t level = 0; level < kLevels; ++level) deep /= "d";
  EXPECT_EQ(fileText(deep / "deep.txt"), "deep");
  EXPECT_EQ(fileText(dir_ / "out/Root/top.txt"), "top");
}

// Whatever stands at a target name, extraction writes nothing through a link and never
// over the container: that entry is refused with a message naming what is refused, the
// other entries are written, and nothing else changes.
TEST_F(ExtractionTest, WhatStandsAtATargetIsRefusedAndNothingElseChanges) {
  struct Case {
    std::string what;
    // Puts the container (returned) and whatever the case plants under dir; w is the
    // folder extracted into.
    std::function<fs::path(const fs::path& dir, const fs::path& w)> plant;
    std::string refused;   // the name whose refusal is expected, relative to w
    // The "%" stands for the full path of the refused name, known only once the case has its
    // folder.
    std::string reason;
    // False where System itself is refused, since ok.txt then has no folder to go into and is
    // refused as well.
    bool okWritten;        // System/ok.txt is written too
  };
  const auto containerAt = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    writeWholeFile(path, systemContainer().bytes());
    return path;
  };
  const std::string linkReason = "It is a symbolic link, which is not followed.";
  const std::vector<Case> cases = {
      {"link to a file outside",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(dir / "victim");
         writeWholeFile(dir / "victim/notes.txt", bytesOf("precious"));
         fs::create_directories(w / "System");
         // A relative link is resolved from the folder it stands in: two steps up from w/System is
         // dir. The victim really exists, so writing through the link would succeed and alter it.
         fs::create_symlink("../../victim/notes.txt", w / "System/res.bin");
         return containerAt(dir / "res.bin");
       },
       "System/res.bin", "Cannot create file \"%\". " + linkReason, true},
      {"link in place of the folder",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(dir / "other");
         fs::create_directories(w);
         fs::create_symlink("../other", w / "System");
         return containerAt(dir / "res.bin");
       },
       "System", "Cannot create folder \"%\". " + linkReason, false},
      {"link to the container",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(w / "System");
         // The link may be made before the container exists. The link reason is expected here, not
         // the one for the file being read, although both would fit.
         fs::create_symlink("../../res.bin", w / "System/res.bin");
         return containerAt(dir / "res.bin");
       },
       "System/res.bin", "Cannot create file \"%\". " + linkReason, true},
      {"the container inside its own target",
       [&](const fs::path&, const fs::path& w) { return containerAt(w / "System/res.bin"); },
       "System/res.bin", "Cannot create file \"%\". It is the file being read.", true},
      {"a hard link to the container",
       [&](const fs::path& dir, const fs::path& w) {
         // A hard link needs an existing file, so the container comes first here. Both names
         // differ but lead to the same file, which comparing paths would not reveal.
         const auto container = containerAt(dir / "res.bin");
         fs::create_directories(w / "System");
         fs::create_hard_link(container, w / "System/res.bin");
         return container;
       },
       "System/res.bin", "Cannot create file \"%\". It is the file being read.", true},
      {"a named pipe",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(w / "System");
         // Opening a pipe for writing waits for a reader, so extraction has to look at the kind
         // first or the test would hang.
         EXPECT_EQ(::mkfifo((w / "System/res.bin").c_str(), 0644), 0);
         return containerAt(dir / "res.bin");
       },
       "System/res.bin", "Cannot create file \"%\". It is a named pipe, not a regular file.", true},
      {"a folder where the file belongs",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(w / "System/res.bin");
         return containerAt(dir / "res.bin");
       },
       "System/res.bin", "Cannot create file \"%\". It is a folder, not a regular file.", true},
      {"a file where the folder belongs",
       [&](const fs::path& dir, const fs::path& w) {
         fs::create_directories(w);
         writeWholeFile(w / "System", bytesOf("not a folder"));
         return containerAt(dir / "res.bin");
       },
       "System", "Cannot create folder \"%\". It is a regular file, not a folder.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference points into the vector, so the address difference is the case's index and
    // gives each case its own folder.
    const auto dir = dir_ / std::to_string(&c - cases.data());
    const auto w = dir / "w";
    const auto container = c.plant(dir, w);
    // Taken after planting and before extraction, so it also holds the container's bytes and any
    // link's victim.
    auto expected = snapshot(dir);

    const auto outcomes = extractAll(container, w);

    std::string reason = c.reason;
    reason.replace(reason.find('%'), 1, (w / c.refused).string());
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].result, LeafResult::Refused);
    EXPECT_EQ(outcomes[0].refusal, reason);
    EXPECT_EQ(outcomes[1].result, c.okWritten ? LeafResult::FileWritten : LeafResult::Refused);
    // The one permitted change is the new ok.txt with its two bytes.
    if (c.okWritten) expected[fs::relative(w / "System/ok.txt", dir).string()] = "file ok";
    EXPECT_EQ(snapshot(dir), expected);
  }
}

}  // namespace
}  // namespace tolvane
