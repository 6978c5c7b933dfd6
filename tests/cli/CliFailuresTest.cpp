// What every group of tolvane-cli does with inputs that are not there and outputs that
// cannot be written: the reason and the path on stderr, a failing status, nothing written.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/Files.h"
#include "cli/CliRun.h"
#include "container/ContainerBuilder.h"
#include "rbm/RbmBytes.h"
#include "rsr/PoTestSupport.h"
#include "rsr/RsrFormat.h"
#include "rsrc2/Rsrc2Bytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::vector<std::string> args;
  int status;
  std::string err;
};

class CliFailuresTest : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path dir_ = folder_.path();

  void SetUp() override {
    writeWholeFile(dir_ / "x.rbm", testing::rbmArchive({testing::rbmImage(
                                      testing::patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1)}));
    writeWholeFile(dir_ / "pic.bmp", writeBmp(testing::patternPicture(4, 3, PixelFormat::Rgb565, 2)));
    writeWholeFile(dir_ / "boot.cnt", testing::buildRsrc2().bytes);
    const auto table = WriteRSR(testing::tableOf({{1, {"Open", "Save"}}}));
    writeWholeFile(dir_ / "table.rsr", table);
    writeWholeFile(dir_ / "readonly.rsr", table);
    fs::permissions(dir_ / "readonly.rsr", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(dir_ / "System");
    testing::writeText(dir_ / "System/a.txt", "hello");
    buildContainer(dir_ / "System", nullptr).save(dir_ / "c.cnt");
    testing::writeText(dir_ / "file.txt", "a file, not a folder");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string cannotOpen(const std::string& name) const {
    return "tolvane-cli: Cannot open file \"" + path(name) + "\". No such file or directory\n";
  }
  std::string cannotCreate(const std::string& name, const std::string& why) const {
    return "tolvane-cli: Cannot create file \"" + path(name) + "\". " + why + "\n";
  }
  // Each case fails as it should, prints nothing on stdout and writes nothing.
  void expectEachFails(const std::vector<Case>& cases) {
    const auto before = testing::everythingBelow(dir_);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args[0] + " " + c.args[1]);
      const auto run = testing::runCli(c.args);
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(testing::everythingBelow(dir_), before);
    }
  }
};

TEST_F(CliFailuresTest, MissingInputsAreNamed) {
  expectEachFails({
      {{"container", "list", path("none.bin")}, 1, cannotOpen("none.bin")},
      {{"container", "extract", path("none.bin"), "--into", path("out")}, 1, cannotOpen("none.bin")},
      {{"container", "pack", path("nofolder")}, 105,
       "FOLDER: Directory does not exist: " + path("nofolder") + "\nRun with --help for more information.\n"},
      {{"rbm", "export", path("none.rbm")}, 1, cannotOpen("none.rbm")},
      {{"rbm", "replace", path("x.rbm"), "1", path("none.bmp")}, 1, cannotOpen("none.bmp")},
      {{"rsrc2", "info", path("none.cnt")}, 1, cannotOpen("none.cnt")},
      {{"rsrc2", "export", path("none.cnt"), "--into", path("out")}, 1, cannotOpen("none.cnt")},
      {{"rsrc2", "sounds", path("none.cnt"), "--into", path("out")}, 1, cannotOpen("none.cnt")},
      {{"rsrc2", "replace", path("boot.cnt"), "internal", path("none.bmp")}, 1, cannotOpen("none.bmp")},
      {{"rsrc2", "insert", path("none.cnt"), "1", path("pic.bmp")}, 1, cannotOpen("none.cnt")},
      {{"rsr", "strings", path("none.rsr"), "0"}, 1, cannotOpen("none.rsr")},
      {{"rsr", "set", path("none.rsr"), "0", "0", "x"}, 1, cannotOpen("none.rsr")},
      {{"rsr", "export-po", path("none.rsr"), "0"}, 1, cannotOpen("none.rsr")},
      {{"rsr", "import-po", path("table.rsr"), "0", path("none.po")}, 1, cannotOpen("none.po")},
      {{"rsr", "add-lang", path("none.rsr"), "2"}, 1, cannotOpen("none.rsr")},
      {{"rsr", "diff", path("none.rsr"), path("table.rsr")}, 2, cannotOpen("none.rsr")},
      {{"rsr", "diff", path("table.rsr"), path("none.rsr")}, 2, cannotOpen("none.rsr")},
      {{"picture", "encode", "--bits", "16", path("none.bmp"), path("o.bin")}, 1, cannotOpen("none.bmp")},
  });
}

