#include <gtest/gtest.h>

#include "TestFolder.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/Files.h"
#include "cli/CliRun.h"
#include "container/ContainerBytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ContainerBytes;
using testing::fileText;
using testing::runCli;

class ContainerCli : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }

  void file(const std::string& relative, const std::string& content) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << content;
  }
  fs::path container(const std::string& name, const ContainerBytes& bytes) {
    writeWholeFile(dir_ / name, bytes.bytes());
    return dir_ / name;
  }
  // Every path below the test folder, relative to it.
  std::set<std::string> everything() const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      paths.insert(fs::relative(entry.path(), dir_).string());
    return paths;
  }

  fs::path dir_;
};

TEST_F(ContainerCli, PackWritesBesideTheFolderAndListShowsTheSameTree) {
  file("System/a.txt", "hello");
  file("System/sub/b.ini", "123456");
  fs::create_directories(dir_ / "System/empty");
  const auto packed = runCli({"container", "pack", (dir_ / "System").string()});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.out, "Size:   0kb\n");
  EXPECT_EQ(packed.err, "");  // no progress bar when stderr is not a terminal
  ASSERT_TRUE(fs::exists(dir_ / "System.cnt"));

  const auto json = runCli({"container", "list", "--json", (dir_ / "System.cnt").string()});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"roots\":[{\"name\":\"System\",\"type\":\"dir\",\"children\":["
            "{\"name\":\"empty\",\"type\":\"dir\",\"children\":[]},"
            "{\"name\":\"sub\",\"type\":\"dir\",\"children\":["
            "{\"name\":\"b.ini\",\"type\":\"file\",\"offset\":300,\"size\":6}]},"
            "{\"name\":\"a.txt\",\"type\":\"file\",\"offset\":308,\"size\":5}]}]}\n");

  const auto text = runCli({"container", "list", (dir_ / "System.cnt").string()});
  EXPECT_EQ(text.out,
            "System/\n"
            "  empty/\n"
            "  sub/\n"
            "    b.ini  6 bytes at 300\n"
            "  a.txt  5 bytes at 308\n");
}

TEST_F(ContainerCli, PackNamesTheOutputByTheFolderAndTakesAnExplicitOne) {
  file("pack/a.txt", "hello");
  EXPECT_EQ(runCli({"container", "pack", (dir_ / "pack").string()}).status, 0);
  const auto beside = readWholeFile(dir_ / "pack.bin");
  ASSERT_EQ(beside.size(), 136u);
  EXPECT_EQ(beside[4], 377 & 0xFF);
  EXPECT_EQ(beside[5], 377 >> 8);

  const auto chosen = runCli({"container", "pack", (dir_ / "pack").string(), "-o",
                              (dir_ / "other.cnt").string()});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(readWholeFile(dir_ / "other.cnt"), beside);
}

TEST_F(ContainerCli, ProgressBarsAreDrawnOnATerminal) {
  file("System/a.txt", "a");
  file("System/sub/b.txt", "b");
  const auto packed = testing::runCliOnTerminal({"container", "pack", (dir_ / "System").string()});
  if (!packed) GTEST_SKIP() << "no pseudo-terminal (util-linux script)";
  EXPECT_NE(packed->find("\rPacking [" + std::string(40, '#') + "] 2/2"), std::string::npos) << *packed;
  EXPECT_NE(packed->find("Size:   0kb"), std::string::npos) << *packed;
  const auto extracted = testing::runCliOnTerminal(
      {"container", "extract", (dir_ / "System.cnt").string(), "--into", (dir_ / "out").string()});
  ASSERT_TRUE(extracted);
  EXPECT_NE(extracted->find("\rExtracting [" + std::string(40, '#') + "] 2/2"), std::string::npos)
      << *extracted;
  EXPECT_EQ(fileText(dir_ / "out/System/sub/b.txt"), "b");
}

