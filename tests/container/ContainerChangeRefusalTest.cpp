// Every refusal of put and rm comes before anything is written: the container keeps every
// byte and nothing else appears beside it.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "base/Errors.h"
#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerChange.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, closed when the statement ends, so the bytes are on disk before a
// caller resizes the file or packs it.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Maps each path below the folder to its bytes. Folders are entered too, with an empty string, so
// a stray new folder makes two snapshots differ just as a changed byte does.
std::map<std::string, std::string> everythingIn(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto bytes = entry.is_regular_file() ? readWholeFile(entry.path()) : std::vector<std::uint8_t>{};
    found[entry.path().lexically_relative(folder).string()] = std::string(bytes.begin(), bytes.end());
  }
  return found;
}

// System itself counts as a level, so deepPath(1024) names 1025 nested folders and then the file
// f, one folder more than the limit allows.
std::string deepPath(int levels) {
  std::string path = "System";
  for (int i = 0; i < levels; ++i) path += "/d";
  return path + "/f";
}

ContainerChange rm(const std::string& path) { return {ContainerChange::Kind::Remove, path, {}, false}; }
ContainerChange put(const std::string& path, const std::string& newFile) {
  return {ContainerChange::Kind::Put, path, newFile, false};
}

struct Refusal {
  const char* name;
  ContainerChange change;  // newFile relative to the folder of the new files
  std::string message;     // after "<container>: "
};

const std::string k45(45, 'x');

const std::string kNotWrittenBack =
    ": a name that extraction would not write back (empty, \".\", \"..\", or holding \"/\", \"\\\" or \":\")";
const std::string kReadsBackOtherwise =
    ": a name that starts or ends with a blank or a control character, or holds a NUL, reads back without them";

