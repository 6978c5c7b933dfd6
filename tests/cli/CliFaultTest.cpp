// Every command of tolvane-cli that saves, exports or extracts a file, run with each step of
// writing it failed in turn (tolvane-cli-faults), with unnamed temporary files and with named
// ones: the folder keeps every file byte for byte and gains no temporary file, and the command
// says why on stderr and ends with status 1. And a pack interrupted while it writes.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FaultWalk.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "base/Gif.h"
#include "cli/CliRun.h"
#include "container/ContainerBuilder.h"
#include "rbm/RbmBytes.h"
#include "rsr/PoTestSupport.h"
#include "rsr/RsrFormat.h"
#include "rsrc2/Rsrc2Bytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Stores the characters byte for byte, with no newline or terminator added.
void writeText(const fs::path& path, const std::string& text) {
  writeWholeFile(path, Bytes(text.begin(), text.end()));
}

// Fills a picture with one colour, saves it as a BMP and gives back the path, so that a call can
// stand inside an argument list and create the input it names.
std::string bmpOfColour(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint16_t colour) {
  Picture picture(width, height, PixelFormat::Rgb565);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) picture.setPixel(x, y, colour);
  writeWholeFile(path, writeBmp(picture));
  return path.string();
}

// Two languages of three strings each, the last one empty. Language 1 has LangId 3, so its
// position and its LangId are not the same number.
RSRTable sampleTable() {
  return testing::tableOf({{1, {"Open", "Save", ""}}, {3, {"Ouvrir", "Enregistrer", ""}}});
}

// One command to be tested. prepare builds its inputs, and the two flags say which steps of
// writing the test must see, so a wrong flag shows up as a wrong list of steps.
struct Writer {
  std::string name;
  // Writes the command's input files into the folder; gives its arguments.
  std::function<std::vector<std::string>(const fs::path& dir)> prepare;
  // Relative to the folder that prepare is given; the expected error message names the file by it.
  std::string target;  // the file it saves, in the folder
  // Whether prepare leaves a file at target. A file that is replaced needs steps that a new one
  // does not: its mode, a rename and, for a flushed kind, a flush.
  bool targetExists = true;
  bool flushed = true;  // a handset file or a container; exports and extracted files are not flushed
};

// Two images, a pattern and a plain picture; the export cases take the first.
Bytes rbmSample() {
  using namespace testing;
  return rbmArchive({rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1),
                     rbmImage(Picture(4, 3, PixelFormat::Rgb565), 16, true, 2)});
}

// A container of System/a.txt, and the folder out/System to extract it into.
std::vector<std::string> extractArgs(const fs::path& dir) {
  // The source folder is there only to build the container and is removed afterwards. out/System
  // is made in advance, so that the command has nothing to create but the file itself.
  fs::create_directories(dir / "System");
  writeText(dir / "System/a.txt", "hello");
  buildContainer(dir / "System", nullptr).save(dir / "c.cnt");
  fs::remove_all(dir / "System");
  fs::create_directories(dir / "out/System");
  return {"container", "extract", (dir / "c.cnt").string(), "--into", (dir / "out").string(), "System/a.txt"};
}

