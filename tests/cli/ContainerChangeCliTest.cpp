// tolvane-cli container put and rm: in place or into -o, the file named on stderr; a refusal
// says why, ends with status 1 and writes nothing.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "cli/CliRun.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerBytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::runCli;

// Byte i is i * seed + i / 1000, cut to 8 bits: with seed 5, byte 1000 is 5001 mod 256 = 137.
// Without the second term the bytes would repeat every 256, and a piece copied from 256 bytes off
// would look right.
Bytes pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * seed + i / 1000);
  return bytes;
}

class ContainerChangeCli : public ::testing::Test {
protected:
  void SetUp() override {
    // Files of a few megabytes, so that the kept bytes are copied in large pieces.
    writeWholeFile(folder("System") / "a.txt", pattern(5, 1));
    // One byte over 3 MiB, so its length is no multiple of 4 and whatever content follows it needs
    // filler first.
    writeWholeFile(folder("System/sub") / "big.bin", pattern((3 << 20) + 1, 7));
    writeWholeFile(folder("System/sub") / "c.ini", pattern(2 << 20, 3));
    writeWholeFile(dir_ / "new.bin", pattern(1001, 5));
    pack("c.cnt");
  }
  fs::path folder(const std::string& relative) {
    fs::create_directories(dir_ / relative);
    return dir_ / relative;
  }
  // Packs by calling the builder directly rather than the CLI, from System as it is on disk at
  // that moment; tests change the folder and pack again to get the bytes to expect.
  void pack(const std::string& name) { buildContainer(dir_ / "System", nullptr).save(dir_ / name); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  TestFolder folder_;
  fs::path dir_ = folder_.path();
};

// The changed container must match a fresh packing byte for byte, so put and rm may leave no gap
// or old content behind.
TEST_F(ContainerChangeCli, PutAndRmGiveWhatPackingTheChangedFolderGives) {
  const auto put = runCli({"container", "put", path("c.cnt"), "System/sub/new.bin", path("new.bin")});
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.err, "wrote: " + path("c.cnt") + "\n");
  EXPECT_EQ(put.out, "");
  fs::copy_file(dir_ / "new.bin", dir_ / "System/sub/new.bin");
  pack("expected.cnt");
  EXPECT_EQ(readWholeFile(dir_ / "c.cnt"), readWholeFile(dir_ / "expected.cnt"));

  // Taken after the put, so sub holds three files by now. With -o the source must stay as it is,
  // which the last check of the test compares.
  const auto before = readWholeFile(dir_ / "c.cnt");
  const auto rm = runCli({"container", "rm", path("c.cnt"), "System/sub", "-r", "-o", path("out.cnt"), "-q"});
  EXPECT_EQ(rm.status, 0) << rm.err;
  EXPECT_EQ(rm.err, "");
  fs::remove_all(dir_ / "System/sub");
  pack("expected.cnt");
  EXPECT_EQ(readWholeFile(dir_ / "out.cnt"), readWholeFile(dir_ / "expected.cnt"));
  EXPECT_EQ(readWholeFile(dir_ / "c.cnt"), before);
}

TEST_F(ContainerChangeCli, AContainerLaidOutOtherwiseKeepsItsBytesWhereTheyAre) {
  Bytes other = readWholeFile(dir_ / "c.cnt");
  other.push_back('!');  // its length no longer the one at 56: not the builder's layout
  writeWholeFile(dir_ / "c.cnt", other);
  const auto run = runCli({"container", "put", path("c.cnt"), "System/a.txt", path("new.bin"), "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto after = readWholeFile(dir_ / "c.cnt");
  // The old bytes, the entry of a.txt pointed behind them, then the new bytes at a multiple of 4.
  ASSERT_EQ(after.size(), (other.size() + 3) / 4 * 4 + (1001 + 3) / 4 * 4);
  std::size_t differing = 0;
  // The size check above is an ASSERT, so `after` is at least as long as `other` when the loop
  // reads it.
  for (std::size_t i = 0; i < other.size(); ++i) differing += after[i] != other[i];
  // Two fields of 4 bytes each. Fewer bytes may differ, since a size going from 5 to 1001 changes
  // just its two low bytes.
  EXPECT_LE(differing, 8u);  // a.txt's DataOffset and Size
  // The new content begins at the old length rounded up to a multiple of 4. Its 1001 bytes are
  // compared, the 3 filler bytes that bring it to 1004 are not.
  EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>((other.size() + 3) / 4 * 4),
                  after.begin() + static_cast<std::ptrdiff_t>((other.size() + 3) / 4 * 4 + 1001)),
            pattern(1001, 5));
}

TEST_F(ContainerChangeCli, ARefusalSaysWhyEndsWithStatus1AndWritesNothing) {
  writeWholeFile(dir_ / "not.cnt", Bytes{'h', 'e', 'l', 'l', 'o'});
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"container", "rm", path("c.cnt"), "System/nope"}, path("c.cnt") + ": System/nope: no such entry in the container"},
      {{"container", "rm", path("c.cnt"), "System/sub"},
       path("c.cnt") + ": System/sub: the folder holds 2 entries; -r removes it with all it holds"},
      {{"container", "put", path("c.cnt"), "System/sub", path("new.bin")},
       path("c.cnt") + ": System/sub: it is a folder; put puts a file"},
      {{"container", "put", path("c.cnt"), "System/a.txt/b", path("new.bin")},
       path("c.cnt") + ": System/a.txt/b: System/a.txt is a file, so no folder can be made below it"},
      {{"container", "put", path("c.cnt"), "System/" + std::string(45, 'n'), path("new.bin"), "-o", path("o.cnt")},
       path("c.cnt") + ": System/" + std::string(45, 'n') + ": Name too long for a container entry (45 bytes, at most 44)"},
      {{"container", "put", path("c.cnt"), "System/x", path("gone.bin")},
       "Cannot open file \"" + path("gone.bin") + "\". No such file or directory"},
      {{"container", "rm", path("not.cnt"), "System/a.txt"},
       path("not.cnt") + ": not a resource container: the header needs 8 bytes at offset 0, the file has 5 bytes"},
  };
  // Taken once, after not.cnt was written. It holds contents as well as names, so a container
  // changed in place, a leftover temporary file or an o.cnt would show after any case.
  const auto before = testing::everythingBelow(dir_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    const auto run = runCli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tolvane-cli: " + c.said + "\n");
    EXPECT_EQ(testing::everythingBelow(dir_), before);
  }
}

// Status 2 means that the command line itself was wrong, unlike the status 1 of a refusal: put
// lacks the file to read, rm the entry to remove.
TEST_F(ContainerChangeCli, AMissingArgumentIsAUsageError) {
  EXPECT_EQ(runCli({"container", "put", path("c.cnt"), "System/x"}).status, 2);
  EXPECT_EQ(runCli({"container", "rm", path("c.cnt")}).status, 2);
}

}  // namespace
}  // namespace tolvane