// k45 and the two message endings must stay defined above this table, as they are built in order
// of definition. A message about a bad name stops at that name, so System/x\t/y is reported as
// System/x\t. In the last row the new file has 4294967040 bytes, which is within the limit by
// itself; 344 + 20 + 4294967040 = 4294967404 is 109 above it, so it is the sum that is refused.
const Refusal kRefusals[] = {
    {"RemoveWhatIsNotThere", rm("System/nope"), "System/nope: no such entry in the container"},
    {"RemoveBelowAFile", rm("System/a.txt/x"), "System/a.txt/x: no such entry in the container"},
    {"RemoveAnUnknownRoot", rm("Other"), "Other: no such entry in the container"},
    {"RemoveAFolderWithEntriesWithoutR", rm("System/sub"),
     "System/sub: the folder holds 2 entries; -r removes it with all it holds"},
    {"PutOnAFolder", put("System/sub", "new.txt"), "System/sub: it is a folder; put puts a file"},
    {"PutOnTheRoot", put("System", "new.txt"), "System: it is a folder; put puts a file"},
    {"PutBelowAFile", put("System/a.txt/x", "new.txt"),
     "System/a.txt/x: System/a.txt is a file, so no folder can be made below it"},
    {"PutFoldersBelowAFile", put("System/sub/b.ini/x/y", "new.txt"),
     "System/sub/b.ini/x/y: System/sub/b.ini is a file, so no folder can be made below it"},
    {"PutBesideTheRoots", put("Other/x", "new.txt"),
     "Other/x: no root entry named Other; put adds files below the container's root entries"},
    {"PutANameOf45Bytes", put("System/" + k45, "new.txt"),
     "System/" + k45 + ": Name too long for a container entry (45 bytes, at most 44)"},
    {"PutAFolderNameOf45Bytes", put("System/new/" + k45 + "/f", "new.txt"),
     "System/new/" + k45 + ": Name too long for a container entry (45 bytes, at most 44)"},
    {"PutANameOutsideWindows1252", put("System/\u65e5\u672c", "new.txt"),
     "System/\u65e5\u672c: Name not representable in Windows-1252"},
    {"PutDotDot", put("System/..", "new.txt"), "System/.." + kNotWrittenBack},
    {"PutAnEmptyName", put("System/sub/", "new.txt"), "System/sub/" + kNotWrittenBack},
    {"PutADriveColon", put("System/c:x", "new.txt"), "System/c:x" + kNotWrittenBack},
    {"PutALeadingBlank", put("System/ x", "new.txt"), "System/ x" + kReadsBackOtherwise},
    {"PutAFolderWithATrailingTab", put("System/x\t/y", "new.txt"), "System/x\t" + kReadsBackOtherwise},
    {"PutDeeperThanReadersFollow", put(deepPath(1024), "new.txt"),
     deepPath(1024) + ": folders nested deeper than 1024 levels cannot be read back from a container"},
    {"PutAResultPast4GiB", put("System/big", "sparse-4GiB-less-256"),
     // 344 bytes of records, 20 of the old files, the new one
     "System/big: the container would be 4294967404 bytes long, more than the 4294967295 bytes its offsets "
     "address"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal. Without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class ContainerChangeRefusal : public ::testing::TestWithParam<Refusal> {
protected:
  // The System folder is deleted once it is packed, so the work folder holds c.cnt alone and the
  // snapshot taken before a change is that one file.
  void SetUp() override {
    writeText(dir_ / "System/a.txt", "hello");
    writeText(dir_ / "System/sub/b.ini", "123456");
    writeText(dir_ / "System/sub/c.ini", "c");
    buildContainer(dir_ / "System", nullptr).save(dir_ / "c.cnt");
    fs::remove_all(dir_ / "System");
    writeText(newFiles_ / "new.txt", "new");
    // Sparse, so that they take no room on the disk.
    writeText(newFiles_ / "sparse-4GiB-less-256", "");
    fs::resize_file(newFiles_ / "sparse-4GiB-less-256", 0xFFFFFF00u);
    writeText(newFiles_ / "sparse-4GiB", "");
    // One byte above the largest 32-bit size, 4294967295. The shift needs the wide type, since
    // shifting a 32-bit 1 by 32 is undefined.
    fs::resize_file(newFiles_ / "sparse-4GiB", std::uintmax_t{1} << 32);
  }

  // Must be declared first, as the two paths below are initialised from it. The new files lie
  // beside the work folder, so that everythingIn does not read the huge ones into memory.
  TestFolder folder_;
  fs::path dir_ = folder_.path() / "work";
  fs::path newFiles_ = folder_.path() / "new";
};

// Each refusal is tried in place and with a separate output. The second round would catch an
// out.cnt left behind, and the message has to name the container that was read, not the output.
TEST_P(ContainerChangeRefusal, IsRefusedNamingWhyAndWritesNothing) {
  auto change = GetParam().change;
  // An rm has no new file and keeps its empty path, which joining would turn into the folder of
  // the new files.
  if (!change.newFile.empty()) change.newFile = newFiles_ / change.newFile;
  const auto before = everythingIn(dir_);
  for (const auto& output : {dir_ / "c.cnt", dir_ / "out.cnt"}) {
    SCOPED_TRACE(output.filename().string());
    try {
      changeContainerFile(dir_ / "c.cnt", change, output);
      ADD_FAILURE() << "the change was made";
    } catch (const Error& refused) {
      EXPECT_EQ(refused.what(), (dir_ / "c.cnt").string() + ": " + GetParam().message);
    }
    EXPECT_EQ(everythingIn(dir_), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, ContainerChangeRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the size of the file alone is over the limit, so the message begins with the new file's
// path, not the container's. A TEST_F has no parameter, so GetParam must not be called in it.
TEST_F(ContainerChangeRefusal, ANewFileOf4GiBIsRefusedNamingIt) {
  const auto before = everythingIn(dir_);
  try {
    changeContainerFile(dir_ / "c.cnt", put("System/big", (newFiles_ / "sparse-4GiB").string()), dir_ / "c.cnt");
    ADD_FAILURE() << "put a file of 4 GiB";
  } catch (const Error& refused) {
    EXPECT_EQ(std::string(refused.what()),
              (newFiles_ / "sparse-4GiB").string() + ": too large for a container (4294967296 bytes, at most 4294967295)");
  }
  EXPECT_EQ(everythingIn(dir_), before);
}

// A 5-byte file is too short for the header and must be refused as a FormatError naming it. For a
// missing new file the test asks for an Error and unchanged container bytes, but for no wording.
TEST(ContainerChangeFile, WhatIsNoContainerOrNoNewFileIsNamed) {
  TestFolder folder;
  const auto dir = folder.path();
  writeText(dir / "not.cnt", "hello");
  writeText(dir / "new.txt", "new");
  try {
    changeContainerFile(dir / "not.cnt", put("System/a", (dir / "new.txt").string()), dir / "not.cnt");
    ADD_FAILURE() << "put into a file of 5 bytes";
  } catch (const FormatError& refused) {
    EXPECT_EQ(std::string(refused.what()),
              (dir / "not.cnt").string() + ": not a resource container: the header needs 8 bytes at offset 0, the "
                                           "file has 5 bytes");
  }
  writeText(dir / "System/a", "a");
  buildContainer(dir / "System", nullptr).save(dir / "c.cnt");
  const auto before = readWholeFile(dir / "c.cnt");
  EXPECT_THROW(changeContainerFile(dir / "c.cnt", put("System/b", (dir / "gone.txt").string()), dir / "c.cnt"), Error);
  EXPECT_EQ(readWholeFile(dir / "c.cnt"), before);
}

}  // namespace
}  // namespace tolvane
