// What every group of tolvane-cli says of the files it writes, and the one rule of its exports:
// every file written is named on stderr, -q silences that; an export writes what it can into
// its folder (made when missing) and names each item it skips, ending with status 1.
#include <gtest/gtest.h>

#include "TestFolder.h"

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
using testing::runCli;

// Each test gets a fresh folder with one small input for every command group. The cases read these
// inputs and write under other names, so one command's output cannot spoil the next one's input; a
// new case that writes in place would change what later cases read.
class CliWritesTest : public ::testing::Test {
protected:
  TestFolder folder_;
  // Initialised from folder_, so it must stay declared after it: members are set up in the order
  // of their declaration.
  fs::path dir_ = folder_.path();

  void SetUp() override {
    const auto picture = testing::patternPicture(4, 3, PixelFormat::Rgb565, 1);
    writeWholeFile(dir_ / "x.rbm", testing::rbmArchive({testing::rbmImage(picture, 16)}));
    writeWholeFile(dir_ / "pic.bmp", writeBmp(testing::patternPicture(4, 3, PixelFormat::Rgb565, 2)));
    writeWholeFile(dir_ / "frame.bmp", writeBmp(testing::patternPicture(4, 3, PixelFormat::Rgb565, 3)));
    writeWholeFile(dir_ / "boot.cnt", testing::buildRsrc2().bytes);
    writeWholeFile(dir_ / "t.rsr", WriteRSR(testing::tableOf({{1, {"Open", "Save"}}})));
    // The entry with the empty msgid is the PO header, which names the charset. The other one
    // gives "Save", at index 1 of the strings above counted from 0, a new text.
    testing::writeText(dir_ / "t.po",
                       "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                       "msgctxt \"1\"\nmsgid \"Save\"\nmsgstr \"Keep\"\n");
    fs::create_directories(dir_ / "System");
    testing::writeText(dir_ / "System/a.txt", "hello");
    // Saved beside System, not in it, so that the container is no part of the folder that the pack
    // case reads.
    buildContainer(dir_ / "System", nullptr).save(dir_ / "c.cnt");
    // Two bytes, just one 16-bit pixel, which is what the decode case asks for with --bits 16 and
    // --size 1x1.
    writeWholeFile(dir_ / "one.bin", std::vector<std::uint8_t>{0x1F, 0x00});
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string wrote(const std::string& name) const { return "wrote: " + path(name) + "\n"; }
};

// Runs every command twice, first plain and then with -q. The whole of stderr is compared, so an
// extra line, or two files named in another order than in `written`, fails the case.
TEST_F(CliWritesTest, EveryFileWrittenIsNamedOnStderrAndQuietSaysNothing) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> written;
  } cases[] = {
      {{"container", "pack", path("System"), "-o", path("out.cnt")}, {"out.cnt"}},
      {{"container", "extract", path("c.cnt"), "--into", path("ex")}, {"ex/System/a.txt"}},
      {{"container", "put", path("c.cnt"), "System/b.bin", path("one.bin"), "-o", path("p.cnt")}, {"p.cnt"}},
      {{"container", "rm", path("c.cnt"), "System/a.txt", "-o", path("m.cnt")}, {"m.cnt"}},
      {{"rbm", "export", path("x.rbm"), "--into", path("rb")}, {"rb/x1.BMP"}},
      {{"rbm", "replace", path("x.rbm"), "1", path("pic.bmp"), "-o", path("r.rbm")}, {"r.rbm"}},
      {{"rsrc2", "sounds", path("boot.cnt"), "--into", path("sx")}, {"sx/boot_MMFIn.mmf", "sx/boot_MMFOut.mmf"}},
      {{"rsrc2", "replace", path("boot.cnt"), "1:2", path("frame.bmp"), "-o", path("r.cnt")}, {"r.cnt"}},
      {{"rsrc2", "insert", path("boot.cnt"), "3", path("pic.bmp"), "-o", path("i.cnt")}, {"i.cnt"}},
      {{"rsr", "set", path("t.rsr"), "0", "0", "x", "-o", path("s.rsr")}, {"s.rsr"}},
      {{"rsr", "export-po", path("t.rsr"), "0", "-o", path("e.po")}, {"e.po"}},
      {{"rsr", "import-po", path("t.rsr"), "0", path("t.po"), "-o", path("i.rsr")}, {"i.rsr"}},
      {{"rsr", "add-lang", path("t.rsr"), "2", "-o", path("a.rsr")}, {"a.rsr"}},
      {{"picture", "decode", "--bits", "16", "--size", "1x1", path("one.bin"), path("d.bmp")}, {"d.bmp"}},
      {{"picture", "encode", "--bits", "16", path("pic.bmp"), path("e.bin")}, {"e.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::string said;
    for (const auto& name : c.written) said += wrote(name);
    const auto run = runCli(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, said);
    for (const auto& name : c.written) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
      // Removed, so that the check after the quiet run can't be met by the file from the first
      // run. The folders stay, so the second run also covers writing into folders that exist.
      fs::remove(dir_ / name);
    }

    auto quiet = c.args;
    quiet.push_back("-q");  // anywhere on the line, here after the command's own words
    const auto silent = runCli(quiet);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err, "");
    EXPECT_EQ(silent.out, run.out) << "-q leaves the results alone";
    for (const auto& name : c.written) EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
  }
  // The switch also works in front of the command group, not just at the end of the line.
  const auto first = runCli({"-q", "rsr", "set", path("t.rsr"), "0", "0", "y", "-o", path("q.rsr")});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
}

