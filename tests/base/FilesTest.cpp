#include "base/Errors.h"
#include "base/Files.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class FilesTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }
  // Names in the folder other than `keep`: what a failed replace must not leave behind.
  std::vector<std::string> strayFiles(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesTheNewContentAndKeepsPermissions) {
  const auto target = dir_ / "table.rsr";
  writeWholeFile(target, bytesOf("old content"));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  replaceFile(target, bytesOf("new"));
  EXPECT_EQ(readWholeFile(target), bytesOf("new"));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(strayFiles("table.rsr").empty());

  const auto created = dir_ / "new.bin";
  replaceFile(created, [](FileSink& sink) {
    sink.write(bytesOf("ab"));
    sink.write(bytesOf("cd"));
  });
  EXPECT_EQ(readWholeFile(created), bytesOf("abcd"));
}

TEST_F(FilesTest, ReadOnlyTargetIsRefusedAndKeptIntact) {
  const auto target = dir_ / "locked.rbm";
  writeWholeFile(target, bytesOf("original"));
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  try {
    replaceFile(target, bytesOf("replacement"));
    FAIL() << "replacing a read-only file succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + target.string() + "\"", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(readWholeFile(target), bytesOf("original"));
  EXPECT_TRUE(strayFiles("locked.rbm").empty());
}

TEST_F(FilesTest, FailureWhileWritingLeavesTheOldFileAndNoTemporary) {
  const auto target = dir_ / "archive.cnt";
  writeWholeFile(target, bytesOf("intact"));
  EXPECT_THROW(replaceFile(target,
                           [](FileSink& sink) {
                             sink.write(bytesOf("half of the new con"));
                             throw Error("disk gone");
                           }),
               Error);
  EXPECT_EQ(readWholeFile(target), bytesOf("intact"));
  EXPECT_TRUE(strayFiles("archive.cnt").empty());
}

TEST_F(FilesTest, UnwritableFolderOrMissingFileFailsWithTheFileName) {
  EXPECT_THROW(replaceFile(dir_ / "no" / "such" / "dir.bin", bytesOf("x")), Error);
  EXPECT_THROW(replaceFile(dir_, bytesOf("x")), Error) << "a folder is not a file";
  try {
    readWholeFile(dir_ / "missing.rsr");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.rsr"), std::string::npos);
  }
}

TEST_F(FilesTest, ReplaceThroughALinkReplacesTheLinkedFile) {
  const auto real = dir_ / "real.rsr";
  writeWholeFile(real, bytesOf("before"));
  fs::create_symlink(real, dir_ / "link.rsr");
  replaceFile(dir_ / "link.rsr", bytesOf("after"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.rsr"));
  EXPECT_EQ(readWholeFile(real), bytesOf("after"));
}

}  // namespace
}  // namespace tolvane
