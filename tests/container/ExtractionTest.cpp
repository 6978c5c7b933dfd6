#include <gtest/gtest.h>

#include "TestFolder.h"
#include <unistd.h>

#include <filesystem>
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

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class ExtractionTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }
  fs::path dir_;
};

TEST(ExtractionGuard, NamesThatWouldLeaveTheFolderAreRefused) {
  for (const std::string bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "x:", "\\", "/"}) {
    SCOPED_TRACE("name \"" + bad + "\"");
    EXPECT_FALSE(isSafeEntryName(bad));
    const std::vector<std::string> asLeaf{"Root", bad};
    const std::vector<std::string> asAncestor{"Root", bad, "file.txt"};
    EXPECT_EQ(extractionTarget("/base", asLeaf), std::nullopt);
    EXPECT_EQ(extractionTarget("/base", asAncestor), std::nullopt);
  }
  for (const std::string good : {"a", "...", "a.b", "x..y", ".hidden", "with blank"}) {
    SCOPED_TRACE("name \"" + good + "\"");
    EXPECT_TRUE(isSafeEntryName(good));
  }
  const std::vector<std::string> names{"System", "images", "caf\xe9.bmp"};
  EXPECT_EQ(extractionTarget("/fw", names), fs::path("/fw/System/images/caf\xc3\xa9.bmp"));
  EXPECT_EQ(extractionFolder("/fw/res.bin"), fs::path("/fw"));
  EXPECT_EQ(extractionFolder("res.bin"), fs::path("."));
}

TEST(ExtractionGuard, SizeErrorTextIsWordForWord) {
  EXPECT_EQ(sizeErrorText("/fw/System/a.bin"),
            "ERROR: New file   \"/fw/System/a.bin\" is larger than the original file.  .\r\n"
            "I would say contact Trobel, but where is he now... ");
}

TEST_F(ExtractionTest, WritesTheFileBytesAndReplacesAnExistingFile) {
  ContainerBytes c;
  c.text(std::string(8, '\0')).text("payload").text("");
  const MemorySource source(c.bytes());
  const auto target = dir_ / "System" / "sub" / "a.txt";
  EXPECT_EQ(extractFile(source, TFileEntry{{}, 8, 7}, target), FileExtraction::Written);
  EXPECT_EQ(readWholeFile(target), bytesOf("payload"));

  writeWholeFile(target, bytesOf("a much longer old content"));
  EXPECT_EQ(extractFile(source, TFileEntry{{}, 10, 3}, target), FileExtraction::Written);
  EXPECT_EQ(readWholeFile(target), bytesOf("ylo"));

  const auto empty = dir_ / "System" / "empty.txt";
  EXPECT_EQ(extractFile(source, TFileEntry{{}, 15, 0}, empty), FileExtraction::Written);
  EXPECT_TRUE(fs::is_regular_file(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(ExtractionTest, BytesPastTheEndWriteNothingAndKeepAnExistingFile) {
  ContainerBytes c;
  c.text("0123456789");
  const MemorySource source(c.bytes());
  const auto fresh = dir_ / "R" / "new.bin";
  EXPECT_EQ(extractFile(source, TFileEntry{{}, 8, 3}, fresh), FileExtraction::RunsPastEnd);
  EXPECT_FALSE(fs::exists(fresh));

  const auto existing = dir_ / "R" / "old.bin";
  writeWholeFile(existing, bytesOf("keep me"));
  EXPECT_EQ(extractFile(source, TFileEntry{{}, 0xFFFFFFFF, 2}, existing), FileExtraction::RunsPastEnd);
  EXPECT_EQ(readWholeFile(existing), bytesOf("keep me"));
}

TEST_F(ExtractionTest, AFolderThatCannotBeCreatedIsAnError) {
  writeWholeFile(dir_ / "blocker", bytesOf("a file where a folder should go"));
  ContainerBytes c;
  c.text("abcd");
  EXPECT_THROW(extractFile(MemorySource(c.bytes()), TFileEntry{{}, 0, 4}, dir_ / "blocker" / "x"),
               Error);
  EXPECT_THROW(createFolders(dir_ / "blocker" / "sub"), Error);
}

}  // namespace
}  // namespace tolvane
