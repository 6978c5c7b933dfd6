/*
 * Packs small folder trees with buildContainer and checks the resulting bytes, read back through
 * readContainerTree or compared word by word, as well as the errors for folders that cannot be
 * packed. The tests share a fixture whose root_ is a fresh folder on disk: a test lays out files
 * below it, builds from it and compares. The layout tests pin the record offsets and the order and
 * alignment of the data, so a change to the format shows up as a wrong number. The last two tests
 * use the progress callback as a hook to alter the folder in the middle of a build, which makes
 * the moment of each callback part of what they rely on.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/LittleEndian.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerTree.h"
#include "ContainerBytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ContainerBytes;
using testing::describe;

// Offers paths relative to root_, so that a test names its files as they should appear in the
// container, with the packed folder's own name first.
class ContainerBuilderTest : public ::testing::Test {
protected:
  // Built together with the fixture, when the running test is already known, because the folder
  // takes its name from that test. Its destructor removes whatever the test left behind.
  TestFolder folder_;
  void SetUp() override {
    root_ = folder_.path();
  }

  fs::path folder(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  // Creates the missing parent folders first. A second call for the same path truncates and
  // rewrites the existing file instead of putting a new one in its place, which the "file grown"
  // and "file shrunk" cases below depend on. The temporary stream closes at the end of the
  // statement, so the content can be read as soon as the call returns.
  void file(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  // Packs with the default rule. The names are copied into `progress` in the order of the calls;
  // without a list they are dropped.
  BuiltContainer build(const std::string& relative, std::vector<std::string>* progress = nullptr) {
    return buildContainer(root_ / relative, [progress](std::string_view name) {
      if (progress) progress->emplace_back(name);
    });
  }

  fs::path root_;
};

TEST_F(ContainerBuilderTest, OneFileOfFiveBytesGivesTheKnown136Bytes) {
  file("pack/a.txt", "hello");
  const auto built = build("pack");
  ContainerBytes expected;
  expected.header(1, 377);             // 0: one root, not "System"
  expected.dirEntry("pack", 64);       // 8: the root entry
  expected.u32(136).u32(0);            // 56: TotalSize, reserved
  expected.record(0, 0, 1);            // 64: the packed folder's record
  expected.fileEntry("a.txt", 128, 5); // 76
  expected.text("hello").text(std::string(3, '\0'));  // 128: the data, padded to 4
  EXPECT_EQ(built.bytes(), expected.bytes());
  EXPECT_EQ(built.totalSize(), 136u);
  // The size is shown in whole units of 1024 bytes, rounded down: 136 gives 0, and 2047, one byte
  // short of two units, gives 1.
  EXPECT_EQ(sizeText(built.totalSize()), "Size:   0kb");
  EXPECT_EQ(sizeText(2047), "Size:   1kb");
}

TEST_F(ContainerBuilderTest, ContainerKindIsOneOnlyForAFolderNamedExactlySystem) {
  for (const std::string name : {"System", "system", "System2"}) {
    SCOPED_TRACE(name);
    folder(name);
    const auto built = build(name + "/");  // a trailing separator names the same folder
    EXPECT_EQ(built.system, name == "System");
    // The kind is the second word of the header, behind the root count. "system" guards against a
    // comparison that ignores case, "System2" against one that looks at the beginning only.
    EXPECT_EQ(readU32le(built.directory.bytes(), 4), name == "System" ? 1u : 377u);
    EXPECT_EQ(describe(readContainerTree(MemorySource(built.bytes()))), name + "/\n");
  }
}

TEST_F(ContainerBuilderTest, NestedFoldersGetPreOrderRecordsAndPostOrderAlignedData) {
  // The lengths 7, 1, 2, 0 and 4 cover every remainder modulo 4, so each amount of padding from 0
  // to 3 bytes occurs.
  file("Top/z.txt", "top-own");           // 7 bytes
  file("Top/a/one.bin", "1");             // 1 byte
  file("Top/a/deep/two.bin", "22");       // 2 bytes
  file("Top/b/three.bin", "");            // 0 bytes
  file("Top/b/four.bin", "4444");         // 4 bytes
  folder("Top/empty");
  std::vector<std::string> progress;
  const auto built = build("Top", &progress);
  const auto bytes = built.bytes();
  // Only the header and the records, without file data; its length is therefore the offset of the
  // first data byte, 576.
  const auto& dir = built.directory.bytes();

  // Records: Top at 64 (3 dirs, 1 file), a at 64+12+144+52 = 272 (1 dir, 1 file),
  // deep at 272+12+48+52 = 384, then b at 384+12+52 = 448, then empty at 448+12+104 = 564.
  EXPECT_EQ(readU32le(dir, 64 + 12 + 44), 272u);
  // A record starts with 12 bytes of parent and counts, then come 48-byte folder entries whose
  // last word, at +44, is the offset of the subfolder's record. Here that is a's first entry,
  // deep.
  EXPECT_EQ(readU32le(dir, 272 + 12 + 44), 384u);
  EXPECT_EQ(readU32le(dir, 64 + 12 + 48 + 44), 448u);
  EXPECT_EQ(readU32le(dir, 64 + 12 + 96 + 44), 564u);
  EXPECT_EQ(readU32le(dir, 64), 0u);    // ParentOffset of the packed folder
  EXPECT_EQ(readU32le(dir, 272), 64u);
  EXPECT_EQ(readU32le(dir, 384), 272u);
  EXPECT_EQ(readU32le(dir, 564), 64u);
  ASSERT_EQ(dir.size(), 576u);

  // Data in post-order: deep's file, a's file, b's files, then Top's own.
  EXPECT_EQ(describe(readContainerTree(MemorySource(bytes))),
            "Top/\n"
            "  a/\n"
            "    deep/\n"
            "      two.bin 576+2\n"
            "    one.bin 580+1\n"
            "  b/\n"
            "    four.bin 584+4\n"
            "    three.bin 588+0\n"
            "  empty/\n"
            "  z.txt 588+7\n");
  // Names are reported in the order of the data, not of the records, and the empty file is
  // reported too.
  EXPECT_EQ(progress, (std::vector<std::string>{"two.bin", "one.bin", "four.bin", "three.bin", "z.txt"}));
  // z.txt ends at 588 + 7 = 595 and is padded to 596. The length word at 56 counts that padding as
  // well.
  EXPECT_EQ(bytes.size(), 596u);
  EXPECT_EQ(readU32le(bytes, 56), 596u);
  EXPECT_EQ(std::string(bytes.begin() + 588, bytes.begin() + 595), "top-own");
}

// What is left out, as "path: reason" lines.
std::vector<std::string> leftOutLines(const BuiltContainer& built) {
  // Keeps the order in which the builder recorded the entries, so the comparisons below check that
  // order too.
  std::vector<std::string> lines;
  for (const auto& entry : built.leftOut) lines.push_back(leftOutLine(entry));
  return lines;
}

TEST_F(ContainerBuilderTest, HiddenEntriesReadOnlyFilesAndSpecialFilesAreLeftOutAndNamed) {
  file("F/b.txt", "b");
  file("F/a.txt", "a");
  file("F/.hidden", "h");
  file("F/.git/config", "c");
  file("F/readonly.txt", "r");
  // Replaces the permissions as a whole, which leaves no write bit for anyone.
  fs::permissions(root_ / "F/readonly.txt", fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink(root_ / "F/a.txt", root_ / "F/link.txt");
  // F/sub does not exist yet, so the link dangles until the lines below create the folder. Both
  // links stay inside F, which shows that links are left out whatever they point to.
  fs::create_directory_symlink(root_ / "F/sub", root_ / "F/linkdir");
  ASSERT_EQ(::mkfifo((root_ / "F/pipe").c_str(), 0644), 0);
  file("F/sub/.inner", "i");
  fs::create_symlink("../a.txt", root_ / "F/sub/up");

  const auto usual = build("F");
  // F's record takes 12 + 48 + 2 * 52 = 164 bytes from 64 and sub's 12 from 228, so data begins at
  // 240. Although nothing in sub is packed, the folder itself stays as an empty one.
  EXPECT_EQ(describe(readContainerTree(MemorySource(usual.bytes()))), "F/\n  sub/\n  a.txt 240+1\n  b.txt 244+1\n");
  // A hidden folder is named once, without what it holds: there is no line for .git/config.
  EXPECT_EQ(leftOutLines(usual),
            (std::vector<std::string>{".git: hidden", ".hidden: hidden", "link.txt: a symbolic link",
                                      "linkdir: a symbolic link", "pipe: a named pipe", "readonly.txt: read-only",
                                      "sub/.inner: hidden", "sub/up: a symbolic link"}));

  // PackRule::All brings in hidden and read-only entries, but links and pipes are still left out.
  // No progress callback is given here.
  const auto all = buildContainer(root_ / "F", nullptr, PackRule::All);
  EXPECT_EQ(describe(readContainerTree(MemorySource(all.bytes()))),
            "F/\n"
            "  .git/\n"
            "    config 508+1\n"
            "  sub/\n"
            "    .inner 512+1\n"
            "  .hidden 516+1\n"
            "  a.txt 520+1\n"
            "  b.txt 524+1\n"
            "  readonly.txt 528+1\n");
  EXPECT_EQ(leftOutLines(all), (std::vector<std::string>{"link.txt: a symbolic link", "linkdir: a symbolic link",
                                                         "pipe: a named pipe", "sub/up: a symbolic link"}));
}

TEST_F(ContainerBuilderTest, ThreeHundredFilesEachGetTheirOwnBytes) {
  // Adding 1000 keeps the numbers at four digits, so that sorting by name is also sorting by
  // number; with plain numbers f10 would come before f2 and index i below would not match. The
  // contents are 1 to 3 bytes long, so each needs padding.
  for (int i = 0; i < 300; ++i) file("Many/f" + std::to_string(1000 + i), std::to_string(i));
  const auto bytes = build("Many").bytes();
  const MemorySource source(bytes);
  const auto tree = readContainerTree(source);
  ASSERT_EQ(tree.roots[0].files.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    const auto& entry = tree.roots[0].files[i];
    ASSERT_EQ(entry.name(), "f" + std::to_string(1000 + i));
    const auto content = source.bytesAt(entry.DataOffset, entry.Size);
    EXPECT_EQ(std::string(content.begin(), content.end()), std::to_string(i));
    EXPECT_EQ(entry.DataOffset % 4, 0u);
  }
}

TEST_F(ContainerBuilderTest, NamesAreStoredInWindows1252) {
  file("W/caf\xc3\xa9.txt", "x");  // "café.txt" on disk
  const auto tree = readContainerTree(MemorySource(build("W").bytes()));
  // The two UTF-8 bytes C3 A9 become the single byte E9.
  EXPECT_EQ(tree.roots[0].files.at(0).name(), "caf\xe9.txt");
}

TEST_F(ContainerBuilderTest, UnpackableFoldersAreRefusedBeforeAnythingIsSaved) {
  // The name field has 44 bytes, so 45 is the shortest name that must be refused and 44 the
  // longest that fits, filling the field with no NUL behind it.
  const std::string name45(45, 'n');
  const std::string name44(44, 'n');
  struct Case {
    std::string what, folder, path, message;
  };
  // The third case has a short file name in a folder with a long one: the packed folder's own name
  // goes into the root entry and has the same limit.
  const std::vector<Case> cases = {
      {"long file name", "L1", "L1/" + name45,
       "Name too long for a container entry (45 bytes, at most 44): "},
      {"long subfolder name", "L2", "L2/" + name45 + "/x",
       "Name too long for a container entry (45 bytes, at most 44): "},
      {"long packed folder name", name45, name45 + "/x",
       "Name too long for a container entry (45 bytes, at most 44): "},
      {"name outside Windows-1252", "U", "U/\xe6\x97\xa5.txt",
       "Name not representable in Windows-1252: "},
      {"name that is not UTF-8", "B", "B/\xff.txt", "Name not representable in Windows-1252: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file(c.path, "x");
    try {
      build(c.folder);
      ADD_FAILURE() << "packed";
    } catch (const PackRefused& e) {
      // Searching backwards from position 0 can match only at the start, so this checks the
      // beginning of the message; what follows it is not compared.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  file("Ok44/" + name44, "x");
  EXPECT_EQ(readContainerTree(MemorySource(build("Ok44").bytes())).roots[0].files[0].name(), name44);
}

TEST_F(ContainerBuilderTest, AFileOf4GiBIsRefusedWithoutReadingIt) {
  file("Big/huge.bin", "");
  // 2^32 bytes is one more than a 32-bit size can hold. The shift is done in uintmax_t because it
  // would not fit an int.
  fs::resize_file(root_ / "Big/huge.bin", std::uintmax_t{1} << 32);  // sparse
  try {
    build("Big");
    ADD_FAILURE() << "packed";
  } catch (const PackRefused& e) {
    EXPECT_EQ(std::string(e.what()),
              "File too large for a container (4294967296 bytes, at most 4294967295): " +
                  (root_ / "Big/huge.bin").string());
  }
}

TEST_F(ContainerBuilderTest, SavingReplacesTheTargetWithTheWholeContainer) {
  file("S/a.txt", "hello");
  file("S/sub/b.txt", "123456");
  const auto built = build("S");
  const auto target = root_ / "out.bin";
  // The old target, 1000 bytes, is longer than the new container of 256, so a save that merely
  // wrote over its beginning would leave a tail of 0xAA and fail the comparison.
  writeWholeFile(target, std::vector<std::uint8_t>(1000, 0xAA));
  built.save(target);
  EXPECT_EQ(readWholeFile(target), built.bytes());
}

// A folder that changes while it is packed, between its listing and the reading of what it
// listed (the progress call before a file is packed is the moment): the build ends with an
// error naming what changed, and nothing outside the folder is read.
TEST_F(ContainerBuilderTest, AFolderThatChangesWhileItIsPackedIsRefusedNamingTheChange) {
  // Packing order: Top is listed; aa/x.txt; sub/c.txt; then Top's a.txt and b.txt.
  const auto top = root_ / "Top";
  struct Case {
    std::string what;
    std::string when;  // the file about to be packed when the change happens
    std::function<void()> change;
    std::string changed;  // below Top
    // The end of the expected message, between "; " and the final full stop.
    std::string how;
  };
  const auto replaceBy = [&](const std::string& name, const std::function<void(const fs::path&)>& make) {
    // `name` and `make` are copied because the returned function runs long after this call's
    // parameters are gone; `top` outlives it and may be held by reference.
    return [&, name, make] {
      fs::remove_all(top / name);
      make(top / name);
    };
  };
  const std::vector<Case> cases = {
      {"file removed", "b.txt", [&] { fs::remove(top / "b.txt"); }, "b.txt", "it is gone"},
      {"file grown", "b.txt", [&] { file("Top/b.txt", "bbb and more"); }, "b.txt",
       "it was 3 bytes long then and is 12 bytes now"},
      {"file shrunk", "a.txt", [&] { file("Top/b.txt", "b"); }, "b.txt",
       "it was 3 bytes long then and is 1 bytes now"},
      // Made before the old one goes, so that it cannot take over the old one's inode.
      {"file replaced by another of its size", "a.txt",
       [&] {
         file("Top/b.new", "BBB");
         fs::rename(top / "b.new", top / "b.txt");
       },
       "b.txt", "another file stands at its name now"},
      {"file turned into a link", "b.txt",
       replaceBy("b.txt", [&](const fs::path& at) { fs::create_symlink(root_ / "outside/sec", at); }), "b.txt",
       "it is now a symbolic link, which is not followed"},
      {"file turned into a named pipe", "b.txt",
       replaceBy("b.txt", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }), "b.txt",
       "it is now a named pipe"},
      {"file turned into a folder", "a.txt", replaceBy("b.txt", [](const fs::path& at) { fs::create_directory(at); }),
       "b.txt", "it is now a folder"},
      {"subfolder removed", "x.txt", [&] { fs::remove_all(top / "sub"); }, "sub", "it is gone"},
      {"subfolder turned into a link", "x.txt",
       replaceBy("sub", [&](const fs::path& at) { fs::create_directory_symlink(root_ / "outside", at); }), "sub",
       "it is now a symbolic link, which is not followed"},
      {"subfolder replaced by another", "x.txt",
       [&] {
         // The new folder holds a file of the same name and content, so only the identity of the
         // folder can give it away. It is made while the old one still exists, which keeps the two
         // from sharing an inode.
         file("Top/sub.new/c.txt", "ccc");
         fs::remove_all(top / "sub");
         fs::rename(top / "sub.new", top / "sub");
       },
       "sub", "another folder stands at its name now"},
      {"subfolder turned into a file", "x.txt", replaceBy("sub", [&](const fs::path&) { file("Top/sub", "s"); }),
       "sub", "it is now a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's changes, including the fixture's folder itself, which the next
    // calls create again.
    fs::remove_all(root_);
    file("Top/aa/x.txt", "x");
    file("Top/sub/c.txt", "ccc");
    file("Top/a.txt", "aaa");
    file("Top/b.txt", "bbb");
    file("outside/sec", "sec");
    std::vector<std::string> packed;
    try {
      buildContainer(top, [&](std::string_view name) {
        // Recorded before the change is made, so the last name in the list is the last file the
        // build got to.
        packed.emplace_back(name);
        if (name == c.when) c.change();
      });
      ADD_FAILURE() << "packed";
    } catch (const PackRefused& e) {
      // A changed folder must not be reported as one that can never be packed. This clause stands
      // before the one for Error so that such a refusal is told apart.
      ADD_FAILURE() << "refused as unpackable: " << e.what();
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "Cannot read \"" + (top / c.changed).string() +
                              "\": it changed after its folder was listed; " + c.how + ".");
    }
    // With sub changed during x.txt, the build must stop before announcing c.txt. A change to
    // b.txt made during a.txt is noticed only when b.txt's turn comes, so b.txt is the last name
    // in those cases.
    EXPECT_EQ(packed.back(), c.changed == "sub" ? "x.txt" : "b.txt") << "the build went on after the change";
  }
}

// A folder of many files (the builder watches it for changes instead of looking up every
// name again) in which b.txt changes while it is packed, after its bytes were taken (before the
// progress call that names it), on a file system whose changes the kernel tells of. A change
// through a second name outside the folder is one that the folder's watch does not see.
TEST_F(ContainerBuilderTest, AFileOfAWatchedFolderThatChangesAfterItsBytesWereTakenIsRefused) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm on this machine";
  TestFolder memory("/dev/shm");
  const auto top = memory.path() / "Top";
  // Beside Top but in the same memory file system, since a hard link cannot cross from one file
  // system to another.
  const auto outside = memory.path() / "outside" / "b-link";
  // Adds 9 bytes in place, taking "bbb" from 3 bytes to the 12 named in the messages.
  const auto append = [](const fs::path& path) { std::ofstream(path, std::ios::app) << " and more"; };
  const struct {
    std::string what;
    std::function<void()> change;
    std::string how;
  } cases[] = {
      {"grown in place", [&] { append(top / "b.txt"); }, "it was 3 bytes long then and is 12 bytes now"},
      {"grown through its other name", [&] { append(outside); }, "it was 3 bytes long then and is 12 bytes now"},
      {"replaced by another of its size",
       [&] {
         // Written under another name while b.txt still exists, so the renamed file has the same
         // size but a different inode.
         std::ofstream(top / "b.new") << "BBB";
         fs::rename(top / "b.new", top / "b.txt");
       },
       "another file stands at its name now"},
      {"removed", [&] { fs::remove(top / "b.txt"); }, "it is gone"},
      {"turned into a named pipe",
       [&] {
         fs::remove(top / "b.txt");
         ASSERT_EQ(::mkfifo((top / "b.txt").c_str(), 0644), 0);
       },
       "it is now a named pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(memory.path());
    fs::create_directories(top);
    fs::create_directories(outside.parent_path());
    // a0.txt to a19.txt sort before b.txt, which makes b.txt the last file of the folder: no later
    // file's turn is left in which the change could be noticed.
    for (int i = 0; i < 20; ++i) std::ofstream(top / ("a" + std::to_string(i) + ".txt")) << i;
    std::ofstream(top / "b.txt") << "bbb";
    // Made before the build starts, so that the link itself is not a change. The other cases run
    // with b.txt having a single name.
    if (c.what == "grown through its other name") fs::create_hard_link(top / "b.txt", outside);
    try {
      buildContainer(top, [&](std::string_view name) {
        if (name == "b.txt") c.change();
      });
      ADD_FAILURE() << "packed";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "Cannot read \"" + (top / "b.txt").string() + "\": it changed after its folder was listed; " +
                              c.how + ".");
    }
  }
}

}  // namespace
}  // namespace tolvane