// The name becomes part of a test's name, so it must be unique and made of letters and digits
// only. Each prepare must work from an empty folder and give the same files every time, as it runs
// again before each failed step.
const Writer kWriters[] = {
    {"RbmReplace",
     [](const fs::path& dir) -> std::vector<std::string> {
       using namespace testing;
       writeWholeFile(dir / "x.rbm",
                      rbmArchive({rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1),
                                  rbmImage(Picture(4, 3, PixelFormat::Rgb565), 16, true, 2)}));
       // A pattern, where image 2 of the archive is a plain picture: a good run has to change the
       // folder, or stepsOfAGoodRun reports that nothing was saved.
       writeWholeFile(dir / "new.bmp", writeBmp(patternPicture(4, 3, PixelFormat::Rgb565, 9)));
       return {"rbm", "replace", (dir / "x.rbm").string(), "2", (dir / "new.bmp").string()};
     },
     "x.rbm"},
    {"Rsrc2Replace",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "boot.cnt", testing::buildRsrc2().bytes);
       return {"rsrc2", "replace", (dir / "boot.cnt").string(), "1:2", bmpOfColour(dir / "f.bmp", 4, 3, 0x0841)};
     },
     "boot.cnt"},
    {"Rsrc2Insert",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "boot.cnt", testing::buildRsrc2().bytes);
       return {"rsrc2", "insert", (dir / "boot.cnt").string(), "4", bmpOfColour(dir / "n.bmp", 3, 2, 0x0841)};
     },
     "boot.cnt"},
    {"Rsrc2ImportGif",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "boot.cnt", testing::buildRsrc2().bytes);
       GifWriter gif({4, 3});
       gif.add(Picture(4, 3, PixelFormat::Bgr0), 7);
       writeWholeFile(dir / "a.gif", gif.finish());
       return {"rsrc2", "import-gif", (dir / "boot.cnt").string(), "1", (dir / "a.gif").string()};
     },
     "boot.cnt"},
    {"Rsrc2ImportFolder",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "boot.cnt", testing::buildRsrc2().bytes);
       fs::create_directories(dir / "pictures");
       bmpOfColour(dir / "pictures/boot1_2.bmp", 4, 3, 0x0841);
       return {"rsrc2", "import", (dir / "boot.cnt").string(), (dir / "pictures").string()};
     },
     "boot.cnt"},
    {"Rsrc2ExportGifANewFile",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "boot.cnt", testing::buildRsrc2().bytes);
       // Nothing named s.gif is prepared, so the file is new, and as an export it is not flushed.
       return {"rsrc2", "export-gif", (dir / "boot.cnt").string(), "3", (dir / "s.gif").string()};
     },
     "s.gif", false, false},
    {"RsrSet",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "table.rsr", WriteRSR(sampleTable()));
       // Language 1, string 0: "Ouvrir" becomes "Ouvrir tout", so the saved table differs from the
       // old one.
       return {"rsr", "set", (dir / "table.rsr").string(), "1", "0", "Ouvrir tout"};
     },
     "table.rsr"},
    {"RsrImportPo",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "table.rsr", WriteRSR(sampleTable()));
       // This catalogue has no X-Rsr-LangId line, so there is no LangId in it to disagree with the
       // 3 of language 1.
       writeText(dir / "de.po",
                 "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                 "msgctxt \"0\"\nmsgid \"Open\"\nmsgstr \"\u00d6ffnen\"\n");
       return {"rsr", "import-po", (dir / "table.rsr").string(), "1", (dir / "de.po").string()};
     },
     "table.rsr"},
    {"RsrAddLang",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "table.rsr", WriteRSR(sampleTable()));
       return {"rsr", "add-lang", (dir / "table.rsr").string(), "2"};
     },
     "table.rsr"},
    {"ContainerPackOverAnOldContainer",
     [](const fs::path& dir) -> std::vector<std::string> {
       fs::create_directories(dir / "System/sub");
       writeText(dir / "System/a.txt", "hello");
       writeText(dir / "System/sub/b.ini", "123456");
       writeText(dir / "System.cnt", "the old container");
       // Without -o the container takes the folder's name with .cnt added, beside the folder,
       // which is where the old one was put.
       return {"container", "pack", (dir / "System").string()};
     },
     "System.cnt"},
    {"ContainerPackIntoANewFile",
     [](const fs::path& dir) -> std::vector<std::string> {
       fs::create_directories(dir / "pack");
       writeText(dir / "pack/a.txt", "hello");
       return {"container", "pack", (dir / "pack").string(), "-o", (dir / "new.bin").string()};
     },
     "new.bin", false},
    {"ContainerPutInPlace",
     [](const fs::path& dir) -> std::vector<std::string> {
       fs::create_directories(dir / "System/sub");
       writeText(dir / "System/a.txt", "hello");
       writeText(dir / "System/sub/b.ini", "123456");
       buildContainer(dir / "System", nullptr).save(dir / "c.cnt");
       fs::remove_all(dir / "System");
       writeText(dir / "new.txt", "new");
       // The container is both input and output here, so a failed save must leave the very file
       // that was just read.
       return {"container", "put", (dir / "c.cnt").string(), "System/sub/n.txt", (dir / "new.txt").string()};
     },
     "c.cnt"},
    {"ContainerRmIntoANewFile",
     [](const fs::path& dir) -> std::vector<std::string> {
       fs::create_directories(dir / "System");
       writeText(dir / "System/a.txt", "hello");
       buildContainer(dir / "System", nullptr).save(dir / "c.cnt");
       fs::remove_all(dir / "System");
       // With -o the container that was read is not the one written: c.cnt must stay as it is and
       // out.cnt must not appear when a step fails.
       return {"container", "rm", (dir / "c.cnt").string(), "System/a.txt", "-o", (dir / "out.cnt").string()};
     },
     "out.cnt", false},
    {"RbmExportOverAnOldPicture",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "x.rbm", rbmSample());
       // Without --into the picture goes beside the archive and is named after it and the image's
       // number: x.rbm and 1 give x1.BMP.
       writeText(dir / "x1.BMP", "the old picture");
       return {"rbm", "export", (dir / "x.rbm").string(), "1"};
     },
     "x1.BMP", true, false},
    {"RbmExportANewPicture",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "x.rbm", rbmSample());
       return {"rbm", "export", (dir / "x.rbm").string(), "1"};
     },
     "x1.BMP", false, false},
    {"ContainerExtractOverAnOldFile",
     [](const fs::path& dir) {
       auto args = extractArgs(dir);
       writeText(dir / "out/System/a.txt", "old");
       return args;
     },
     "out/System/a.txt", true, false},
    {"ContainerExtractANewFile", extractArgs, "out/System/a.txt", false, false},
    {"PictureDecodeOverAnOldPicture",
     [](const fs::path& dir) -> std::vector<std::string> {
       // Four bytes that decode to the two pixels of 2x1, so the length check passes without
       // --any-length.
       writeWholeFile(dir / "frame.bin", Bytes{0x1f, 0x00, 0xc0, 0x07});
       writeText(dir / "frame.bmp", "the old picture");
       return {"picture", "decode", "--bits", "16", "--size", "2x1", (dir / "frame.bin").string(),
               (dir / "frame.bmp").string()};
     },
     "frame.bmp", true, false},
    {"PictureEncodeIntoANewFile",
     [](const fs::path& dir) -> std::vector<std::string> {
       return {"picture", "encode", "--bits", "16", bmpOfColour(dir / "logo.bmp", 3, 2, 0x0841),
               (dir / "logo.bin").string()};
     },
     "logo.bin", false, false},
};

