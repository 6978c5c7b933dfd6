/*
 * Runs the container commands list, extract and pack as separate processes and checks their exit
 * status, their output and the files they leave. Some containers are packed from folders that the
 * tests write; others are put together field by field with ContainerBytes, so that names, sizes
 * and offsets can be wrong on purpose. In those, every entry holds the absolute offset of its
 * record or content, so adding or dropping an entry moves all that follows and the offsets must be
 * worked out again. Tests often compare the full set of paths in their folder, which shows that
 * nothing else was written.
 */
#include <gtest/gtest.h>

#include "FolderNames.h"
#include "TestFolder.h"
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Gives each test its own folder and the means to fill it: file() for plain files to pack,
// container() for hand-built containers to read, and everything() to see afterwards what is there.
class ContainerCli : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }

  // Makes the parent folders first, since opening a stream makes none. The stream is a temporary,
  // closed at the end of its statement, so the content is on disk before a command runs. An
  // existing file is replaced.
  void file(const std::string& relative, const std::string& content) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << content;
  }
  fs::path container(const std::string& name, const ContainerBytes& bytes) {
    writeWholeFile(dir_ / name, bytes.bytes());
    return dir_ / name;
  }
  // Every path below the test folder, relative to it.
  std::set<std::string> everything() const { return testing::everythingIn(dir_); }

  fs::path dir_;
};

// The offsets follow from the layout: 8 bytes of header, 48 for the root entry, then System's
// record at 56 with 12 bytes, two folder entries of 48, one file entry of 52 and 8 of filler,
// which ends at 224. The records of empty (12) and sub (12 + 52) bring the first content to 300.
// Its 6 bytes end at 306, so the next content starts at 308, a multiple of 4.
TEST_F(ContainerCli, PackWritesBesideTheFolderAndListShowsTheSameTree) {
  file("System/a.txt", "hello");
  file("System/sub/b.ini", "123456");
  fs::create_directories(dir_ / "System/empty");
  const auto packed = runCli({"container", "pack", (dir_ / "System").string()});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.out, "Size:   0kb\n");
  // No progress bar when stderr is not a terminal.
  EXPECT_EQ(packed.err, "wrote: " + (dir_ / "System.cnt").string() + "\n");
  ASSERT_TRUE(fs::exists(dir_ / "System.cnt"));

  // Folders come before files within a folder, so a.txt is listed last, and its content also lies
  // behind that of sub/b.ini.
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

// A folder named System gives System.cnt, while another name such as pack gives pack.bin.
TEST_F(ContainerCli, PackNamesTheOutputByTheFolderAndTakesAnExplicitOne) {
  file("pack/a.txt", "hello");
  EXPECT_EQ(runCli({"container", "pack", (dir_ / "pack").string()}).status, 0);
  const auto beside = readWholeFile(dir_ / "pack.bin");
  // 8 + 48 + 12 + 52 + 8 of filler puts the content at 128; its 5 bytes end at 133 and are filled
  // up to 136.
  ASSERT_EQ(beside.size(), 136u);
  // The number is stored low byte first: 377 = 1 * 256 + 121, so 121 and then 1.
  EXPECT_EQ(beside[4], 377 & 0xFF);
  EXPECT_EQ(beside[5], 377 >> 8);

  const auto chosen = runCli({"container", "pack", (dir_ / "pack").string(), "-o",
                              (dir_ / "other.cnt").string()});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  // The same bytes under another name: the name of the output file leaves no trace in the
  // container.
  EXPECT_EQ(readWholeFile(dir_ / "other.cnt"), beside);
}