// A target in a folder that is not there, or below a file; a folder to write into that is a
// file; and a read-only file saved in place.
TEST_F(CliFailuresTest, OutputsThatCannotBeWrittenAreNamed) {
  const std::string noFolder = "No such file or directory", notFolder = "Not a directory";
  const std::string intoFile = "tolvane-cli: Cannot create folder \"" + path("file.txt") + "\". Not a directory\n";
  // Each item of an RSRC2 file is refused on its own, the others written where they can be.
  const auto refusedItems = [&](const std::vector<std::string>& names) {
    std::string err;
    for (const auto& name : names)
      err += "refused: " + path("boot.cnt") + ": Cannot create file \"" + path("file.txt/" + name) + "\". " +
             notFolder + "\n";
    return err;
  };
  expectEachFails({
      {{"container", "pack", path("System"), "-o", path("missing/out.cnt")}, 1,
       cannotCreate("missing/out.cnt", noFolder)},
      {{"container", "pack", path("System"), "-o", path("file.txt/out.cnt")}, 1,
       cannotCreate("file.txt/out.cnt", notFolder)},
      {{"container", "extract", path("c.cnt"), "--into", path("file.txt")}, 1, intoFile},
      {{"rbm", "export", path("x.rbm"), "--into", path("file.txt")}, 105,
       "--into: Directory is actually a file: " + path("file.txt") + "\nRun with --help for more information.\n"},
      {{"rbm", "replace", path("x.rbm"), "1", path("pic.bmp"), "-o", path("missing/out.rbm")}, 1,
       cannotCreate("missing/out.rbm", noFolder)},
      {{"rsrc2", "export", path("boot.cnt"), "--into", path("file.txt")}, 1,
       refusedItems({"boot_LCD.BMP", "boot_SubLCD.BMP", "boot1_1.BMP", "boot1_2.BMP", "boot1_3.BMP", "boot2_1.BMP",
                     "boot3_1.BMP", "boot3_2.BMP", "boot4_1.BMP", "boot4_2.BMP"})},
      {{"rsrc2", "sounds", path("boot.cnt"), "--into", path("file.txt")}, 1,
       refusedItems({"boot_MMFIn.mmf", "boot_MMFOut.mmf"})},
      {{"rsrc2", "insert", path("boot.cnt"), "1", path("pic.bmp"), "-o", path("file.txt/out.cnt")}, 1,
       cannotCreate("file.txt/out.cnt", notFolder)},
      {{"rsr", "set", path("table.rsr"), "0", "0", "x", "-o", path("missing/out.rsr")}, 1,
       cannotCreate("missing/out.rsr", noFolder)},
      {{"rsr", "set", path("readonly.rsr"), "0", "0", "x"}, 1, cannotCreate("readonly.rsr", "It has no write permission for its owner.")},
      {{"rsr", "export-po", path("table.rsr"), "0", "-o", path("missing/out.po")}, 1,
       cannotCreate("missing/out.po", noFolder)},
      {{"rsr", "add-lang", path("readonly.rsr"), "2"}, 1, cannotCreate("readonly.rsr", "It has no write permission for its owner.")},
      {{"picture", "decode", "--bits", "16", "--size", "1x1", path("file.txt"), path("missing/o.bmp")}, 1,
       cannotCreate("missing/o.bmp", noFolder)},
      {{"picture", "encode", "--bits", "16", path("pic.bmp"), path("file.txt/o.bin")}, 1,
       cannotCreate("file.txt/o.bin", notFolder)},
  });
}

}  // namespace
}  // namespace tolvane
