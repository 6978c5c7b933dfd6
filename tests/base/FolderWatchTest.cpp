#include "base/FolderWatch.h"

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& content, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream(path, std::ios::binary | std::ios::out | mode) << content;
}

FolderEntry entryNamed(const FolderReader& folder, const std::string& name) {
  for (auto& entry : folder.list())
    if (entry.name == name) return entry;
  ADD_FAILURE() << name << " not listed";
  return {};
}

class FolderWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    // In memory (tmpfs), a file system whose every change the kernel tells of, wherever the
    // test folder lies.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm on this machine";
    memory_.emplace("/dev/shm");
    top_ = memory_->path() / "Top";
    fs::create_directories(top_ / "sub");
    fs::create_directories(memory_->path() / "elsewhere");
    write(top_ / "a.txt", "aaa");
    write(top_ / "b.txt", "bbb");
  }

  std::optional<TestFolder> memory_;
  fs::path top_;
};

// What happens to a.txt after the folder was watched and listed, and whether the watch
// tells of it: every change of what stands at the name or of its length does, a change
// elsewhere does not.
TEST_F(FolderWatchTest, TellsOfEveryChangeAtAListedNameAndOfNoOther) {
  struct Case {
    std::string what;
    std::function<void()> change;
    bool unchanged;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, true},
      {"grown in place", [&] { write(top_ / "a.txt", "more", std::ios::app); }, false},
      {"emptied", [&] { fs::resize_file(top_ / "a.txt", 0); }, false},
      {"removed", [&] { fs::remove(top_ / "a.txt"); }, false},
      {"replaced by a rename", [&] { fs::rename(top_ / "b.txt", top_ / "a.txt"); }, false},
      {"moved away", [&] { fs::rename(top_ / "a.txt", top_ / "c.txt"); }, false},
      {"another file made", [&] { write(top_ / "c.txt", "ccc"); }, true},
      {"another file changed", [&] { write(top_ / "b.txt", "bbbb"); }, true},
      {"a file made in a subfolder", [&] { write(top_ / "sub" / "a.txt", "s"); }, true},
      {"the folder itself moved", [&] { fs::rename(top_, memory_->path() / "Moved"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(memory_->path() / "Moved");
    fs::remove(top_ / "c.txt");
    fs::remove(top_ / "sub" / "a.txt");
    write(top_ / "a.txt", "aaa");
    write(top_ / "b.txt", "bbb");
    const auto folder = FolderReader::open(top_);
    FolderWatch watch;
    const auto number = watch.add(folder);
    ASSERT_TRUE(number) << "a folder in memory is watched";
    const auto listed = entryNamed(folder, "a.txt");
    c.change();
    EXPECT_TRUE(watch.unchanged(number, listed)) << "told before it caught up";
    watch.catchUp();
    EXPECT_EQ(watch.unchanged(number, listed), c.unchanged);
    if (fs::exists(memory_->path() / "Moved")) fs::rename(memory_->path() / "Moved", top_);
  }
}

// A file with a second name in another folder may change through that one, which the watch
// of its folder does not see: it never counts as unchanged. A folder not watched neither.
TEST_F(FolderWatchTest, AFileWithAnotherNameOrAFolderNotWatchedAlwaysCountsAsChanged) {
  fs::create_hard_link(top_ / "b.txt", memory_->path() / "elsewhere" / "b-link");
  const auto folder = FolderReader::open(top_);
  FolderWatch watch;
  const auto number = watch.add(folder);
  ASSERT_TRUE(number);
  watch.catchUp();
  EXPECT_TRUE(watch.unchanged(number, entryNamed(folder, "a.txt")));
  EXPECT_TRUE(watch.unchanged(number, entryNamed(folder, "sub")));
  EXPECT_FALSE(watch.unchanged(number, entryNamed(folder, "b.txt")));
  EXPECT_FALSE(watch.unchanged(std::nullopt, entryNamed(folder, "a.txt")));
}

}  // namespace
}  // namespace tolvane