// The commands draw a bar only when stderr is a terminal, so these runs need a pseudo-terminal.
// Both streams arrive mixed in `out`, which is why the checks search for pieces and do not compare
// the whole.
TEST_F(ContainerCli, ProgressBarsAreDrawnOnATerminal) {
  file("System/a.txt", "a");
  file("System/sub/b.txt", "b");
  const auto packed = testing::runCliOnTerminal({"container", "pack", (dir_ / "System").string()});
  // An ASSERT, because the extraction below reads the System.cnt that this run writes.
  ASSERT_EQ(packed.status, 0) << packed.err << packed.out;
  // The carriage return takes the cursor back to the start of the line, so each bar overwrites the
  // one before. Forty marks are the full bar, reached at the second of two files.
  EXPECT_NE(packed.out.find("\rPacking [" + std::string(40, '#') + "] 2/2"), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("Size:   0kb"), std::string::npos) << packed.out;
  const auto extracted = testing::runCliOnTerminal(
      {"container", "extract", (dir_ / "System.cnt").string(), "--into", (dir_ / "out").string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err << extracted.out;
  EXPECT_NE(extracted.out.find("\rExtracting [" + std::string(40, '#') + "] 2/2"), std::string::npos)
      << extracted.out;
  EXPECT_EQ(fileText(dir_ / "out/System/sub/b.txt"), "b");
}

// Leaving an entry out is no failure: the status stays 0 and stderr gives the reason for each.
// --all brings back hidden and read-only entries, but a symbolic link is left out even then.
TEST_F(ContainerCli, PackNamesWhatItLeavesOutAndAllPacksHiddenAndReadOnlyFiles) {
  file("pack/keep.txt", "keep");
  file("pack/locked.txt", "lock");
  // Takes the write permission from owner, group and others alike.
  fs::permissions(dir_ / "pack/locked.txt", fs::perms(0444));
  file("pack/.profile", "prof");
  fs::create_symlink("keep.txt", dir_ / "pack/link");

  // The output goes beside the folder being packed, so that the second run does not find the first
  // container among its files.
  const auto usual = runCli({"container", "pack", (dir_ / "pack").string(), "-o", (dir_ / "usual.bin").string()});
  EXPECT_EQ(usual.status, 0) << usual.err;
  EXPECT_EQ(usual.out, "Size:   0kb\n");
  EXPECT_EQ(usual.err,
            "wrote: " + (dir_ / "usual.bin").string() + "\n"
            "left out: .profile: hidden\n"
            "left out: link: a symbolic link\n"
            "left out: locked.txt: read-only\n"
            "3 entries left out (--all packs hidden entries and read-only files too)\n");
  EXPECT_EQ(runCli({"container", "list", (dir_ / "usual.bin").string()}).out,
            "pack/\n  keep.txt  4 bytes at 128\n");

  const auto all =
      runCli({"container", "pack", "--all", (dir_ / "pack").string(), "-o", (dir_ / "all.bin").string()});
  EXPECT_EQ(all.status, 0) << all.err;
  // The hint about --all is gone, since it could not bring the link back, and the count of one
  // takes the singular.
  EXPECT_EQ(all.err, "wrote: " + (dir_ / "all.bin").string() + "\nleft out: link: a symbolic link\n1 entry left out\n");
  // Three file entries move the first content to 56 + 12 + 3 * 52 + 8 = 232. Each content has 4
  // bytes, so the next follows without filler.
  EXPECT_EQ(runCli({"container", "list", (dir_ / "all.bin").string()}).out,
            "pack/\n"
            "  .profile  4 bytes at 232\n"
            "  keep.txt  4 bytes at 236\n"
            "  locked.txt  4 bytes at 240\n");

  const auto help = runCli({"container", "pack", "--help"});
  EXPECT_NE(help.out.find("not hidden ones"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--all"), std::string::npos) << help.out;
}

// One byte over the limit of 44. Long.bin is the name the command would pick by itself, so its
// absence shows that the refusal came before any output was left.
TEST_F(ContainerCli, PackRefusesANameLongerThan44BytesAndWritesNothing) {
  file("Long/" + std::string(45, 'x'), "data");
  const auto result = runCli({"container", "pack", (dir_ / "Long").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Name too long for a container entry (45 bytes, at most 44)"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(dir_ / "Long.bin"));
}

// A root folder with two subfolders and two files. The first argument of record() is 0 for the
// root's record and 56, the offset of that record, for those below it; the other two count its
// folder and file entries. The root's record takes 12 + 2 * 48 + 2 * 52 = 212 bytes, so it ends at
// 268, and 8 bytes of filler put the next one at 276.
ContainerBytes twoLevelContainer() {
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56);
  c.record(0, 2, 2);                          // 56
  c.dirEntry("sub", 276).dirEntry("void", 340); // 68, 116
  c.fileEntry("a.txt", 352, 5);               // 164
  c.fileEntry("zero.txt", 357, 0);            // 216; 268: filler
  c.u32(0).u32(0);
  // The byte E9 is an accented e in the container's single-byte encoding; the tests expect it as
  // UTF-8 in the file name on disk. The content at 357 follows "hello" directly, so the reader
  // must not count on multiples of 4.
  c.record(56, 0, 1).fileEntry("caf\xe9.ini", 357, 3);  // 276
  c.record(56, 0, 0);                         // 340: an empty directory
  c.text("hello").text("abc");                // 352
  return c;
}

TEST_F(ContainerCli, ExtractWritesEveryFileAndEmptyFolderBesideTheContainer) {
  const auto path = container("res.bin", twoLevelContainer());
  // Longer than the 5 bytes that replace it, so a file overwritten without being cut to its new
  // length would still show the old tail.
  file("Root/a.txt", "old content that is replaced");
  const auto result = runCli({"container", "extract", path.string(), "-q"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(fileText(dir_ / "Root/a.txt"), "hello");
  EXPECT_EQ(fileText(dir_ / "Root/zero.txt"), "");
  // The one byte E9 has become the two bytes C3 A9, its UTF-8 form.
  EXPECT_EQ(fileText(dir_ / "Root/sub/caf\xc3\xa9.ini"), "abc");
  EXPECT_TRUE(fs::is_directory(dir_ / "Root/void"));
  EXPECT_TRUE(fs::is_empty(dir_ / "Root/void"));
}

// Naming a folder takes all below it, and a name that is not found is reported without stopping
// the others, though it turns the status to 1. Root/a.txt and Root/void were not named, so they
// must not appear.
TEST_F(ContainerCli, ExtractWritesOnlyTheNamedEntries) {
  const auto path = container("res.bin", twoLevelContainer());
  const auto result = runCli({"container", "extract", path.string(), "--into",
                              (dir_ / "out").string(), "Root/sub", "Root/zero.txt", "Root/nothing", "-q"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "skipped: Root/nothing: no such entry in the container\n");
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "out", "out/Root", "out/Root/sub",
                                                 "out/Root/sub/caf\xc3\xa9.ini",
                                                 "out/Root/zero.txt"}));
}

// Each bad entry is skipped with its reason while ok.txt is still written. The root's record spans
// 12 + 48 + 6 * 52 = 372 bytes from 56 to 428, the record of ".." ends at 492, and the 4 bytes of
// content end the container at 496. An entry of 5 bytes at 492 therefore needs one byte too many.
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
  // A folder of its own inside the test folder: a file that climbed out of in/Root, or even out of
  // in, would still land where everything() sees it.
  fs::create_directories(dir_ / "in");
  const auto result = runCli({"container", "extract", path.string(), "--into",
                              (dir_ / "in").string(), "-q"});
  EXPECT_EQ(result.status, 1);
  // The subfolder's file comes first because folders are walked before files. The entry with the
  // empty name shows as "Root/" with nothing after it.
  EXPECT_EQ(result.err,
            "skipped: Root/../evil: its name would lead outside the target folder\n"
            "skipped: Root/../x: its name would lead outside the target folder\n"
            "skipped: Root/a/b: its name would lead outside the target folder\n"
            "skipped: Root/C:x: its name would lead outside the target folder\n"
            "skipped: Root/: its name would lead outside the target folder\n"
            "skipped: Root/big.bin: ERROR in size: its bytes run past the end of the container "
            "(offset 492, 5 bytes, container 496 bytes)\n");
  EXPECT_EQ(everything(), (std::set<std::string>{"res.bin", "in", "in/Root", "in/Root/ok.txt"}));
  EXPECT_EQ(fileText(dir_ / "in/Root/ok.txt"), "DATA");
}

TEST_F(ContainerCli, MalformedContainersFailWithTheirMessage) {
  // The record promises two file entries, but the data stops right after its 12 bytes, at 56 + 12
  // = 68. The first entry already lacks its 52 bytes.
  const auto cut = container("cut.bin", ContainerBytes().header(1).dirEntry("R", 56).record(0, 0, 2));
  // The folder entry "l" points to offset 56, the very record that holds it, so following it would
  // never end.
  const auto loop = container(
      "loop.bin", ContainerBytes().header(1).dirEntry("R", 56).record(0, 1, 0).dirEntry("l", 56));
  for (const auto& command : {"list", "extract"}) {
    SCOPED_TRACE(command);
    const auto cutResult = runCli({"container", command, cut.string()});
    EXPECT_EQ(cutResult.status, 1);
    EXPECT_EQ(cutResult.err, "tolvane-cli: " + cut.string() +
                                 ": not a resource container: file entry 0 of the directory record "
                                 "at offset 56 needs 52 bytes at offset 68, the file has 68 bytes\n");
    const auto loopResult = runCli({"container", command, loop.string()});
    EXPECT_EQ(loopResult.status, 1);
    EXPECT_EQ(loopResult.err, "tolvane-cli: " + loop.string() +
                                  ": not a resource container: Directory record at offset 56 is "
                                  "reached again below itself (a cycle)\n");
  }
  // A fault in the structure stops extract before it makes even the root folder, unlike a bad
  // single entry, which is just skipped.
  EXPECT_EQ(everything(), (std::set<std::string>{"cut.bin", "loop.bin"}));
}

// Two entries that lead to one record are allowed as long as none leads back to itself. Its files
// are listed twice with the same offsets, and extraction gives each entry a full copy.
TEST_F(ContainerCli, ASharedRecordIsListedAndExtractedUnderEachEntry) {
  const auto path = container("shared.bin", testing::sharedRecordContainer());
  const auto listed = runCli({"container", "list", path.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Root/\n"
            "  a/\n"
            "    inner/\n"
            "      deep.bin  3 bytes at 346\n"
            "    s.txt  6 bytes at 340\n"
            "  b/\n"
            "    inner/\n"
            "      deep.bin  3 bytes at 346\n"
            "    s.txt  6 bytes at 340\n");
  // Naming one of the two entries must not bring in the other, though they share their record; the
  // last check of the test looks for that.
  const auto extracted = runCli({"container", "extract", path.string(), "--into", (dir_ / "out").string(), "Root/b"});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  const auto all = runCli({"container", "extract", path.string()});
  EXPECT_EQ(all.status, 0) << all.err;
  for (const std::string copy : {"Root/a", "Root/b", "out/Root/b"}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(fileText(dir_ / copy / "s.txt"), "shared");
    EXPECT_EQ(fileText(dir_ / copy / "inner/deep.bin"), "xyz");
  }
  EXPECT_FALSE(fs::exists(dir_ / "out/Root/a"));
}

// A record counts again under each entry that reaches it, so a small container can stand for a
// huge tree. The limit grows with the container: 3252 / 16 = 203.25 gives 203 entries.
TEST_F(ContainerCli, RecordsThatMultiplyPastTheLimitAreRefusedAndNothingIsWritten) {
  const auto path = container("bomb.bin", testing::doublingContainer(30));  // 3252 bytes
  for (const auto* command : {"list", "extract"}) {
    SCOPED_TRACE(command);
    const auto result = runCli({"container", command, path.string()});
    EXPECT_EQ(result.status, 1);
    // The limit is checked before the listing starts, so not even a part of the tree is printed.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tolvane-cli: " + path.string() +
                              ": not a resource container: The tree lists more than 203 entries, the most a "
                              "container of 3252 bytes may list (one for every 16 bytes, 4000000 at most; the "
                              "entries of a directory record reached by several entries count under each)\n");
  }
  EXPECT_EQ(everything(), (std::set<std::string>{"bomb.bin"}));
}

TEST_F(ContainerCli, JsonEscapesNamesAndShowsThemAsUnicode) {
  ContainerBytes c;
  // The quote and the backslash need escapes in JSON. The byte 80 is the euro sign in Windows-1252
  // and must come out as E2 82 AC in UTF-8, and E9 as C3 A9. 7F may stay as it is, since JSON
  // requires escapes only for control characters below 20 hex.
  c.header(1).dirEntry("q\"b\\", 56).record(0, 0, 1).fileEntry("\x80 caf\xe9\x7f", 0, 0);
  const auto path = container("names.bin", c);
  const auto result = runCli({"container", "list", "--json", path.string()});
  EXPECT_EQ(result.out,
            "{\"roots\":[{\"name\":\"q\\\"b\\\\\",\"type\":\"dir\",\"children\":["
            "{\"name\":\"\xe2\x82\xac caf\xc3\xa9\x7f\",\"type\":\"file\",\"offset\":0,\"size\":0}]}]}\n");
}

TEST_F(ContainerCli, InputsThatAreNoContainerAreNamedAndNeverWaitedFor) {
  // Long enough for the 8 bytes of header but not for the root entry, which would end at 8 + 48 =
  // 56.
  file("sample.txt", "This is not a container");  // 23 bytes
  // Opening a named pipe for reading normally waits until someone writes to it. Nobody does here,
  // so a command that opened it that way would hang the test instead of failing. /dev/zero is the
  // opposite case, as reading it never reaches an end.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir_ / "folder");
  const auto before = everything();
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "sample.txt").string(),
       (dir_ / "sample.txt").string() +
           ": not a resource container: root entry 0 needs 48 bytes at offset 8, the file has 23 bytes"},
      {(dir_ / "fifo").string(),
       "Cannot open file \"" + (dir_ / "fifo").string() + "\". It is a named pipe, not a regular file."},
      {(dir_ / "folder").string(),
       "Cannot open file \"" + (dir_ / "folder").string() + "\". It is a folder, not a regular file."},
      {"/dev/zero", "Cannot open file \"/dev/zero\". It is a character device, not a regular file."},
  };
  for (const auto& [input, message] : cases) {
    for (const auto* command : {"list", "extract"}) {
      SCOPED_TRACE(std::string(command) + " " + input);
      const auto result = runCli({"container", command, input});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "tolvane-cli: " + message + "\n");
    }
  }
  EXPECT_EQ(everything(), before);
}

