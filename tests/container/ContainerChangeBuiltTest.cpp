// put and rm on containers the builder made: the result is, byte for byte, what packing the
// folder changed the same way gives.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerChange.h"
#include "ContainerBytes.h"
#include "ContainerContents.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// System/ with files of every length modulo 4, a nested folder, an empty one, and names
// whose order differs between Windows-1252 bytes and the host's UTF-8 ("ÿ" is 0xFF and
// C3 BF, "€" 0x80 and E2 82 AC) and between upper and lower case.
void layOutSample(const fs::path& system) {
  writeText(system / "a.txt", "hello");
  writeText(system / "Zeta.bin", "zz");
  writeText(system / "\u00ff.txt", "y");
  writeText(system / "sub/b.ini", "123456");
  writeText(system / "sub/deep/c.dat", "c");
  writeText(system / "sub/four.bin", "4444");
  fs::create_directories(system / "empty");
}

struct BuiltCase {
  const char* name;
  bool put;
  std::string path;     // below System/
  std::string content;  // put: the new file's bytes
  bool recursive = false;
};

const BuiltCase kBuiltCases[] = {
    {"ReplaceWithALongerFile", true, "a.txt", "hello, world"},
    {"ReplaceWithAnEmptyFile", true, "sub/b.ini", ""},
    {"ReplaceDeepInside", true, "sub/deep/c.dat", "a longer c"},
    {"AddBetweenSortedFiles", true, "b.txt", "new"},
    {"AddSortedByTheHostsNameNotTheStoredByte", true, "\u20acuro.txt", "euro"},
    {"AddUpperCaseBeforeLowerCase", true, "Alpha.txt", "A"},
    {"AddNewFoldersOnTheWay", true, "new/deeper/x.bin", "xyz"},
    {"AddAFolderSortedFirst", true, "Aardvark/z", ""},
    {"AddIntoAnEmptyFolder", true, "empty/first.txt", "1"},
    {"AddAWholeMultipleOf4", true, "sub/deep/d.dat", "12345678"},
    {"RemoveAFile", false, "a.txt", ""},
    {"RemoveTheOnlyFileOfAFolder", false, "sub/deep/c.dat", ""},
    {"RemoveAnEmptyFolder", false, "empty", ""},
    {"RemoveAFolderWithWhatItHolds", false, "sub", "", true},
    {"RemoveAnEmptyFolderRecursively", false, "empty", "", true},
};

void PrintTo(const BuiltCase& change, std::ostream* os) { *os << change.name; }

class ContainerChangeBuilt : public ::testing::TestWithParam<BuiltCase> {
protected:
  TestFolder folder_;
  fs::path system_ = folder_.path() / "System";
};

TEST_P(ContainerChangeBuilt, GivesWhatPackingTheChangedFolderGives) {
  const auto& change = GetParam();
  layOutSample(system_);
  const Bytes before = buildContainer(system_, nullptr).bytes();

  const auto entryPath = "System/" + change.path;
  const Bytes fresh(change.content.begin(), change.content.end());
  const MemorySource old(before);
  const MemorySource freshSource(fresh);
  const auto planned = change.put ? planPut(old, entryPath, freshSource)
                                  : planRemove(old, entryPath, change.recursive);

  if (change.put) writeText(system_ / change.path, change.content);
  else fs::remove_all(system_ / change.path);
  const Bytes packed = buildContainer(system_, nullptr).bytes();

  EXPECT_EQ(planned.layout, ChangeLayout::Builder);
  const auto after = planned.pieces.assembled();
  EXPECT_EQ(testing::contents(after), testing::contents(packed));
  EXPECT_EQ(after, packed);
  EXPECT_EQ(planned.pieces.size(), after.size());
}

INSTANTIATE_TEST_SUITE_P(Changes, ContainerChangeBuilt, ::testing::ValuesIn(kBuiltCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerChangeBuiltRoot, RemovingTheRootLeavesTheHeaderAlone) {
  TestFolder folder;
  layOutSample(folder.path() / "System");
  const Bytes before = buildContainer(folder.path() / "System", nullptr).bytes();
  const auto planned = planRemove(MemorySource(before), "System", true);
  EXPECT_EQ(planned.layout, ChangeLayout::Builder);
  EXPECT_EQ(planned.pieces.assembled(), testing::ContainerBytes().header(0, 1).bytes());
}

// A container whose files were put into it one by one, starting from an empty folder, is
// the container of the whole folder.
TEST(ContainerChangeBuiltRoot, FilesPutOneByOneGiveThePackedFolder) {
  TestFolder folder;
  const auto system = folder.path() / "System";
  fs::create_directories(system);
  Bytes container = buildContainer(system, nullptr).bytes();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"m/b.txt", "bb"}, {"a.txt", "a"}, {"m/a.txt", "aaa"}, {"z/y/x", "xyzw!"}, {"m/c/d", ""}, {"B.txt", "B"}};
  for (const auto& [path, content] : files) {
    const Bytes fresh(content.begin(), content.end());
    container = planPut(MemorySource(container), "System/" + path, MemorySource(fresh)).pieces.assembled();
    writeText(system / path, content);
  }
  EXPECT_EQ(container, buildContainer(system, nullptr).bytes());
  EXPECT_EQ(readU32le(container, 56), container.size());
}

}  // namespace
}  // namespace tolvane
