#include "base/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <optional>
#include <string>

#include "base/FileFaults.h"
#include "base/FileMessages.h"
#include "base/Interrupts.h"

namespace tolvane::files {
namespace {

// What the replacement needs to know of the file it replaces.
struct OldFile {
  bool exists;
  mode_t mode;  // its permission bits
};

OldFile inspect(const Place& place, const std::optional<FileIdentity>& spare) {
  struct stat info{};
  if (::fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {false, 0};
    throw cannotCreate(place.shown, errno);
  }
  if (!S_ISREG(info.st_mode)) throw refusedFile(place.shown, refusal(info.st_mode, "a regular file"));
  if (spare && identityOf(info) == *spare) throw refusedFile(place.shown, "It is the file being read.");
  // The same rule for every writer, also for root, who may write any file.
  if ((info.st_mode & S_IWUSR) == 0)
    throw refusedFile(place.shown, "It has no write permission for its owner.");
  if (::faccessat(place.folder, place.name.c_str(), W_OK, 0) != 0) throw cannotCreate(place.shown, errno);
  return {true, static_cast<mode_t>(info.st_mode & 07777)};
}

// Closes the file and reports what close says, or the fault injected there (0 or -1).
int closeReporting(FileDescriptor& file) {
  const int result = file.close();
  return failedByFaults(FileStep::Close) ? -1 : result;
}

// The umask as the kernel reports it ("Umask:\t0022"), where it does (Linux 4.7 and later).
std::optional<mode_t> umaskFromStatus() {
  const FileDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  if (status.get() < 0) return std::nullopt;
  std::string text;
  char chunk[1024];
  for (ssize_t got; (got = ::read(status.get(), chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
  const auto line = text.find("\nUmask:");
  if (line == std::string::npos) return std::nullopt;
  const auto digits = text.find_first_not_of(" \t", line + 7);
  if (digits == std::string::npos) return std::nullopt;
  unsigned mask = 0;
  const auto [end, error] = std::from_chars(text.data() + digits, text.data() + text.size(), mask, 8);
  if (error != std::errc() || mask > 0777) return std::nullopt;
  return static_cast<mode_t>(mask);
}

// umask() tells the mask only by setting one: done here once, at start-up, before any thread
// can create a file under the mask of 0 it sets for a moment.
mode_t umaskAtStart() {
  if (const auto mask = umaskFromStatus()) return *mask;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

const mode_t kUmask = umaskAtStart();

// The mode of a new file, which the process's umask gives; the program never changes it.
mode_t newFileMode() { return 0666 & ~kUmask; }

// What a file system without unnamed temporary files says when asked for one.
bool unnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file open as `fd` the name `name` in `folder`.
int linkUnnamed(int fd, int folder, const char* name) {
  if (failedByFaults(FileStep::Link)) return -1;
  if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Before Linux 6.10 only a process with CAP_DAC_READ_SEARCH may link a descriptor by
  // itself; any process may link the file through its entry in /proc.
  return ::linkat(AT_FDCWD, procPath(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

// Short names are random: a few tries find a free one.
constexpr int kNameTries = 100;

// The file being written until it takes its place.
class PendingFile {
public:
  explicit PendingFile(const Place& place) : place_(place) {
    if (!failedByFaults(FileStep::Unnamed))
      fd_ = FileDescriptor(failedByFaults(FileStep::Create)
                               ? -1
                               : ::openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd_.get() >= 0) return;
    if (!unnamedRefused(errno)) throw cannotCreate(place_.shown, errno);
    createNamed();
  }

  int descriptor() const { return fd_.get(); }

  // Gives the written file its place. What stands there is looked at (`inspectOld`) only
  // when the name is taken, or before a named file is renamed: a new file in a fresh folder,
  // the common case of extraction, costs no look-up of a name that is not there.
  void putInPlace(Flush flush, const std::function<OldFile()>& inspectOld) {
    if (!named_) {
      if (linkUnnamed(fd_.get(), place_.folder, place_.name.c_str()) == 0) return closeNew();
      if (errno != EEXIST) throw cannotCreate(place_.shown, errno);
    }
    const OldFile old = inspectOld();
    if (!old.exists && !named_) throw cannotCreate(place_.shown, EEXIST);  // gone since the link failed
    // An unnamed new file took the mode of any new file (the umask, a default ACL) as it
    // was made; a named one was made private.
    if (failedByFaults(FileStep::Mode) || ::fchmod(fd_.get(), old.exists ? old.mode : newFileMode()) != 0)
      throw cannotCreate(place_.shown, errno);
    // A handset file or a container reaches the disk before it can replace the old one, so
    // that a crash leaves the old file or the new one, never a torn one; a new file has
    // nothing to protect. Exported pictures, sounds and extracted files are copies that
    // can be made again and are not flushed (tar does not flush what it extracts either),
    // which keeps the extraction of thousands of small files fast.
    if (old.exists && flush == Flush::OverAnOldFile && (failedByFaults(FileStep::Flush) || ::fsync(fd_.get()) != 0))
      throw cannotWrite(place_.shown, errno);
    if (named_) return renameNamed();
    replaceByUnnamed();
  }

private:
  void createNamed() {
    const InterruptsHeld held;  // until the handler knows the file
    for (int tries = 0; tries < kNameTries; ++tries) {
      auto name = temporaryName();
      fd_ = FileDescriptor(failedByFaults(FileStep::Create)
                               ? -1
                               : ::openat(place_.folder, name.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd_.get() >= 0) {
        named_.emplace(place_.folder, std::move(name));
        return;
      }
      if (errno != EEXIST) break;
    }
    throw cannotCreate(place_.shown, errno);
  }

  void closeNew() {
    if (closeReporting(fd_) != 0) {
      const int error = errno;
      ::unlinkat(place_.folder, place_.name.c_str(), 0);
      throw cannotWrite(place_.shown, error);
    }
  }

  void renameNamed() {
    if (closeReporting(fd_) != 0) throw cannotWrite(place_.shown, errno);
    const InterruptsHeld held;  // the handler must not remove the name the rename gives
    if (failedByFaults(FileStep::Rename) ||
        ::renameat(place_.folder, named_->name().c_str(), place_.folder, place_.name.c_str()) != 0)
      throw cannotCreate(place_.shown, errno);
    named_->consumed();
  }

  // An old file is replaced by a rename, which needs the new file under a name of its own
  // first: interrupts wait until the rename has taken that name, so none is left.
  void replaceByUnnamed() {
    const InterruptsHeld held;
    const std::string temporary = linkUnderShortName();
    const auto removeTemporary = [&] {
      const int error = errno;
      ::unlinkat(place_.folder, temporary.c_str(), 0);
      return error;
    };
    if (closeReporting(fd_) != 0) throw cannotWrite(place_.shown, removeTemporary());
    if (failedByFaults(FileStep::Rename) ||
        ::renameat(place_.folder, temporary.c_str(), place_.folder, place_.name.c_str()) != 0)
      throw cannotCreate(place_.shown, removeTemporary());
  }

  std::string linkUnderShortName() {
    for (int tries = 0; tries < kNameTries; ++tries) {
      auto name = temporaryName();
      if (linkUnnamed(fd_.get(), place_.folder, name.c_str()) == 0) return name;
      if (errno != EEXIST) break;
    }
    throw cannotCreate(place_.shown, errno);
  }

  const Place& place_;
  FileDescriptor fd_;
  std::optional<NamedTemporary> named_;
};

}  // namespace

FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void replaceAt(const Place& place, Flush flush, const std::optional<FileIdentity>& spare,
               const FileProducer& produce) {
  PendingFile file(place);
  FileSink sink(file.descriptor(), place.shown);
  produce(sink);
  file.putInPlace(flush, [&] { return inspect(place, spare); });
}

}  // namespace tolvane::files
