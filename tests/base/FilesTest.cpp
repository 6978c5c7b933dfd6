#include "base/Errors.h"
#include "base/FileFaults.h"
#include "base/Files.h"

#include <gtest/gtest.h>

#include "FaultWalk.h"
#include "FileText.h"
#include "FileWriters.h"
#include "FolderNames.h"
#include "TestFolder.h"
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

using testing::bytesOf;
using testing::namesIn;

// Ends the test program should a call block on a pipe, instead of hanging the suite.
class BlockingGuard {
public:
  BlockingGuard() { ::alarm(20); }
  ~BlockingGuard() { ::alarm(0); }
};

// Things that are not regular files, made at a path; false, with errno saying why, when
// one cannot be made.
bool makeFifo(const fs::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }
bool makeDevice(const fs::path& path) {  // the null device's numbers
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}
bool makeFolder(const fs::path& path) { return ::mkdir(path.c_str(), 0755) == 0; }
// A socket's address holds about 100 bytes: the folder is named through a descriptor of
// it, so that a socket can be made in a folder of any path.
bool makeSocket(const fs::path& path) {
  const FileDescriptor folder(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int length = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s",
                                   folder.get(), path.filename().c_str());
  if (length < 0 || std::size_t(length) >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return socket.get() >= 0 && ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

struct Special {
  const char* kind;  // as messages name it
  std::function<bool(const fs::path&)> make;
  fs::file_type type;
};

const std::vector<Special>& specials() {
  static const std::vector<Special> all = {
      {"a named pipe", makeFifo, fs::file_type::fifo},
      {"a character device", makeDevice, fs::file_type::character},
      {"a folder", makeFolder, fs::file_type::directory},
      {"a socket", makeSocket, fs::file_type::socket},
  };
  return all;
}

// Makes `special` at `path`. Only a device may be missing, where the test may not make one
// (that needs privileges): false then. Whatever else cannot be made fails the test.
bool made(const Special& special, const fs::path& path) {
  if (special.make(path)) return true;
  const int error = errno;
  if (special.type == fs::file_type::character && error == EPERM) return false;
  ADD_FAILURE() << "cannot make " << special.kind << " at " << path << ": " << std::strerror(error);
  return false;
}

class FilesTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }
  // Names in the folder other than `keep`: what a failed replace must not leave behind.
  std::vector<std::string> strayFiles(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesTheNewContentAndKeepsPermissions) {
  const auto target = dir_ / "table.rsr";
  writeWholeFile(target, bytesOf("old content"));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  replaceFile(target, bytesOf("new"));
  EXPECT_EQ(readWholeFile(target), bytesOf("new"));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(strayFiles("table.rsr").empty());

  const auto created = dir_ / "new.bin";
  replaceFile(created, [](FileSink& sink) {
    sink.write(bytesOf("ab"));
    sink.write(bytesOf("cd"));
  });
  EXPECT_EQ(readWholeFile(created), bytesOf("abcd"));
}

TEST_F(FilesTest, UnwritableFolderOrMissingFileFailsWithTheFileName) {
  EXPECT_THROW(replaceFile(dir_ / "no" / "such" / "dir.bin", bytesOf("x")), Error);
  EXPECT_THROW(replaceFile(dir_, bytesOf("x")), Error) << "a folder is not a file";
  try {
    readWholeFile(dir_ / "missing.rsr");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.rsr"), std::string::npos);
  }
}

TEST_F(FilesTest, ReadingTakesRegularFilesOnlyAndNeverBlocks) {
  const BlockingGuard guard;
  for (const auto& special : specials()) {
    SCOPED_TRACE(special.kind);
    const auto path = dir_ / "input";
    if (!made(special, path)) continue;
    try {
      readWholeFile(path);
      ADD_FAILURE() << "read " << special.kind;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), "Cannot open file \"" + path.string() + "\". It is " + special.kind +
                              ", not a regular file.");
    }
    fs::remove(path);
  }
  // Endless input: refused before a byte is read.
  try {
    readWholeFile("/dev/zero");
    ADD_FAILURE() << "read /dev/zero";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot open file \"/dev/zero\". It is a character device, not a regular file.");
  }
  // A link to a regular file reads that file.
  writeWholeFile(dir_ / "real", bytesOf("content"));
  fs::create_symlink("real", dir_ / "link");
  EXPECT_EQ(readWholeFile(dir_ / "link"), bytesOf("content"));
}

