/*
 * Checks how a container's bytes become a tree, by building small containers field by field and
 * comparing the result, or the failure message, with text. ContainerBytes appends in call order,
 * so the offsets written into entries must match the order of the calls. The tree is printed by
 * describe for comparison, while EventLog and EntryCount listen to readContainer directly to see
 * what was reported before a failure. The arithmetic rests on fixed sizes: 8 bytes for the header,
 * 48 for a directory entry, 12 for a record and 52 for a file entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "container/ContainerReader.h"
#include "container/ContainerTree.h"
#include "ContainerBytes.h"

namespace tolvane {
namespace {

using testing::ContainerBytes;
using testing::describe;

// One root "System" holding a subdirectory "sub" with two files, and a file of its own.
// Records are not where a built container puts them: readers go only by the offsets.
ContainerBytes sampleContainer() {
  // The first number of a record is the offset of its parent's record, 0 below a root entry;
  // nested leaves it 0 throughout and still reads, so the reader does not depend on it. The empty
  // b.txt starts at 292, exactly the end of the data, which must count as inside. Other tests use
  // these offsets, such as 284 for the end of the directory area.
  ContainerBytes c;
  c.header(1, 377);                    // 0: RootCount 1, ContainerKind
  c.dirEntry("System", 56);            // 8: the root entry
  c.record(0, 1, 1);                   // 56: System's record: one directory, one file
  c.dirEntry("sub", 168);              // 68
  c.fileEntry("root.ini", 284, 3);     // 116
  c.record(56, 0, 2);                  // 168: sub's record: two files
  c.fileEntry("a.txt", 287, 5);        // 180
  c.fileEntry("b.txt", 292, 0);        // 232
  c.text("abc").text("hello");         // 284: the data, not aligned
  return c;
}

const char* const kSampleTree =
    "System/\n"
    "  sub/\n"
    "    a.txt 287+5\n"
    "    b.txt 292+0\n"
    "  root.ini 284+3\n";

// The source is gone when this returns, so the tree must own its names and numbers.
ContainerTree treeOf(const ContainerBytes& c) { return readContainerTree(MemorySource(c.bytes())); }

TEST(ContainerFormat, ReadsTheTreeInEntryOrder) {
  EXPECT_EQ(describe(treeOf(sampleContainer())), kSampleTree);
}

// Second's record at 104 lies before First's at 200, yet First is listed first, as the order comes
// from the root entries. The 12 bytes at 164 and at 188 are reached by no offset and must go
// unnoticed.
TEST(ContainerFormat, ReadsRecordsInAnyOrderAndSeveralRoots) {
  ContainerBytes c;
  c.header(2).dirEntry("First", 200).dirEntry("Second", 104);  // 0, 8, 56
  c.record(0, 1, 0).dirEntry("inner", 176);                    // 104: Second
  c.record(0, 0, 0);                                           // 164: unused record
  c.record(104, 0, 0);                                         // 176: inner, empty
  c.u32(0).u32(0).u32(0);                                      // 188: filler
  c.record(0, 0, 1).fileEntry("x.bin", 0, 8);                  // 200: First
  EXPECT_EQ(describe(treeOf(c)), "First/\n  x.bin 0+8\nSecond/\n  inner/\n");
}

TEST(ContainerFormat, NamesAreTrimmedAtTheFirstNulAndOfBlanksAndControls) {
  // 44 bytes fill the name field with no NUL behind it, so the reader has to stop at the end of
  // the field.
  const std::string full44(44, 'N');
  ContainerBytes c;
  c.header(1).dirEntry("  Root\t", 56).record(0, 0, 4);
  c.fileEntry(full44, 0, 0);
  // The explicit length keeps the inner NUL; from a plain literal the string would already end at
  // "ab".
  c.fileEntry(std::string("ab\0cd", 5), 0, 0);
  c.fileEntry("\x01 in ner \x1f ", 0, 0);
  c.fileEntry("caf\xe9.txt", 0, 0);  // Windows-1252 bytes stay as they are
  const auto tree = treeOf(c);
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_EQ(tree.roots[0].name, "Root");
  std::vector<std::string> names;
  for (const auto& file : tree.roots[0].files) names.push_back(file.name());
  EXPECT_EQ(names, (std::vector<std::string>{full44, "ab", "in ner", "caf\xe9.txt"}));
}

TEST(ContainerFormat, EmptyContainersAndDirectoriesAndLargeCounts) {
  EXPECT_TRUE(treeOf(ContainerBytes().header(0)).roots.empty());

  ContainerBytes empty;
  empty.header(1).dirEntry("Empty", 56).record(0, 0, 0);
  EXPECT_EQ(describe(treeOf(empty)), "Empty/\n");

  // 300 needs more than one byte; its low byte alone would give 44 files. The last file, f299,
  // starts at 4 * 299 = 1196.
  ContainerBytes many;  // counts of 256 and more are taken whole
  many.header(1).dirEntry("Many", 56).record(0, 0, 300);
  for (int i = 0; i < 300; ++i) many.fileEntry("f" + std::to_string(i), 4 * i, 4);
  const auto tree = treeOf(many);
  ASSERT_EQ(tree.roots[0].files.size(), 300u);
  EXPECT_EQ(tree.roots[0].files[299].name(), "f299");
  EXPECT_EQ(tree.roots[0].files[299].DataOffset, 1196u);
}

// Collects what the reader reported before a failure.
class EventLog : public ContainerVisitor {
public:
  void enterDirectory(const TDirEntry& entry) override { events.push_back("dir " + entry.name()); }
  void leaveDirectory() override { events.push_back("end"); }
  void file(const TFileEntry& entry) override { events.push_back("file " + entry.name()); }
  std::vector<std::string> events;
};

// The record promises three files and holds two, so reading the third entry, at offset 172, fails.
// No "end" is logged, because the failure comes before Root is left.
TEST(ContainerFormat, EntriesReadBeforeAFailureAreReported) {
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56).record(0, 0, 3).fileEntry("a", 0, 0).fileEntry("b", 0, 0);
  EventLog log;
  EXPECT_THROW(readContainer(MemorySource(c.bytes()), log), ReadError);
  EXPECT_EQ(log.events, (std::vector<std::string>{"dir Root", "file a", "file b"}));
}

// The last entry ends at 284, so each length from 0 to 283 cuts into the header, a record or an
// entry or leaves one out, while 284 itself is enough to read the tree.
TEST(ContainerFormat, CutAnywhereInTheDirectoryAreaFailsSayingWhatWasCut) {
  const auto full = sampleContainer().bytes();
  for (std::size_t length = 0; length < 284; ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + length);
    try {
      readContainerTree(MemorySource(cut));
      ADD_FAILURE() << "read succeeded";
    } catch (const ReadError& e) {
      const std::string message = e.what();
      const std::string end = ", the file has " + std::to_string(length) + " bytes";
      EXPECT_NE(message.find(" needs "), std::string::npos) << message;
      EXPECT_TRUE(message.ends_with(end)) << message;
    }
  }
  // The tree is whole once the directory area is; the data is not needed to list it.
  const std::vector<std::uint8_t> noData(full.begin(), full.begin() + 284);
  EXPECT_EQ(describe(readContainerTree(MemorySource(noData))), kSampleTree);
}

// A level takes 60 bytes, a record of 12 and an entry of 48, so here + 60 is where the next record
// begins. nested(2) has records at 56 and 116; the last one of nested(1025) is at 56 + 60 * 1024 =
// 61496. The offset must be taken before the record is appended.
ContainerBytes nested(int levels) {
  ContainerBytes c;
  c.header(1).dirEntry("d", 56);
  for (int i = 0; i < levels; ++i) {
    const auto here = c.size();
    if (i + 1 < levels)
      c.record(0, 1, 0).dirEntry("d", here + 60);
    else
      c.record(0, 0, 0);
  }
  return c;
}

// RecordOffset 0xFFFFFFFF plus 12 would wrap to 11 in 32 bits and look valid, so the end has to be
// reckoned wider. A count of 0xFFFFFFFF has to fail at the first entry that does not fit. In the
// longer cycle the records lie at 56, 116 and 176, and the last entry points back to 116. The
// entry x points to 68, the start of the entries it stands in.
TEST(ContainerFormat, MalformedContainersAreRefusedWithTheirMessage) {
  struct Case {
    const char* what;
    ContainerBytes bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"header cut short", ContainerBytes().u32(1),
       "the header needs 8 bytes at offset 0, the file has 4 bytes"},
      {"root entry missing", ContainerBytes().header(1),
       "root entry 0 needs 48 bytes at offset 8, the file has 8 bytes"},
      {"RecordOffset past the end", ContainerBytes().header(1).dirEntry("R", 1000),
       "the directory record needs 12 bytes at offset 1000, the file has 56 bytes"},
      {"RecordOffset near 4 GiB", ContainerBytes().header(1).dirEntry("R", 0xFFFFFFFF),
       "the directory record needs 12 bytes at offset 4294967295, the file has 56 bytes"},
      {"RootCount 0xFFFFFFFF",
       ContainerBytes().header(0xFFFFFFFF).dirEntry("R", 56).record(0, 0, 0),
       "root entry 1 needs 48 bytes at offset 56, the file has 68 bytes"},
      {"DirCount 0xFFFFFFFF",
       ContainerBytes().header(1).dirEntry("R", 56).record(0, 0xFFFFFFFF, 0),
       "subdirectory entry 0 of the directory record at offset 56 needs 48 bytes at offset 68, "
       "the file has 68 bytes"},
      {"FileCount 0xFFFFFFFF",
       ContainerBytes().header(1).dirEntry("R", 56).record(0, 0, 0xFFFFFFFF).fileEntry("a", 0, 0),
       "file entry 1 of the directory record at offset 56 needs 52 bytes at offset 120, the file "
       "has 120 bytes"},
      {"directory that contains itself",
       ContainerBytes().header(1).dirEntry("R", 56).record(0, 1, 0).dirEntry("loop", 56),
       "Directory record at offset 56 is reached again below itself (a cycle)"},
      {"cycle two levels down",  // R -> A -> B -> A
       ContainerBytes().header(1).dirEntry("R", 56).record(0, 1, 0).dirEntry("a", 116)
           .record(56, 1, 0).dirEntry("b", 176).record(116, 1, 0).dirEntry("again", 116),
       "Directory record at offset 116 is reached again below itself (a cycle)"},
      {"record inside another record's entries",
       ContainerBytes().header(1).dirEntry("R", 56).record(0, 1, 0).dirEntry("x", 68)
           .record(0, 0, 0),
       "Directory record at offset 68 overlaps another directory record"},
      {"1025 nested directories", nested(1025),
       "Directories nested deeper than 1024 levels (record at offset 61496)"},
  };
  // The test above catches cut containers as ReadError, so ReadError has to remain a kind of
  // FormatError for the cases here to pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      readContainerTree(MemorySource(c.bytes.bytes()));
      ADD_FAILURE() << "read succeeded";
    } catch (const FormatError& e) {  // the kind of failure a caller names the file for
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // 1024 levels still read, so the limit is inclusive.
  EXPECT_EQ(readContainerTree(MemorySource(nested(1024).bytes())).roots.size(), 1u);
}

// Meeting a record again is refused only below itself, which is what tells sharing from a cycle.
// In the second container, 212 is read under d and again under e/g, once d is finished.
TEST(ContainerFormat, ARecordSharedByTwoEntriesIsListedUnderEach) {
  EXPECT_EQ(describe(treeOf(testing::sharedRecordContainer())),
            "Root/\n"
            "  a/\n"
            "    inner/\n"
            "      deep.bin 346+3\n"
            "    s.txt 340+6\n"
            "  b/\n"
            "    inner/\n"
            "      deep.bin 346+3\n"
            "    s.txt 340+6\n");
  // Two roots naming one record, and one record shared at two depths.
  ContainerBytes c;
  c.header(2).dirEntry("A", 104).dirEntry("B", 104);  // 0, 8, 56
  c.record(0, 2, 0).dirEntry("d", 212).dirEntry("e", 276);  // 104
  c.record(0, 0, 1).fileEntry("f", 0, 0);               // 212: under d, and under e/g
  c.record(0, 1, 0).dirEntry("g", 212);                 // 276
  EXPECT_EQ(describe(treeOf(c)),
            "A/\n  d/\n    f 0+0\n  e/\n    g/\n      f 0+0\n"
            "B/\n  d/\n    f 0+0\n  e/\n    g/\n      f 0+0\n");
}

// The limit is the size divided by 16, rounded down and capped at 4000000: 3252 / 16 gives 203,
// and 2^32 / 16 = 268435456 is cut to the cap. The 300 files take 56 + 12 + 300 * 52 = 15668
// bytes, which allow 979 entries.
TEST(ContainerFormat, AtMostOneEntryPer16BytesAndFourMillionAreListed) {
  for (const auto& [size, limit] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
           {0, 0}, {15, 0}, {16, 1}, {3252, 203}, {64'000'000, 4'000'000}, {std::uint64_t{1} << 32, 4'000'000}})
    EXPECT_EQ(listedEntryLimit(size), limit) << size;
  // A tree without shared records takes 48 bytes or more for each entry it lists.
  ContainerBytes many;
  many.header(1).dirEntry("Many", 56).record(0, 0, 300);
  for (int i = 0; i < 300; ++i) many.fileEntry("f", 0, 0);
  EXPECT_LT(300u, listedEntryLimit(many.size()));
}

// Counts what the reader reports below the roots.
class EntryCount : public ContainerVisitor {
public:
  // Called for a root as well, which is why the expected counts below have 1 added to the limit.
  void enterDirectory(const TDirEntry&) override { ++entries; }
  void leaveDirectory() override {}
  void file(const TFileEntry&) override { ++entries; }
  std::uint64_t entries = 0;
};

// Records that each name the next one twice: 30 levels would list more than 2^30 entries.
// The reading stops at the limit, after reporting exactly the entries the limit allows.
TEST(ContainerFormat, RecordsThatMultiplyPastTheLimitAreRefusedNamingIt) {
  struct Case {
    std::uint32_t levels, padding;
    std::uint64_t limit;
  };
  // 30 levels take 3252 bytes, so the size sets the limit at 203. The padding lifts the second
  // case past the cap, and its 23 levels would list over 12 million entries, enough to run into
  // it.
  for (const auto& c : {Case{30, 0, 203}, Case{23, 64'000'000, 4'000'000}}) {
    SCOPED_TRACE(c.levels);
    const auto bytes = testing::doublingContainer(c.levels, c.padding).bytes();
    EntryCount count;
    try {
      readContainer(MemorySource(bytes), count);
      ADD_FAILURE() << "read succeeded";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.what(), "The tree lists more than " + std::to_string(c.limit) +
                              " entries, the most a container of " + std::to_string(bytes.size()) +
                              " bytes may list (one for every 16 bytes, 4000000 at most; the entries of "
                              "a directory record reached by several entries count under each)");
    }
    EXPECT_EQ(count.entries, 1 + c.limit) << "the root and the entries up to the limit";
  }
  // 7 levels list 126 directories and 64 files; 190 entries need 3040 bytes.
  const auto seven = testing::doublingContainer(7).bytes();  // 768 bytes
  EXPECT_THROW(readContainerTree(MemorySource(seven)), FormatError);
  // 768 bytes allow 48 entries; padded to 3040 they allow exactly 190, so a tree right at the
  // limit still reads.
  const auto padded = testing::doublingContainer(7, 3040 - 768).bytes();
  EntryCount count;
  readContainer(MemorySource(padded), count);
  EXPECT_EQ(count.entries, 1 + 190u);
}

TEST(ContainerFormat, FileBytesAreReadOnlyInsideTheContainer) {
  const auto bytes = sampleContainer().bytes();
  const MemorySource source(bytes);
  const auto tree = readContainerTree(source);
  const auto& a = tree.roots[0].directories[0].files[0];
  const auto& empty = tree.roots[0].directories[0].files[1];
  EXPECT_EQ(source.bytesAt(a.DataOffset, a.Size), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_TRUE(source.bytesAt(empty.DataOffset, empty.Size).empty());
  // a.txt ends at 287 + 5 = 292, the size of the container, so one byte less and it no longer
  // fits.
  EXPECT_TRUE(a.fitsIn(bytes.size()));
  EXPECT_FALSE(a.fitsIn(bytes.size() - 1));
  const TFileEntry wraps{{}, 0xFFFFFFFF, 2};  // the end does not wrap round 32 bits
  EXPECT_FALSE(wraps.fitsIn(bytes.size()));
  EXPECT_THROW(source.bytesAt(wraps.DataOffset, wraps.Size), ReadError);
}

TEST(ContainerFormat, FileSourceReadsAContainerFromDisk) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane-format-" + std::to_string(::getpid()) + ".bin");
  writeWholeFile(path, sampleContainer().bytes());
  {
    // The block closes the file before it is removed. Reading 3 bytes at 290 would end at 293, one
    // past the end.
    const FileSource source(path);
    EXPECT_EQ(describe(readContainerTree(source)), kSampleTree);
    EXPECT_EQ(source.bytesAt(284, 3), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_THROW(source.bytesAt(290, 3), ReadError);
  }
  std::filesystem::remove(path);
  try {
    FileSource missing(path);
    ADD_FAILURE() << "opened a missing file";
  } catch (const Error& e) {
    // rfind from position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + path.string() + "\"", 0), 0u);
  }
}

}  // namespace
}  // namespace tolvane
