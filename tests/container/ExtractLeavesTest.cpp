// Extracting many leaves with two threads: every file whole at its place, the outcomes heard
// in leaf order on the calling thread, and a failure ending the extraction after the leaves
// before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TestFolder.h"
#include "base/Errors.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::fileText;

// A container in memory whose copy of the bytes at one offset fails.
class FailingAt : public MemorySource {
public:
  FailingAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) : MemorySource(bytes), offset_(offset) {}
  void copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const override {
    // Compared with the start of a copy, so it fails the leaf whose data begins there and lets the
    // others through. An earlier leaf with the same start would fail first, so the test needs a
    // file whose offset is its own.
    if (offset == offset_) throw Error("the disk failed");
    MemorySource::copyTo(offset, count, sink);
  }

private:
  std::uint64_t offset_;
};

class ExtractLeavesTest : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path root_ = folder_.path();

  // 6 folders of 40 files and an empty folder, packed into a container.
  std::vector<std::uint8_t> packed() {
    // Each file has its own length, f * 7 + d, since d stays below 7, so two files written in each
    // other's place would show. d2/f103 holds the letter c 3 * 7 + 2 = 23 times, and d0/f100 is
    // empty. Numbering from 100 makes the names sort in number order.
    for (int d = 0; d < 6; ++d)
      for (int f = 0; f < 40; ++f) {
        fs::create_directories(root_ / "in/Box" / ("d" + std::to_string(d)));
        std::ofstream(root_ / "in/Box" / ("d" + std::to_string(d)) / ("f" + std::to_string(100 + f)))
            << std::string(static_cast<std::size_t>(f * 7 + d), static_cast<char>('a' + d));
      }
    fs::create_directories(root_ / "in/Box/empty");
    return buildContainer(root_ / "in/Box", nullptr).bytes();
  }
};

TEST_F(ExtractLeavesTest, EveryLeafIsWrittenAndHeardInOrderOnTheCallingThread) {
  const auto bytes = packed();
  const MemorySource source(bytes);
  const auto tree = readContainerTree(source);
  const auto leaves = leavesOf(tree);
  // 6 * 40 files and the one empty folder; a folder with entries is no leaf of its own.
  ASSERT_EQ(leaves.size(), 241u);
  std::vector<std::string> heard;
  const auto caller = std::this_thread::get_id();
  // heard is filled without a lock, which holds up because the outcomes arrive on the calling
  // thread.
  extractLeaves(source, root_ / "out", leaves, [&](const ContainerLeaf& leaf, const LeafOutcome& outcome) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(outcome.result, leaf.file ? LeafResult::FileWritten : LeafResult::FolderMade);
    heard.push_back(outcome.target.lexically_relative(root_ / "out").string());
  });
  std::vector<std::string> expected;
  for (const auto& leaf : leaves) {
    std::string path;
    for (const auto& name : leaf.names) path += (path.empty() ? "" : "/") + name;
    expected.push_back(path);
  }
  EXPECT_EQ(heard, expected);
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 40; ++f)
      ASSERT_EQ(fileText(root_ / "out/Box" / ("d" + std::to_string(d)) / ("f" + std::to_string(100 + f))),
                std::string(static_cast<std::size_t>(f * 7 + d), static_cast<char>('a' + d)));
  EXPECT_TRUE(fs::is_directory(root_ / "out/Box/empty"));
}

TEST_F(ExtractLeavesTest, AFailingLeafIsThrownAfterTheLeavesBeforeItAreHeard) {
  const auto bytes = packed();
  const auto tree = readContainerTree(MemorySource(bytes));
  const auto leaves = leavesOf(tree);
  const std::size_t failing = 100;
  // The leaf of the empty folder has no file, so this must hold before the pointer is dereferenced
  // below.
  ASSERT_TRUE(leaves[failing].file);
  const FailingAt source(bytes, leaves[failing].file->DataOffset);
  std::size_t heard = 0;
  try {
    extractLeaves(source, root_ / "out", leaves, [&](const ContainerLeaf&, const LeafOutcome&) { ++heard; });
    ADD_FAILURE() << "extracted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "the disk failed");
  }
  // Leaves 0 to 99 are heard and none from the failing one on, which the count of exactly 100
  // shows.
  EXPECT_EQ(heard, failing);
  std::string failed;
  // The leading slash is why this is joined to "out" as text: appending a path that starts with a
  // slash to root_ would replace root_.
  for (const auto& name : leaves[failing].names) failed += "/" + name;
  EXPECT_FALSE(fs::exists(root_ / ("out" + failed))) << "the failed file is absent, not torn";
}

}  // namespace
}  // namespace tolvane