TEST_F(FilesTest, AFileLargerThanItsFormatCanAddressIsRefusedBeforeReading) {
  const auto huge = dir_ / "huge.rbm";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);  // 4 GiB of holes: nothing on disk
    ::close(fd);
  }
  try {
    readWholeFile(huge);
    FAIL() << "read a file of 4 GiB";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), "Cannot read file \"" + huge.string() +
                            "\". It is 4294967296 bytes long, more than the 4294967295 bytes its "
                            "format can address.");
  }
  writeWholeFile(dir_ / "ten", bytesOf("0123456789"));
  EXPECT_THROW(readWholeFile(dir_ / "ten", 9), Error);
  EXPECT_EQ(readWholeFile(dir_ / "ten", 10).size(), 10u);
}

TEST_F(FilesTest, ASaveReplacesOnlyARegularFileOrALinkToOne) {
  const BlockingGuard guard;
  for (const bool throughLink : {false, true}) {
    for (const auto& special : specials()) {
      SCOPED_TRACE(std::string(special.kind) + (throughLink ? " behind a link" : ""));
      const auto thing = dir_ / "thing";
      if (!made(special, thing)) continue;
      const auto target = throughLink ? dir_ / "link" : thing;
      if (throughLink) fs::create_symlink("thing", target);
      try {
        replaceFile(target, bytesOf("new"));
        ADD_FAILURE() << "replaced " << special.kind;
      } catch (const RefusedTarget& e) {
        EXPECT_EQ(e.what(), "Cannot create file \"" + thing.string() + "\". It is " + special.kind +
                                ", not a regular file.");
      }
      EXPECT_EQ(fs::symlink_status(thing).type(), special.type);
      EXPECT_EQ(strayFiles(throughLink ? "link" : "thing"), (throughLink ? std::vector<std::string>{"thing"}
                                                                        : std::vector<std::string>{}));
      fs::remove(target);
      fs::remove(thing);
    }
  }
}