TEST_F(ContainerCli, PackRefusesANameLongerThan44BytesAndWritesNothing) {
  file("Long/" + std::string(45, 'x'), "data");
  const auto result = runCli({"container", "pack", (dir_ / "Long").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Name too long for a container entry (45 bytes, at most 44)"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(dir_ / "Long.bin"));
}

ContainerBytes twoLevelContainer() {
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56);
  c.record(0, 2, 2);                          // 56
  c.dirEntry("sub", 276).dirEntry("void", 340); // 68, 116
  c.fileEntry("a.txt", 352, 5);               // 164
  c.fileEntry("zero.txt", 357, 0);            // 216; 268: filler
  c.u32(0).u32(0);
  c.record(56, 0, 1).fileEntry("caf\xe9.ini", 357, 3);  // 276
  c.record(56, 0, 0);                         // 340: an empty directory
  c.text("hello").text("abc");                // 352
  return c;
}

TEST_F(ContainerCli, ExtractWritesEveryFileAndEmptyFolderBesideTheContainer) {
  const auto path = container("res.bin", twoLevelContainer());
  file("Root/a.txt", "old content that is replaced");
  const auto result = runCli({"container", "extract", path.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(fileText(dir_ / "Root/a.txt"), "hello");
  EXPECT_EQ(fileText(dir_ / "Root/zero.txt"), "");
  EXPECT_EQ(fileText(dir_ / "Root/sub/caf\xc3\xa9.ini"), "abc");
  EXPECT_TRUE(fs::is_directory(dir_ / "Root/void"));
  EXPECT_TRUE(fs::is_empty(dir_ / "Root/void"));
}

TEST_F(ContainerCli, ExtractWritesOnlyTheNamedEntries) {
  const auto path = container("res.bin", twoLevelContainer());
  const auto result = runCli({"container", "extract", path.string(), "--into",
                              (dir_ / "out").string(), "Root/sub", "Root/zero.txt", "Root/nothing"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "refused: Root/nothing: no such entry in the container\n");
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "out", "out/Root", "out/Root/sub",
                                                 "out/Root/sub/caf\xc3\xa9.ini",
                                                 "out/Root/zero.txt"}));
}

TEST_F(ContainerCli, HostileNamesAndBadSizesAreRefusedAndNothingLeavesTheFolder) {
  ContainerBytes hostile;
  hostile.header(1).dirEntry("Root", 56);
  hostile.record(0, 1, 6);                      // 56
  hostile.dirEntry("..", 428);                  // 68: a directory named ".."
  hostile.fileEntry("../x", 492, 4);            // 116
  hostile.fileEntry("a/b", 492, 4);             // 168
  hostile.fileEntry("C:x", 492, 4);             // 220
  hostile.fileEntry("", 492, 4);                // 272
  hostile.fileEntry("ok.txt", 492, 4);          // 324
  hostile.fileEntry("big.bin", 492, 5);         // 376: one byte past the end
  hostile.record(56, 0, 1).fileEntry("evil", 492, 4);  // 428: the ".." directory
  hostile.text("DATA");                         // 492
  const auto path = container("res.bin", hostile);
  fs::create_directories(dir_ / "in");
  const auto result = runCli({"container", "extract", path.string(), "--into",
                              (dir_ / "in").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "refused: Root/../evil: its name would lead outside the target folder\n"
            "refused: Root/../x: its name would lead outside the target folder\n"
            "refused: Root/a/b: its name would lead outside the target folder\n"
            "refused: Root/C:x: its name would lead outside the target folder\n"
            "refused: Root/: its name would lead outside the target folder\n"
            "refused: Root/big.bin: ERROR in size: its bytes run past the end of the container "
            "(offset 492, 5 bytes, container 496 bytes)\n");
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "in", "in/Root", "in/Root/ok.txt"}));
  EXPECT_EQ(fileText(dir_ / "in/Root/ok.txt"), "DATA");
}

TEST_F(ContainerCli, MalformedContainersFailWithTheirMessage) {
  const auto cut = container("cut.bin", ContainerBytes().header(1).dirEntry("R", 56).record(0, 0, 2));
  const auto loop = container(
      "loop.bin", ContainerBytes().header(1).dirEntry("R", 56).record(0, 1, 0).dirEntry("l", 56));
  for (const auto& command : {"list", "extract"}) {
    SCOPED_TRACE(command);
    const auto cutResult = runCli({"container", command, cut.string()});
    EXPECT_EQ(cutResult.status, 1);
    EXPECT_EQ(cutResult.err, "tolvane-cli: Read beyond end of file\n");
    const auto loopResult = runCli({"container", command, loop.string()});
    EXPECT_EQ(loopResult.status, 1);
    EXPECT_EQ(loopResult.err,
              "tolvane-cli: Directory record at offset 56 is reached a second time (a cycle or a "
              "shared directory)\n");
  }
  EXPECT_EQ(everything(), (std::set<std::string>{"cut.bin", "loop.bin"}));
}

TEST_F(ContainerCli, JsonEscapesNamesAndShowsThemAsUnicode) {
  ContainerBytes c;
  c.header(1).dirEntry("q\"b\\", 56).record(0, 0, 1).fileEntry("\x80 caf\xe9\x7f", 0, 0);
  const auto path = container("names.bin", c);
  const auto result = runCli({"container", "list", "--json", path.string()});
  EXPECT_EQ(result.out,
            "{\"roots\":[{\"name\":\"q\\\"b\\\\\",\"type\":\"dir\",\"children\":["
            "{\"name\":\"\xe2\x82\xac caf\xc3\xa9\x7f\",\"type\":\"file\",\"offset\":0,\"size\":0}]}]}\n");
}

}  // namespace
}  // namespace tolvane