using WriterRun = std::tuple<Writer, testing::Temporaries>;
// GoogleTest finds this through the namespace of Writer, and then prints a parameter by its names
// instead of by the contents of the tuple.
void PrintTo(const WriterRun& run, std::ostream* os) {
  *os << std::get<0>(run).name << " with " << testing::temporariesName(std::get<1>(run));
}

// Runs one command in one of the two ways of making temporary files. stepsOfAGoodRun learns which
// steps the command takes, and the test then repeats the command once for each of them with that
// step failing.
class CliFaultTest : public ::testing::TestWithParam<WriterRun> {
protected:
  TestFolder folder_;
  fs::path work_ = folder_.path() / "work";
  // Beside work_ and not in it, so that the file of counts never shows in the comparisons of
  // work_.
  fs::path counts_ = folder_.path() / "counts";
  const Writer& writer_ = std::get<0>(GetParam());
  const bool named_ = std::get<1>(GetParam()) == testing::Temporaries::Named;

  // Starts from an empty folder each time, so no run sees what an earlier one saved. A snapshot to
  // compare with must be taken after this call and before the command.
  std::vector<std::string> prepare() {
    fs::remove_all(work_);
    fs::create_directories(work_);
    return writer_.prepare(work_);
  }
  // How the run makes its temporary files, and what else `more` adds, for its environment.
  std::string environment(const std::string& more) const {
    // The result is a row of assignments parted by spaces, hence the space after "named". A value
    // in `more` that may hold spaces must already be quoted by the caller.
    return (named_ ? "TOLVANE_TEMPORARIES=named " : "") + more;
  }
  // The steps of writing a file that a good run took.
  std::vector<testing::FaultPoint> stepsOfAGoodRun() {
    const auto args = prepare();
    const auto before = testing::everythingBelow(work_);
    const auto run = testing::runProgram(
        TOLVANE_CLI_FAULTS, args, environment("TOLVANE_FAULT_COUNTS=" + testing::shellQuoted(counts_.string())));
    EXPECT_EQ(run.status, 0) << run.err;
    // A command that saved nothing would give no steps to fail, and the loop over them would then
    // prove nothing.
    EXPECT_NE(testing::everythingBelow(work_), before) << "the command saved nothing";
    std::array<int, kFileStepCount> counts{};
    std::ifstream in(counts_);
    // One number for each kind of step. If the file is absent or too short the stream fails, which
    // the check after the loop reports.
    for (auto& count : counts) in >> count;
    EXPECT_TRUE(in) << "no counts from the run";
    return testing::everyPoint(counts);
  }
};