// Both levels of each target, such as a and a/b, are missing at first, so making just the last
// folder would not be enough.
TEST_F(CliWritesTest, EveryExportMakesAMissingIntoFolder) {
  const struct {
    std::vector<std::string> args;
    const char* written;
  } cases[] = {
      {{"rbm", "export", path("x.rbm"), "--into", path("a/b")}, "a/b/x1.BMP"},
      {{"rsrc2", "export", path("boot.cnt"), "--into", path("c/d")}, "c/d/boot1_3.BMP"},
      {{"rsrc2", "sounds", path("boot.cnt"), "--into", path("e/f")}, "e/f/boot_MMFOut.mmf"},
      {{"container", "extract", path("c.cnt"), "--into", path("g/h")}, "g/h/System/a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto run = runCli(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / c.written));
  }
}

TEST_F(CliWritesTest, AnEmptySoundIsSaidToBeEmpty) {
  testing::Rsrc2Recipe recipe;
  // The startup sound is empty and the shutdown sound is not. An empty one still gets its file and
  // does not count as skipped, so the status stays 0.
  recipe.sounds = {"", "MMMD shutdown"};
  writeWholeFile(dir_ / "quiet.cnt", testing::buildRsrc2(recipe).bytes);
  const auto run = runCli({"rsrc2", "sounds", path("quiet.cnt")});
  EXPECT_EQ(run.status, 0);
  // The note stands before the newline, so wrote() serves only for the second sound. Without
  // --into the files land beside the container and take its stem, quiet.
  EXPECT_EQ(run.err, "wrote: " + path("quiet_MMFIn.mmf") + " (empty: the startup sound has 0 bytes)\n" +
                         wrote("quiet_MMFOut.mmf"));
  EXPECT_EQ(fs::file_size(dir_ / "quiet_MMFIn.mmf"), 0u);
}

TEST_F(CliWritesTest, Rsrc2InfoMarksItemsPastTheEndOfTheFile) {
  auto bytes = testing::buildRsrc2().bytes;
  const auto frame = testing::get32(bytes, testing::slotPosition(0, 0));
  // The slot's first four bytes are the frame's offset, kept for the expected text, and the next
  // four its size. Raising the size to 0xFFFFFF = 16777215 makes the frame run past the end while
  // its offset stays as it was.
  testing::put32(bytes, testing::slotPosition(0, 0) + 4, 0xFFFFFF);
  const auto sound = bytes.size();
  // The sound is broken the other way: its size of 19 bytes stays and its start moves to 2 bytes
  // before the end, so 17 bytes are missing.
  testing::put32(bytes, testing::rsrc2::kSections[1] + testing::rsrc2::kSoundOffset, std::uint32_t(sound - 2));
  writeWholeFile(dir_ / "cut.cnt", bytes);
  const auto size = std::to_string(bytes.size());

  const auto text = runCli({"rsrc2", "info", path("cut.cnt")});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  frame 1: 16777215 bytes at " + std::to_string(frame) +
                          ", 100 ms, past the end of the file (" + size + " bytes)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("shutdown sound: 19 bytes at " + std::to_string(sound - 2) + ", past the end of the file (" +
                          size + " bytes)\n"),
            std::string::npos)
      << text.out;
  std::size_t marks = 0;
  for (auto at = text.out.find("past the end"); at != std::string::npos; at = text.out.find("past the end", at + 1))
    ++marks;
  EXPECT_EQ(marks, 2u) << "only the two items are marked";

  const auto json = runCli({"rsrc2", "info", path("cut.cnt"), "--json"});
  EXPECT_NE(json.out.find("\"size\":16777215,\"duration\":100,\"past_end\":true}"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"size\":19,\"past_end\":true}"), std::string::npos) << json.out;
  // The key must be missing altogether, not present with the value false.
  EXPECT_EQ(json.out.find("\"internal_past_end\""), std::string::npos);
}

}  // namespace
}  // namespace tolvane
