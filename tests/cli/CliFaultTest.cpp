// Every command of tolvane-cli that saves a file, run with each step of writing it failed in
// turn (tolvane-cli-faults): the folder keeps every file byte for byte and gains no
// temporary file, and the command says why on stderr and ends with status 1.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FaultWalk.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "cli/CliRun.h"
#include "rbm/RbmBytes.h"
#include "rsr/PoTestSupport.h"
#include "rsr/RsrFormat.h"
#include "rsrc2/Rsrc2Bytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void writeText(const fs::path& path, const std::string& text) {
  writeWholeFile(path, Bytes(text.begin(), text.end()));
}

std::string bmpOfColour(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint16_t colour) {
  Picture picture(width, height, PixelFormat::Rgb565);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) picture.setPixel(x, y, colour);
  writeWholeFile(path, writeBmp(picture));
  return path.string();
}

RSRTable sampleTable() {
  return testing::tableOf({{1, {"Open", "Save", ""}}, {3, {"Ouvrir", "Enregistrer", ""}}});
}

struct Writer {
  std::string name;
  // Writes the command's input files into the folder; gives its arguments.
  std::function<std::vector<std::string>(const fs::path& dir)> prepare;
  std::string target;  // the file it saves, in the folder
  bool targetExists = true;
};
void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

const Writer kWriters[] = {
    {"RbmReplace",
     [](const fs::path& dir) -> std::vector<std::string> {
       using namespace testing;
       writeWholeFile(dir / "x.rbm",
                      rbmArchive({rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1),
                                  rbmImage(Picture(4, 3, PixelFormat::Rgb565), 16, true, 2)}));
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
    {"RsrSet",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "table.rsr", WriteRSR(sampleTable()));
       return {"rsr", "set", (dir / "table.rsr").string(), "1", "0", "Ouvrir tout"};
     },
     "table.rsr"},
    {"RsrImportPo",
     [](const fs::path& dir) -> std::vector<std::string> {
       writeWholeFile(dir / "table.rsr", WriteRSR(sampleTable()));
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
};

class CliFaultTest : public ::testing::TestWithParam<Writer> {
protected:
  TestFolder folder_;
  fs::path work_ = folder_.path() / "work";
  fs::path counts_ = folder_.path() / "counts";

  std::vector<std::string> prepare() {
    fs::remove_all(work_);
    fs::create_directories(work_);
    return GetParam().prepare(work_);
  }
  // The steps of writing a file that a good run took.
  std::vector<testing::FaultPoint> stepsOfAGoodRun() {
    const auto args = prepare();
    const auto before = testing::everythingBelow(work_);
    const auto run = testing::runProgram(TOLVANE_CLI_FAULTS, args,
                                         "TOLVANE_FAULT_COUNTS=" + testing::shellQuoted(counts_.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testing::everythingBelow(work_), before) << "the command saved nothing";
    std::array<int, kFileStepCount> counts{};
    std::ifstream in(counts_);
    for (auto& count : counts) in >> count;
    EXPECT_TRUE(in) << "no counts from the run";
    return testing::everyPoint(counts);
  }
};

TEST_P(CliFaultTest, AFailureAtAnyStepKeepsTheFileAndIsReported) {
  const auto& writer = GetParam();
  const auto points = stepsOfAGoodRun();
  std::vector<std::string> names;
  for (const auto& point : points) names.push_back(point.name());
  // One file, written in one or more pieces; flushed only when it replaces another.
  const auto writes = std::count_if(points.begin(), points.end(),
                                    [](const auto& point) { return point.step == FileStep::Write; });
  EXPECT_GE(writes, 1);
  std::vector<std::string> expected = {"create 1"};
  for (int i = 1; i <= writes; ++i) expected.push_back("write " + std::to_string(i));
  expected.push_back("mode 1");
  if (writer.targetExists) expected.push_back("flush 1");
  expected.insert(expected.end(), {"close 1", "rename 1"});
  EXPECT_EQ(names, expected);

  for (const auto& point : points) {
    SCOPED_TRACE(point.name());
    const auto args = prepare();
    const auto before = testing::everythingBelow(work_);
    const auto run = testing::runProgram(TOLVANE_CLI_FAULTS, args,
                                         "TOLVANE_FAULT=" + testing::shellQuoted(point.name()));
    const bool creating = testing::failsToCreate(point.step);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("tolvane-cli: ") + (creating ? "Cannot create file \"" : "Cannot write file \"") +
                           (work_ / writer.target).string() + "\". " +
                           std::strerror(testing::realisticError(point.step)) + "\n");
    EXPECT_EQ(testing::everythingBelow(work_), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, CliFaultTest, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tolvane
