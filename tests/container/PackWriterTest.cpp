// Writing a planned container into its file: the bytes go behind the directory in their
// order, small ones gathered by the threads that read ahead, large ones copied by the kernel,
// and a file that changes while it is copied stops the write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ContainerBytes.h"
#include "TestFolder.h"
#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerTree.h"
#include "container/PackReadAhead.h"
#include "container/PackWriter.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ContainerBytes;

// Bytes that differ from one position to the next, so that a piece out of place shows.
std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

class PackWriterTest : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path root_ = folder_.path();

  void file(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
};

// A large file (copied by the kernel) among small ones of every length modulo 4 and an empty
// one: each lands at its place, the padding between them zero.
TEST_F(PackWriterTest, TheSavedContainerIsTheBuilderLayoutByteForByte) {
  const std::uint32_t large = static_cast<std::uint32_t>(kKernelCopiedFileSize) + 3;
  file("Top/sub/c.bin", pattern(large, 1));
  file("Top/sub/d", "");
  file("Top/a.txt", "1");
  file("Top/b.txt", "666666");
  file("Top/e.txt", "22");
  ContainerBytes expected;
  expected.header(1, 377).dirEntry("Top", 64);
  const std::uint32_t data = 64 + 12 + 48 + 3 * 52 + 12 + 2 * 52;  // both records, then the bytes
  const std::uint32_t total = data + (large + 1) + 4 + 8 + 4;
  expected.u32(total).u32(0);
  expected.record(0, 1, 3).dirEntry("sub", 64 + 12 + 48 + 3 * 52);
  expected.fileEntry("a.txt", data + large + 1, 1);
  expected.fileEntry("b.txt", data + large + 1 + 4, 6);
  expected.fileEntry("e.txt", data + large + 1 + 12, 2);
  expected.record(64, 0, 2).fileEntry("c.bin", data, large).fileEntry("d", data + large + 1, 0);
  expected.text(pattern(large, 1)).text(std::string(1, '\0'));
  expected.text("1").text(std::string(3, '\0'));
  expected.text("666666").text(std::string(2, '\0'));
  expected.text("22").text(std::string(2, '\0'));

  const auto plan = planContainer(root_ / "Top");
  EXPECT_EQ(plan.totalSize(), total);
  EXPECT_EQ(plan.fileCount, 5u);
  std::vector<std::string> progress;
  saveContainer(plan, root_ / "out.bin", [&](std::string_view name) { progress.emplace_back(name); });
  EXPECT_EQ(readWholeFile(root_ / "out.bin"), expected.bytes());
  EXPECT_EQ(progress, (std::vector<std::string>{"c.bin", "d", "a.txt", "b.txt", "e.txt"}));
  EXPECT_EQ(buildContainer(root_ / "Top", nullptr).bytes(), expected.bytes());
}

// More folders and files than the threads hold ahead at once, and more bytes than they read
// ahead: every file still gets its own bytes at its own entry.
TEST_F(PackWriterTest, ManyFoldersAndFilesKeepTheirOrderAndBytes) {
  std::vector<std::string> sizes;
  for (int d = 0; d < 12; ++d)
    for (int f = 0; f < 60; ++f) {
      const std::size_t size = (d * 60 + f) % 7 == 0 ? 300'000 + f : static_cast<std::size_t>(f * 13 % 97);
      file("Many/d" + std::to_string(10 + d) + "/n" + std::to_string(10 + d % 3) + "/f" + std::to_string(100 + f),
           pattern(size, d * 60 + f));
    }
  const auto bytes = buildContainer(root_ / "Many", nullptr).bytes();
  const MemorySource source(bytes);
  const auto tree = readContainerTree(source);
  ASSERT_EQ(tree.roots[0].directories.size(), 12u);
  for (int d = 0; d < 12; ++d) {
    const auto& files = tree.roots[0].directories[d].directories.at(0).files;
    ASSERT_EQ(files.size(), 60u);
    for (int f = 0; f < 60; ++f) {
      const auto content = source.bytesAt(files[f].DataOffset, files[f].Size);
      const auto want = pattern((d * 60 + f) % 7 == 0 ? 300'000 + f : static_cast<std::size_t>(f * 13 % 97), d * 60 + f);
      ASSERT_EQ(std::string(content.begin(), content.end()), want) << "d" << d << " f" << f;
    }
  }
}

// A large file changed once its bytes are being taken (the progress call for it comes after
// it was opened): the write ends naming it, and the old container stays as it was.
TEST_F(PackWriterTest, ALargeFileChangedWhileItIsCopiedIsRefusedAndNothingIsSaved) {
  const auto size = kKernelCopiedFileSize + 10;
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"shrunk", [](const fs::path& at) { fs::resize_file(at, 1000); },
       "\": it ends at byte 1000, before the bytes to copy; it changed while it was read."},
      {"grown", [](const fs::path& at) { fs::resize_file(at, size + 5); },
       "\": it changed after its folder was listed; it was 1048586 bytes long then and is 1048591 bytes now."},
      {"replaced", [&](const fs::path& at) {
         file("Big/new", pattern(size, 9));
         fs::rename(root_ / "Big/new", at);
       },
       "\": it changed after its folder was listed; another file stands at its name now."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    file("Big/big.bin", pattern(size, 2));
    file("Big/small.txt", "small");
    file("old.bin", "old container");
    const auto plan = planContainer(root_ / "Big");
    const auto big = root_ / "Big/big.bin";
    try {
      saveContainer(plan, root_ / "old.bin", [&](std::string_view name) {
        if (name == "big.bin") c.change(big);
      });
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "Cannot read \"" + big.string() + c.message);
    }
    const std::string old = "old container";
    EXPECT_EQ(readWholeFile(root_ / "old.bin"), std::vector<std::uint8_t>(old.begin(), old.end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2) << "a temporary file stayed";
  }
}

}  // namespace
}  // namespace tolvane