// First checks that the list of steps is the expected one, so that a step added to or dropped from
// the writing is noticed, then fails each in turn.
TEST_P(CliFaultTest, AFailureAtAnyStepKeepsTheFileAndIsReported) {
  const auto& writer = writer_;
  const auto points = stepsOfAGoodRun();
  std::vector<std::string> names;
  for (const auto& point : points) names.push_back(point.name());
  // One file, written in one or more pieces; a handset file or a container flushed only when
  // it replaces another; an unnamed file linked at the name, or where the name is taken at a
  // short one and renamed; a named one renamed.
  const auto writes = std::count_if(points.begin(), points.end(),
                                    [](const auto& point) { return point.step == FileStep::Write; });
  EXPECT_GE(writes, 1);
  // Only counts for each kind of step come back from the run, so the list is grouped by kind. With
  // one write, a replaced and flushed file gives create 1, write 1, mode 1, flush 1, link 1, link
  // 2, close 1, rename 1 when unnamed; a new one gives create 1, write 1, link 1, close 1. With a
  // named temporary the new one gives create 1, write 1, mode 1, close 1, rename 1.
  std::vector<std::string> expected = {"create 1"};
  for (int i = 1; i <= writes; ++i) expected.push_back("write " + std::to_string(i));
  if (writer.targetExists || named_) expected.push_back("mode 1");
  // Both flags are needed: a new container keeps flushed at true and still has no flush.
  if (writer.targetExists && writer.flushed) expected.push_back("flush 1");
  if (!named_) expected.push_back("link 1");
  if (!named_ && writer.targetExists) expected.push_back("link 2");
  expected.push_back("close 1");
  if (writer.targetExists || named_) expected.push_back("rename 1");
  EXPECT_EQ(names, expected);

  for (const auto& point : points) {
    SCOPED_TRACE(point.name());
    // Prepared anew for each step, so that every failure meets the same folder and the snapshot
    // fits it.
    const auto args = prepare();
    const auto before = testing::everythingBelow(work_);
    // The name of a step holds a space, as in "write 1", so it has to be quoted to stay one value.
    const auto run = testing::runProgram(TOLVANE_CLI_FAULTS, args,
                                         environment("TOLVANE_FAULT=" + testing::shellQuoted(point.name())));
    // The step decides how the message begins, "Cannot create" or "Cannot write"; the reason after
    // it is the system's text for the error that was put in.
    const bool creating = testing::failsToCreate(point.step);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("tolvane-cli: ") + (creating ? "Cannot create file \"" : "Cannot write file \"") +
                           (work_ / writer.target).string() + "\". " +
                           std::strerror(testing::realisticError(point.step)) + "\n");
    // For a new file the snapshot has no target, so this also catches a partly written file left
    // at its name.
    EXPECT_EQ(testing::everythingBelow(work_), before);
  }
}