TEST_F(FilesTest, EveryValidTargetNameCanBeSaved) {
  for (const std::size_t length : {248u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const auto target = dir_ / std::string(length, 'n');
    replaceFile(target, bytesOf("first"));
    replaceFile(target, bytesOf("second"));
    EXPECT_EQ(readWholeFile(target), bytesOf("second"));
    EXPECT_TRUE(strayFiles(target.filename().string()).empty());
    fs::remove(target);
  }
}

TEST_F(FilesTest, APlainWriteNeverFollowsALinkAndReplacesOnlyRegularFiles) {
  const BlockingGuard guard;
  fs::create_directories(dir_ / "outside");
  writeWholeFile(dir_ / "outside/victim.txt", bytesOf("precious"));
  fs::create_directories(dir_ / "out");
  fs::create_symlink("../outside/victim.txt", dir_ / "out/picture.bmp");
  try {
    writeWholeFile(dir_ / "out/picture.bmp", bytesOf("BM"));
    FAIL() << "wrote through a link";
  } catch (const RefusedTarget& e) {
    EXPECT_EQ(e.what(), "Cannot create file \"" + (dir_ / "out/picture.bmp").string() +
                            "\". It is a symbolic link, which is not followed.");
  }
  EXPECT_EQ(readWholeFile(dir_ / "outside/victim.txt"), bytesOf("precious"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "out/picture.bmp"));

  for (const auto& special : specials()) {
    SCOPED_TRACE(special.kind);
    const auto target = dir_ / "out/sound.mmf";
    if (!made(special, target)) continue;
    EXPECT_THROW(writeWholeFile(target, bytesOf("MMMD")), RefusedTarget);
    EXPECT_EQ(fs::symlink_status(target).type(), special.type);
    fs::remove(target);
  }

  // A regular file is rewritten whole; the folder part of the path may be a link.
  fs::create_directory_symlink("out", dir_ / "chosen");
  writeWholeFile(dir_ / "chosen/new.bmp", bytesOf("a longer first content"));
  writeWholeFile(dir_ / "chosen/new.bmp", bytesOf("short"));
  EXPECT_EQ(readWholeFile(dir_ / "out/new.bmp"), bytesOf("short"));
  EXPECT_THROW(writeWholeFile(dir_ / "missing/new.bmp", bytesOf("x")), CannotCreateFile);
}

TEST_F(FilesTest, AFolderHandleStaysInsideItsFolder) {
  const auto base = FolderHandle::open(dir_ / "base", true);
  for (const std::string name : {"", ".", "..", "../escape", "a/b"}) {
    SCOPED_TRACE("\"" + name + "\"");
    EXPECT_THROW(base.subfolder(name), RefusedTarget);
    EXPECT_THROW(base.writeFile(name, [](FileSink& sink) { sink.write(bytesOf("x")); }), RefusedTarget);
  }
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink("../elsewhere", dir_ / "base/sub");
  EXPECT_THROW(base.subfolder("sub"), RefusedTarget);
  base.subfolder("real").writeFile("f", [](FileSink& sink) { sink.write(bytesOf("in")); });
  EXPECT_EQ(readWholeFile(dir_ / "base/real/f"), bytesOf("in"));
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
  EXPECT_EQ(strayFiles("base"), std::vector<std::string>{"elsewhere"});
}


// ---- every writer, whole or absent -------------------------------------------------

// Each case below runs over the three writers (a save's replacement, a write relative to its
// folder, a write of bytes held whole), with unnamed temporary files and with named ones.
class FileWriters : public ::testing::TestWithParam<testing::WriterRoute> {
protected:
  TestFolder folder_;
  fs::path dir_ = folder_.path();
  fs::path target_ = dir_ / "a1.BMP";
  const testing::Bytes old_ = bytesOf("the old picture");
  const std::vector<testing::Bytes> pieces_ = {bytesOf("head"), testing::Bytes(300000, 7), bytesOf("tail")};

  const testing::FileWriter& writer() const { return GetParam().writer; }
  testing::Bytes whole() const { return testing::joined(pieces_); }
  // Writes the pieces to the target, through `faults` (steps counted, one failed perhaps).
  void write(testing::StepFaults& faults, const std::optional<FileIdentity>& spare = std::nullopt) {
    const ScopedFileFaults installed(faults);
    writer().write(target_, pieces_, spare);
  }
  void write(const std::optional<FileIdentity>& spare = std::nullopt) {
    testing::StepFaults faults(GetParam().temporaries);
    write(faults, spare);
  }
  void plantOld(bool exists) {
    fs::remove(target_);
    if (exists) writeWholeFile(target_, old_);
  }
  std::set<std::string> names() const { return namesIn(dir_); }
  mode_t modeOf(const fs::path& path) const {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // Expects the refusal `why` for the target, with nothing written.
  template <class Write>
  void expectRefused(Write&& write, const std::string& why) {
    try {
      write();
      ADD_FAILURE() << "written";
    } catch (const RefusedTarget& e) {
      EXPECT_EQ(e.what(), "Cannot create file \"" + target_.string() + "\". " + why);
    }
  }
};

// A new file takes the mode the umask gives, an old file's place keeps its mode; only a save
// over an old file is flushed; only the complete file takes the name.
TEST_P(FileWriters, WriteTheWholeFileByTheStepsOfTheirWay) {
  const bool named = GetParam().temporaries == testing::Temporaries::Named;
  const mode_t mask = ::umask(0);  // this test's only thread asks
  ::umask(mask);
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "over an old file" : "a new file");
    plantOld(exists);
    if (exists) fs::permissions(target_, static_cast<fs::perms>(0640));
    testing::StepFaults counted(GetParam().temporaries);
    write(counted);
    EXPECT_EQ(readWholeFile(target_), whole());
    EXPECT_EQ(names(), std::set<std::string>{"a1.BMP"});
    EXPECT_EQ(modeOf(target_), exists ? 0640 : 0666 & ~mask);

    std::vector<std::string> steps, expected = {"create 1"};
    for (const auto& point : testing::everyPoint(counted)) steps.push_back(point.name());
    for (int n = 1; n <= counted.count(FileStep::Write); ++n) expected.push_back("write " + std::to_string(n));
    if (exists || named) expected.push_back("mode 1");
    if (exists && writer().flushes) expected.push_back("flush 1");
    if (!named) expected.push_back("link 1");
    if (!named && exists) expected.push_back("link 2");  // the name is taken: a short one, renamed
    expected.push_back("close 1");
    if (exists || named) expected.push_back("rename 1");
    EXPECT_EQ(steps, expected);
  }
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", unsigned(mode));
  return text;
}

// The file layer reads the umask once, as the program starts, so that no thread ever runs
// while it is set to 0 for the asking: each umask is tried in a program of its own, started
// under it (gtest's "threadsafe" death tests run this program afresh). A named temporary file
// is made private, then given the mode the umask leaves of 0666, as an unnamed one is made.
TEST_P(FileWriters, ANewFileTakesTheModeOfTheUmaskTheProgramStartedUnder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const mode_t mask : {mode_t{027}, mode_t{077}, mode_t{0}, mode_t{002}}) {
    SCOPED_TRACE("umask " + octal(mask));
    const mode_t before = ::umask(mask);
    EXPECT_EXIT(
        {
          write();
          const mode_t mode = modeOf(target_);
          fs::remove_all(dir_);  // the program ends here, before its folder would be removed
          std::fprintf(stderr, "new file mode %o;", unsigned(mode));
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "new file mode " + octal(0666 & ~mask) + ";");
    ::umask(before);
  }
}

