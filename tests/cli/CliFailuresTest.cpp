// What every group of tolvane-cli does when a command cannot be done: 2 and the reason for a
// command line the program does not take; 1 and the reason, in English and naming the file,
// for work that fails (inputs that are not there or not what they should be, outputs that
// cannot be written). Nothing is written in either case.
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

// One command line with the exit status and the exact stderr it must give. err is compared whole,
// so it includes the program's name in front and the final newline.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string err;
};

// Each test gets its own folder, filled by SetUp with good inputs and a few that are wrong in one
// way. The tests hand lists of cases to expectEachFails, which runs them one after another in that
// same folder.
class CliFailuresTest : public ::testing::Test {
protected:
  TestFolder folder_;
  // Declared after folder_, because members are initialised in the order of declaration and this
  // one reads folder_.
  fs::path dir_ = folder_.path();

  void SetUp() override {
    // An archive of one image, so image 1 can be replaced or exported and image 2 is the first
    // that does not exist.
    writeWholeFile(dir_ / "x.rbm", testing::rbmArchive({testing::rbmImage(
                                      testing::patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1)}));
    writeWholeFile(dir_ / "pic.bmp", writeBmp(testing::patternPicture(4, 3, PixelFormat::Rgb565, 2)));
    writeWholeFile(dir_ / "boot.cnt", testing::buildRsrc2().bytes);
    // One language with two strings. The same bytes go into table.rsr and readonly.rsr, so that a
    // failure on the second comes from its permissions and not from its content.
    const auto table = WriteRSR(testing::tableOf({{1, {"Open", "Save"}}}));
    writeWholeFile(dir_ / "table.rsr", table);
    writeWholeFile(dir_ / "readonly.rsr", table);
    // Replaces all the permission bits, which leaves no write bit for anyone. The inputs stay
    // readable, so a command gets as far as saving before it is refused.
    fs::permissions(dir_ / "readonly.rsr", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(dir_ / "System");
    testing::writeText(dir_ / "System/a.txt", "hello");
    // The folder System stays after the container is built from it, since the pack cases need a
    // source folder that is there.
    buildContainer(dir_ / "System", nullptr).save(dir_ / "c.cnt");
    testing::writeText(dir_ / "file.txt", "a file, not a folder");
    // Language 0 has LangId 1 and language 1 has LangId 3. The position and the LangId differ on
    // purpose: en.po below names LangId 1, which fits language 0 and must be refused for language
    // 1.
    writeWholeFile(dir_ / "t.rsr", WriteRSR(testing::tableOf({{1, {"Open", "Save"}}, {3, {"Ouvrir", "Sauver"}}})));
    // With no languages at all, even language 0 is out of range.
    writeWholeFile(dir_ / "nolangs.rsr", WriteRSR(testing::tableOf({})));
    // The first byte is the version, 0 here where the reader wants 1, so reading stops before the
    // rest of the table matters.
    writeWholeFile(dir_ / "v0.rsr", std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    testing::writeText(dir_ / "en.po",
                       "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                       "\"X-Rsr-LangId: 1\\n\"\n\nmsgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"Ouvrir tout\"\n");
    // Four pixels at BitFormat 16: a bare word, then a run of three.
    writeWholeFile(dir_ / "four.bin", std::vector<std::uint8_t>{0x1F, 0x00, 0xE0, 0x00, 0x00, 0xF8});
  }
  // The arguments and the expected messages both use this, since the program repeats a path just
  // as it was given.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The whole stderr for an input that is not there; its last sentence is the system's text for a
  // missing file.
  std::string cannotOpen(const std::string& name) const {
    return "tolvane-cli: Cannot open file \"" + path(name) + "\". No such file or directory\n";
  }
  // why goes in as it stands and no full stop is added after it: the system's texts come without
  // one, while the sentence about write permission brings its own.
  std::string cannotCreate(const std::string& name, const std::string& why) const {
    return "tolvane-cli: Cannot create file \"" + path(name) + "\". " + why + "\n";
  }
  // Errors in the command line end with a second line that points to --help. Failed work, built by
  // failed() below, has the reason alone.
  static std::string usage(const std::string& text) {
    return "tolvane-cli: " + text + "\nRun with --help for more information.\n";
  }
  static std::string failed(const std::string& text) { return "tolvane-cli: " + text + "\n"; }
  // Each case fails as it should, prints nothing on stdout and writes nothing.
  void expectEachFails(const std::vector<Case>& cases) {
    // Taken once, before the first case, and compared after each of them. A file left behind by
    // one case therefore also fails the cases that follow it; look at the first failure.
    const auto before = testing::everythingBelow(dir_);
    for (const auto& c : cases) {
      // Joined only for the trace, so that a failed check shows which command line it belongs to.
      std::string line;
      for (const auto& arg : c.args) line += arg + " ";
      SCOPED_TRACE(line);
      const auto run = testing::runCli(c.args);
      // These checks are EXPECT and not ASSERT, so one wrong message does not hide the results of
      // the cases after it.
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(testing::everythingBelow(dir_), before);
    }
  }
};

// The status is 1 where a command starts its work and cannot open an input. Two kinds of case give
// 2 instead: the folder of container pack, which is checked as an argument and so gets the --help
// line, and rsr diff, which keeps 1 for tables that differ. Where a command takes two inputs, one
// is there and the message must name the other.
TEST_F(CliFailuresTest, MissingInputsAreNamed) {
  expectEachFails({
      {{"container", "list", path("none.bin")}, 1, cannotOpen("none.bin")},
      {{"container", "extract", path("none.bin"), "--into", path("out")}, 1, cannotOpen("none.bin")},
      {{"container", "pack", path("nofolder")}, 2,
       "tolvane-cli: FOLDER: Directory does not exist: " + path("nofolder") +
           "\nRun with --help for more information.\n"},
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
// file (every export alike); and a read-only file saved in place.
TEST_F(CliFailuresTest, OutputsThatCannotBeWrittenAreNamed) {
  // The system tells the two apart: the folder in missing/out.cnt does not exist, while
  // file.txt/out.cnt goes through something that is a file.
  const std::string noFolder = "No such file or directory", notFolder = "Not a directory";
  const std::string intoFile = "tolvane-cli: Cannot create folder \"" + path("file.txt") + "\". Not a directory\n";
  // Every input here is good, so only the output can fail. The decode case needs --any-length for
  // that: file.txt holds 20 bytes of text, which would otherwise be measured against the single
  // pixel of 1x1.
  expectEachFails({
      {{"container", "pack", path("System"), "-o", path("missing/out.cnt")}, 1,
       cannotCreate("missing/out.cnt", noFolder)},
      {{"container", "pack", path("System"), "-o", path("file.txt/out.cnt")}, 1,
       cannotCreate("file.txt/out.cnt", notFolder)},
      {{"container", "extract", path("c.cnt"), "--into", path("file.txt")}, 1, intoFile},
      {{"rbm", "export", path("x.rbm"), "--into", path("file.txt")}, 1, intoFile},
      {{"rbm", "replace", path("x.rbm"), "1", path("pic.bmp"), "-o", path("missing/out.rbm")}, 1,
       cannotCreate("missing/out.rbm", noFolder)},
      {{"rsrc2", "export", path("boot.cnt"), "--into", path("file.txt")}, 1, intoFile},
      {{"rsrc2", "sounds", path("boot.cnt"), "--into", path("file.txt")}, 1, intoFile},
      {{"rsrc2", "insert", path("boot.cnt"), "1", path("pic.bmp"), "-o", path("file.txt/out.cnt")}, 1,
       cannotCreate("file.txt/out.cnt", notFolder)},
      {{"rsr", "set", path("table.rsr"), "0", "0", "x", "-o", path("missing/out.rsr")}, 1,
       cannotCreate("missing/out.rsr", noFolder)},
      {{"rsr", "set", path("readonly.rsr"), "0", "0", "x"}, 1, cannotCreate("readonly.rsr", "It has no write permission for its owner.")},
      {{"rsr", "export-po", path("table.rsr"), "0", "-o", path("missing/out.po")}, 1,
       cannotCreate("missing/out.po", noFolder)},
      {{"rsr", "add-lang", path("readonly.rsr"), "2"}, 1, cannotCreate("readonly.rsr", "It has no write permission for its owner.")},
      {{"picture", "decode", "--bits", "16", "--size", "1x1", "--any-length", path("file.txt"), path("missing/o.bmp")},
       1,
       cannotCreate("missing/o.bmp", noFolder)},
      {{"picture", "encode", "--bits", "16", path("pic.bmp"), path("file.txt/o.bin")}, 1,
       cannotCreate("file.txt/o.bin", notFolder)},
  });
}

// The input files named here all exist, so each refusal comes from the words of the command line.
TEST_F(CliFailuresTest, UsageErrorsEndWithStatus2AndTheirReason) {
  // The values lie just outside what is taken or far beyond it: an INDEX above 4294967295, the
  // largest 32-bit number; animation 9 where 1 to 4 exist; and a size of 0x3, which is a width of
  // 0 and a height of 3, not a hexadecimal number.
  expectEachFails({
      {{"frobnicate"}, 2, usage("Unknown command \"frobnicate\" (one of container, rsr, rsrc2, picture, rbm)")},
      {{}, 2, usage("A command is needed: one of container, rsr, rsrc2, picture, rbm")},
      {{"rbm", "frob", path("x.rbm")}, 2, usage("Unknown command \"frob\" of rbm (one of list, export, replace, import)")},
      {{"container"}, 2, usage("container needs a command: one of list, extract, pack, put, rm")},
      {{"rbm", "export", path("x.rbm"), "--bogus"}, 2, usage("The following argument was not expected: --bogus")},
      {{"rsr", "strings", path("t.rsr")}, 2, usage("LANG is required")},
      {{"rsr", "set", path("t.rsr"), "0", "99999999999999999999", "x"}, 2,
       usage("INDEX: the number 99999999999999999999 is too large: the most is 4294967295")},
      {{"rsr", "set", path("t.rsr"), "0", "0", "\u65e5"}, 2,
       usage("TEXT: it cannot be stored: it holds characters outside Windows-1252")},
      {{"rsrc2", "replace", path("boot.cnt"), "9:1", path("pic.bmp")}, 2,
       usage("TARGET: \"9:1\" is no target: give internal, external or ANIMATION:FRAME (animation 1 to 4, frame "
             "from 1)")},
      {{"rsrc2", "replace", path("boot.cnt"), "internal", path("pic.bmp"), "--duration", "5"}, 2,
       usage("--duration: applies to frames only, not to the internal picture")},
      {{"rsrc2", "insert", path("boot.cnt"), "1", path("pic.bmp"), "--duration", "5 ms"}, 2,
       usage("--duration: \"5 ms\" is no frame time: give whole milliseconds from 0 to 4294967295 (-2147483648 to "
             "-1 stand for 2147483648 to 4294967295)")},
      {{"picture", "encode", "--bits", "18", "--pack", path("pic.bmp"), path("o.bin")}, 2,
       usage("--pack: run-length packing exists for --bits 16 only")},
      {{"picture", "decode", "--bits", "16", "--size", "0x3", path("four.bin"), path("o.bmp")}, 2,
       usage("--size: give WIDTHxHEIGHT with each side 1 to 65535, not \"0x3\"")},
  });
}

TEST_F(CliFailuresTest, FailedWorkEndsWithStatus1AndNamesTheFile) {
  // The same reason is expected from three commands, whether they would only read the table or
  // also save it.
  const std::string notRsr = ": not an RSR string table: its version byte is 0, not 1";
  // Most numbers asked for are one past the end: language 2 of languages 0 and 1, string 2 of
  // strings 0 and 1, frame 2 where there is one, image 2 of one. For four.bin a 3x2 picture needs
  // 6 pixels, but the bare word gives 1 and the run gives 3, so 4 are reported. In the
  // X-Rsr-LangId message the first 1 is a LangId and the second a position in the table, whose
  // LangId is 3.
  expectEachFails({
      {{"rsr", "export-po", path("v0.rsr"), "0"}, 1, failed(path("v0.rsr") + notRsr)},
      {{"rsr", "import-po", path("v0.rsr"), "0", path("en.po")}, 1, failed(path("v0.rsr") + notRsr)},
      {{"rsr", "add-lang", path("v0.rsr"), "2"}, 1, failed(path("v0.rsr") + notRsr)},
      {{"rsr", "strings", path("nolangs.rsr"), "0"}, 1,
       failed(path("nolangs.rsr") + ": There is no language 0: the table has 0 languages, numbered from 0")},
      {{"rsr", "export-po", path("t.rsr"), "2"}, 1,
       failed(path("t.rsr") + ": There is no language 2: the table has 2 languages, numbered from 0")},
      {{"rsr", "set", path("t.rsr"), "1", "2", "x"}, 1,
       failed(path("t.rsr") + ": There is no string 2 in language 1: it has 2 strings, numbered from 0")},
      {{"rsr", "import-po", path("t.rsr"), "1", path("en.po")}, 1,
       failed(path("en.po") + ": its X-Rsr-LangId is 1, not the LangId of language 1 (LangId 3, Fran\u00e7ais) of " +
              path("t.rsr") + ": nothing imported (--any-lang imports it anyway)")},
      {{"rsrc2", "replace", path("boot.cnt"), "2:2", path("pic.bmp")}, 1,
       failed(path("boot.cnt") + ": there is no frame 2 of animation 2: it has 1 frames, numbered from 1")},
      {{"rbm", "export", path("x.rbm"), "2"}, 1,
       failed(path("x.rbm") + ": there is no RBM image 2: the archive has 1 images")},
      {{"picture", "decode", "--bits", "16", "--size", "3x2", path("four.bin"), path("o.bmp")}, 1,
       failed(path("four.bin") + ": at BitFormat 16 it holds 4 pixels, not the 6 of a 3x2 picture (--any-length "
                                 "decodes it all the same)")},
      {{"picture", "decode", "--bits", "18", "--size", "1x1", path("four.bin"), path("o.bmp")}, 1,
       failed(path("four.bin") + ": at BitFormat 18 it holds 1 pixels and bytes that make none, not the 1 of a 1x1 "
                                 "picture (--any-length decodes it all the same)")},
  });
}

// diff keeps the statuses of diff(1): a table that cannot be read is 2, as a usage error is,
// so that 1 always means that the tables differ.
TEST_F(CliFailuresTest, DiffSaysTwoWhenItCannotCompare) {
  // The first case fails as work, with no --help line, and the second as a command line that lacks
  // its second table; both must end with 2.
  expectEachFails({
      {{"rsr", "diff", path("v0.rsr"), path("t.rsr")}, 2,
       failed(path("v0.rsr") + ": not an RSR string table: its version byte is 0, not 1")},
      {{"rsr", "diff", path("t.rsr")}, 2, usage("B is required")},
  });
}

}  // namespace
}  // namespace tolvane