// Every writer runs with both kinds of temporary files.
INSTANTIATE_TEST_SUITE_P(Writers, CliFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::Values(testing::Temporaries::AsTheSystemAllows,
                                                              testing::Temporaries::Named)),
                         [](const auto& info) {
                           // The ending keeps the two runs of a writer apart, as in RsrSetNamed
                           // and RsrSetUnnamed.
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == testing::Temporaries::Named ? "Named" : "Unnamed");
                         });

// Ctrl-C or SIGTERM while `container pack -o` writes over an old container (the program
// stopped just before its second write): the program ends by the signal, the old container
// keeps its bytes and no temporary file stays, named or not.
TEST(CliInterrupt, AnInterruptedPackLeavesTheOldContainerAndNoTemporary) {
  TestFolder folder;
  const auto work = folder.path() / "work", paused = folder.path() / "paused";
  for (const auto temporaries : {testing::Temporaries::AsTheSystemAllows, testing::Temporaries::Named})
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(testing::temporariesName(temporaries)) + ", " + ::sigabbrev_np(signal));
      fs::remove_all(work);
      // A file left from the round before would end the wait below at once, before the new program
      // has reached its write.
      fs::remove(paused);
      fs::create_directories(work / "pack/sub");
      writeText(work / "pack/a.txt", "hello");
      // Large enough that the pack needs a second write, the one it is told to stop at.
      writeText(work / "pack/sub/b.ini", std::string(100000, 'b'));
      writeText(work / "new.bin", "the old container");
      const auto before = testing::everythingBelow(work);
      // These go to startProgram as separate entries, so the space in "write 2" is not quoted
      // here.
      std::vector<std::string> environment = {"TOLVANE_PAUSE=write 2", "TOLVANE_PAUSED=" + paused.string()};
      if (temporaries == testing::Temporaries::Named) environment.push_back("TOLVANE_TEMPORARIES=named");
      const pid_t child = testing::startProgram(
          TOLVANE_CLI_FAULTS, {"container", "pack", (work / "pack").string(), "-o", (work / "new.bin").string()},
          environment);
      // Once this file is there the program stands between its writes, so the signal surely meets
      // a container that is only partly written.
      ASSERT_TRUE(testing::waitForFile(paused, child)) << "the program never reached its second write";
      std::size_t temporaryFiles = 0;
      // A named temporary lies in the folder of its target and begins with ".tolvane-". An unnamed
      // one has no entry in any folder, so 0 is expected for it.
      for (const auto& entry : fs::directory_iterator(work))
        temporaryFiles += entry.path().filename().string().starts_with(".tolvane-");
      EXPECT_EQ(temporaryFiles, temporaries == testing::Temporaries::Named ? 1u : 0u)
          << "a named temporary file while it writes, none but an unnamed one otherwise";
      ASSERT_EQ(::kill(child, signal), 0);
      int status = 0;
      // Waits for the end of the program, so that any cleaning up it does is over before the
      // folder is compared.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The program must end by the signal itself and not by an exit status; WTERMSIG has a
      // meaning only in that case.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(testing::everythingBelow(work), before);
    }
}

}  // namespace
}  // namespace tolvane