// Each step failed in turn, as a full disk, a lost device or a refusing folder would: the old
// file stays byte for byte, or no new file appears, no temporary file is left, and the error
// names the file and the system's reason. So too when the producer of the bytes fails.
TEST_P(FileWriters, AFailureAtAnyStepKeepsTheOldFileOrMakesNone) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "over an old file" : "a new file");
    const auto expectUntouched = [&] {
      if (exists) {
        EXPECT_EQ(readWholeFile(target_), old_);
      }
      EXPECT_EQ(names(), exists ? std::set<std::string>{"a1.BMP"} : std::set<std::string>{});
    };
    plantOld(exists);
    testing::StepFaults counted(GetParam().temporaries);
    write(counted);
    for (const auto& point : testing::everyPoint(counted)) {
      SCOPED_TRACE(point.name());
      plantOld(exists);
      testing::StepFaults faults(point, GetParam().temporaries);
      const bool creating = testing::failsToCreate(point.step);
      try {
        write(faults);
        ADD_FAILURE() << "the write succeeded";
      } catch (const CannotCreateFile& e) {
        EXPECT_TRUE(creating) << e.what();
        EXPECT_EQ(e.what(), "Cannot create file \"" + target_.string() + "\". " +
                                std::strerror(testing::realisticError(point.step)));
      } catch (const Error& e) {
        EXPECT_FALSE(creating) << e.what();
        EXPECT_EQ(e.what(), "Cannot write file \"" + target_.string() + "\". " +
                                std::strerror(testing::realisticError(point.step)));
      }
      EXPECT_TRUE(faults.fired());
      expectUntouched();
    }
    if (!writer().produce) continue;
    plantOld(exists);
    testing::StepFaults faults(GetParam().temporaries);
    const ScopedFileFaults installed(faults);
    EXPECT_THROW(writer().produce(target_,
                                  [](FileSink& sink) {
                                    sink.write(bytesOf("half of the new con"));
                                    throw Error("disk gone");
                                  }),
                 Error);
    expectUntouched();
  }
}

// Also for root, who may write any file: a file its owner may not write is refused.
TEST_P(FileWriters, RefuseAFileWithoutWritePermissionForItsOwner) {
  for (const mode_t mode : {mode_t{0444}, mode_t{0464}, mode_t{0555}}) {
    SCOPED_TRACE(mode);
    plantOld(true);
    ASSERT_EQ(::chmod(target_.c_str(), mode), 0);
    expectRefused([&] { write(); }, "It has no write permission for its owner.");
    EXPECT_EQ(readWholeFile(target_), old_);
    EXPECT_EQ(modeOf(target_), mode);
    EXPECT_EQ(names(), std::set<std::string>{"a1.BMP"});
  }
}

// A save follows a link to the file it names; the other writers refuse it. Neither writes
// through it into the file it leads to.
TEST_P(FileWriters, NeverWriteThroughALinkAtTheName) {
  fs::create_directories(dir_ / "outside");
  const auto victim = dir_ / "outside/victim.txt";
  writeWholeFile(victim, old_);
  fs::create_symlink("outside/victim.txt", target_);
  if (writer().followsLinks) {
    write();
    EXPECT_EQ(readWholeFile(victim), whole());
  } else {
    expectRefused([&] { write(); }, "It is a symbolic link, which is not followed.");
    EXPECT_EQ(readWholeFile(victim), old_);
  }
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(names(), (std::set<std::string>{"a1.BMP", "outside"}));
  EXPECT_EQ(namesIn(dir_ / "outside"), std::set<std::string>{"victim.txt"});
}

// a1.BMP is a hard link to the archive being read: the exports refuse it; and whatever
// writes there replaces the name, never the archive's bytes.
TEST_P(FileWriters, NeverWriteIntoTheFileBeingRead) {
  const auto archive = dir_ / "a.rbm";
  writeWholeFile(archive, old_);
  fs::create_hard_link(archive, target_);
  if (writer().spares) {
    expectRefused([&] { write(fileIdentity(archive)); }, "It is the file being read.");
    EXPECT_EQ(readWholeFile(target_), old_);
  }
  write();
  EXPECT_EQ(readWholeFile(archive), old_);
  EXPECT_EQ(readWholeFile(target_), whole());
  EXPECT_EQ(names(), (std::set<std::string>{"a.rbm", "a1.BMP"}));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FileWriters, ::testing::ValuesIn(testing::everyWriterRoute()),
                         [](const auto& info) { return testing::routeName(info.param); });

}  // namespace
}  // namespace tolvane