// Both refusals concern single files, so the run goes on and ends with status 1. The root's record
// ends at 56 + 12 + 2 * 52 = 172, where the 7 bytes of "payload" start; "ok" follows at 179.
TEST_F(ContainerCli, ExtractionRefusesLinksAndTheContainerItselfAndWritesTheRest) {
  ContainerBytes c;
  c.header(1).dirEntry("System", 56).record(0, 0, 2);  // 56
  c.fileEntry("res.bin", 172, 7).fileEntry("ok.txt", 179, 2);  // 68, 120
  c.text("payloadok");  // 172

  // The container lies in the folder it extracts into, at the name of one of its entries.
  fs::create_directories(dir_ / "w/System");
  const auto inside = container("w/System/res.bin", c);
  const auto own = runCli({"container", "extract", inside.string(), "--into", (dir_ / "w").string(), "-q"});
  EXPECT_EQ(own.status, 1);
  EXPECT_EQ(own.err, "skipped: System/res.bin: Cannot create file \"" + inside.string() +
                         "\". It is the file being read.\n");
  // Had the file been opened for writing, the container would have been destroyed while still
  // being read.
  EXPECT_EQ(readWholeFile(inside), c.bytes());
  EXPECT_EQ(fileText(dir_ / "w/System/ok.txt"), "ok");

  // A link planted where the root folder belongs.
  fs::create_directories(dir_ / "v");
  fs::create_directories(dir_ / "other");
  // The target is relative to the link's own folder, so it leads from v to the folder other beside
  // it.
  fs::create_symlink("../other", dir_ / "v/System");
  const auto path = container("res.bin", c);
  const auto linked = runCli({"container", "extract", path.string(), "--into", (dir_ / "v").string(), "-q"});
  EXPECT_EQ(linked.status, 1);
  const std::string refusal = "Cannot create folder \"" + (dir_ / "v/System").string() +
                              "\". It is a symbolic link, which is not followed.\n";
  // The refusal is repeated for each file below the linked folder, so every file not written is
  // named.
  EXPECT_EQ(linked.err, "skipped: System/res.bin: " + refusal + "skipped: System/ok.txt: " + refusal);
  // Nothing went through the link to the place it points to.
  EXPECT_TRUE(fs::is_empty(dir_ / "other"));
}

// Packing over a pipe, a folder or a device must fail and leave it as it was, not wait on it,
// write into it or put a file in its place.
TEST_F(ContainerCli, PackSavesOnlyOverARegularFile) {
  file("pack/a.txt", "hello");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir_ / "folder.bin");
  // Major 1, minor 3 is the null device on Linux. Making a device node needs privileges, so a
  // failure here only drops that case from the test.
  const bool device = ::mknod((dir_ / "nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const auto* name : {"fifo", "folder.bin", "nulldev"}) {
    if (std::string(name) == "nulldev" && !device) continue;  // a device needs root
    SCOPED_TRACE(name);
    // symlink_status looks at the entry itself. The type is compared again after the run, since a
    // save that renames a new file over the old name would turn it into a regular file.
    const auto type = fs::symlink_status(dir_ / name).type();
    const auto result = runCli({"container", "pack", (dir_ / "pack").string(), "-o", (dir_ / name).string()});
    EXPECT_EQ(result.status, 1);
    // Cut off after "It is a" because the rest of the message differs with the type.
    EXPECT_NE(result.err.find("Cannot create file \"" + (dir_ / name).string() + "\". It is a"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fs::symlink_status(dir_ / name).type(), type);
  }
  std::set<std::string> expected{"pack", "pack/a.txt", "fifo", "folder.bin"};
  if (device) expected.insert("nulldev");
  // The exact set also shows that no temporary file was left behind by the refused saves.
  EXPECT_EQ(everything(), expected);
}

TEST_F(ContainerCli, PackRefusesFoldersNestedDeeperThanTheReaderFollows) {
  // top/d/d/...: 1025 levels from top, 1024 from its first subfolder.
  fs::path deepest = dir_ / "top";
  fs::create_directory(deepest);
  // The /= adds a "d" to deepest and yields the longer path, so each round makes one folder inside
  // the last. After 1024 rounds deepest names the innermost one, which the refusal must quote.
  for (int i = 1; i < 1025; ++i) fs::create_directory(deepest /= "d");

  const auto refused = runCli({"container", "pack", (dir_ / "top").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tolvane-cli: Folders nested deeper than 1024 levels cannot be read back "
                         "from a container: " + deepest.string() + "\n");
  EXPECT_FALSE(fs::exists(dir_ / "top.bin"));

  // One level less is exactly 1024, which is still accepted, and listing the result shows that the
  // reader does follow it that far.
  const auto packed = runCli({"container", "pack", (dir_ / "top/d").string()});
  EXPECT_EQ(packed.status, 0) << packed.err;
  const auto listed = runCli({"container", "list", (dir_ / "top/d.bin").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Each level is indented by two spaces and the first by none, so the folder at level 1024 stands
  // behind 2 * 1023 = 2046 spaces.
  EXPECT_NE(listed.out.find(std::string(2 * 1023, ' ') + "d/\n"), std::string::npos);
}

// A misspelt command and a missing one have different messages, but both list the commands to
// choose from and end with status 2.
TEST_F(ContainerCli, AnUnknownSubcommandIsNamedAsSuch) {
  const auto typo = runCli({"container", "lst", "x"});
  EXPECT_EQ(typo.status, 2);  // a usage error
  EXPECT_NE(typo.err.find("Unknown command \"lst\" of container (one of list, extract, pack, put, rm)"), std::string::npos)
      << typo.err;
  const auto none = runCli({"container"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("container needs a command: one of list, extract, pack, put, rm"), std::string::npos) << none.err;
  // The other groups must name the unknown command and themselves in the same way; the list of
  // commands that follows is their own and is not checked.
  for (const auto* group : {"rsr", "picture", "rbm", "rsrc2"}) {
    const auto other = runCli({group, "nope"});
    EXPECT_NE(other.err.find(std::string("Unknown command \"nope\" of ") + group), std::string::npos)
        << other.err;
  }
}

}  // namespace
}  // namespace tolvane
