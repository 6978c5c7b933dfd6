#include "base/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "base/Errors.h"
#include "base/FileFaults.h"
#include "base/FileMessages.h"
#include "base/FileReplacement.h"
#include "base/Interrupts.h"

namespace tolvane {

using files::cannotCreate;
using files::cannotCreateFolder;
using files::cannotListFolder;
using files::cannotOpen;
using files::cannotOpenFolder;
using files::cannotRead;
using files::cannotWrite;
using files::identityOf;
using files::kindName;
using files::notRegularInput;
using files::quoted;
using files::refusal;

namespace {

// A listed name that no longer leads to what the listing found there.
FileFailure changedSinceListed(const std::filesystem::path& path, const std::string& how) {
  return FileFailure(path, "Cannot read " + quoted(path) + ": it changed after its folder was listed; " + how + ".");
}

// How `info` differs in kind from `listed` (a link, another kind); empty while it is of the
// listed kind.
std::string kindChange(const struct stat& info, const FolderEntry& listed) {
  if (S_ISLNK(info.st_mode)) return "it is now a symbolic link, which is not followed";
  const bool stillThatKind = listed.kind == FolderEntry::Kind::Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  return stillThatKind ? "" : "it is now " + kindName(info.st_mode);
}

// How the thing at `name` differs from `listed`, when something else stands there now
// (nothing, a link, another kind); empty while it is still of the listed kind.
std::string changeOfKind(int folder, const FolderEntry& listed) {
  struct stat info{};
  if (::fstatat(folder, listed.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? "it is gone" : std::strerror(errno);
  return kindChange(info, listed);
}

std::string otherOfItsKind(const FolderEntry& listed) {
  return listed.kind == FolderEntry::Kind::Folder ? "another folder stands at its name now"
                                                  : "another file stands at its name now";
}

std::string lengthChange(const FolderEntry& listed, std::uint64_t size) {
  return "it was " + std::to_string(listed.size) + " bytes long then and is " + std::to_string(size) + " bytes now";
}

FolderEntry::Kind entryKind(mode_t mode) {
  if (S_ISDIR(mode)) return FolderEntry::Kind::Folder;
  if (S_ISREG(mode)) return FolderEntry::Kind::File;
  return FolderEntry::Kind::Other;
}

// A name that openat resolves inside its folder: "..", "." or a "/" would lead elsewhere.
void requireSingleName(const std::filesystem::path& where, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    throw RefusedTarget(where, "Cannot create " + quoted(where) +
                        ". A name within its folder is needed: not empty, \".\" or \"..\", "
                        "and without \"/\".");
}

// A copy asks the kernel for large pieces; one that passes through memory takes a buffer's worth.
constexpr std::uint64_t kKernelCopyPiece = std::uint64_t{64} << 20;
constexpr std::uint64_t kBufferedCopyPiece = std::uint64_t{1} << 20;
// The kernel's own copy between files of one file system that cannot share blocks goes
// through a pipe of 64 KiB. Where the bytes land at another place within a page than where
// they are read (every file in a container, aligned to 4 bytes), each of its pieces writes the
// pages at both of its ends in two halves; through a pipe of 1 MiB that happens 16 times
// less, and the copy of 20 files of 20 MB into one file took 0.11 s instead of 0.14 s.
constexpr std::uint64_t kPipeCopyPiece = std::uint64_t{1} << 20;

// What copy_file_range says when it cannot copy between the two files at all (another file
// system, a kernel without it), as opposed to a failure of the copy.
bool kernelCopyRefused(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether bytes read at `offset` and written at `fd`'s position land at another place within
// a page than they are read from.
bool landsElsewhereInAPage(int fd, std::uint64_t offset) {
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  return position >= 0 && (offset - static_cast<std::uint64_t>(position)) % page != 0;
}

FileFailure endedEarly(const InputFile& from, std::uint64_t offset) {
  return FileFailure(from.path(), "Cannot read " + quoted(from.path()) + ": it ends at byte " + std::to_string(offset) +
               ", before the bytes to copy; it changed while it was read.");
}

// Follows a symbolic link so that the file it names is replaced, not the link.
std::filesystem::path resolveTarget(const std::filesystem::path& target) {
  std::error_code error;
  if (std::filesystem::is_symlink(target, error)) {
    const auto resolved = std::filesystem::weakly_canonical(target, error);
    if (!error) return resolved;
  }
  return target;
}

// The folder that holds `path`, open for writing into it.
FileDescriptor openParent(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throw cannotCreate(path, errno);
  return fd;
}

// Large files are read into memory advised for huge pages, where the system gives them: a
// fault per 4 KiB page of a file of tens of megabytes costs more than reading it.
void adviseHugePages(std::uint8_t* memory, std::size_t size) {
  constexpr std::size_t kLarge = std::size_t{2} << 20;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(memory) + size;
  if (size >= kLarge && end > start)
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint; without it all works
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int FileDescriptor::close() noexcept {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
  struct stat info{};
  // Looked at before it is opened: opening a pipe would wait for a writer, and a device
  // may act on being opened.
  if (::stat(path.c_str(), &info) != 0) throw cannotOpen(path, errno);
  if (!S_ISREG(info.st_mode)) throw notRegularInput(path, info.st_mode);
  fd_ = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd_.get() < 0) throw cannotOpen(path, errno);
  // Something else may have been put at the name since it was looked at.
  if (::fstat(fd_.get(), &info) != 0) throw cannotOpen(path, errno);
  if (!S_ISREG(info.st_mode)) throw notRegularInput(path, info.st_mode);
  size_ = static_cast<std::uint64_t>(info.st_size);
  identity_ = identityOf(info);
}

std::size_t InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_.get(), out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw cannotRead(path_, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::uint64_t InputFile::currentSize() const {
  struct stat info{};
  if (::fstat(fd_.get(), &info) != 0) throw cannotRead(path_, errno);
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::uint64_t limit) {
  const InputFile file(path);
  if (file.size() > limit)
    throw FileFailure(path, "Cannot read file " + quoted(path) + ". It is " + std::to_string(file.size()) +
                " bytes long, more than the " + std::to_string(limit) +
                " bytes its format can address.");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(file.size()));
  adviseHugePages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<std::size_t>(file.size()));
  bytes.resize(file.readAt(0, bytes));  // shorter if the file shrank since it was opened
  return bytes;
}

FolderReader FolderReader::open(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throw cannotOpenFolder(path, errno);
  return FolderReader(std::move(fd), path);
}

std::vector<std::string> FolderReader::names() const {
  // The stream gets a descriptor of its own to close; it shares the position, so it starts
  // from the beginning.
  const int own = ::dup(fd_.get());
  if (own < 0) throw cannotListFolder(path_, errno);
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(own), ::closedir);
  if (!stream) {
    const int error = errno;
    ::close(own);
    throw cannotListFolder(path_, error);
  }
  ::rewinddir(stream.get());
  std::vector<std::string> names;
  for (errno = 0; const dirent* found = ::readdir(stream.get()); errno = 0) {
    std::string name = found->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  if (errno != 0) throw cannotListFolder(path_, errno);
  return names;
}

std::optional<FolderEntry> FolderReader::lookAt(std::string name) const {
  struct stat info{};
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    throw FileFailure(path_ / name, "Cannot read " + quoted(path_ / name) + ". " + std::strerror(error));
  }
  return FolderEntry{std::move(name), entryKind(info.st_mode), (info.st_mode & S_IWUSR) != 0, identityOf(info),
                     static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_nlink)};
}

std::vector<FolderEntry> FolderReader::list(const std::function<void(std::size_t names)>& beforeLooking) const {
  auto names = this->names();
  if (beforeLooking) beforeLooking(names.size());
  std::vector<std::optional<FolderEntry>> found(names.size());
  const auto lookAtRange = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) found[i] = lookAt(std::move(names[i]));
  };
  // One look (a stat call) a name is most of the time a listing takes: a large folder's
  // second half is looked at on another thread.
  constexpr std::size_t kNamesForTwoThreads = 256;
  if (names.size() < kNamesForTwoThreads) {
    lookAtRange(0, names.size());
  } else {
    const std::size_t half = names.size() / 2;
    std::exception_ptr failure;
    std::thread helper;
    {
      const InterruptsHeld held;  // inherited by the helper, so the interrupt comes to this thread
      helper = std::thread([&] {
        try {
          lookAtRange(half, names.size());
        } catch (...) {
          failure = std::current_exception();
        }
      });
    }
    try {
      lookAtRange(0, half);
    } catch (...) {
      helper.join();
      throw;
    }
    helper.join();
    if (failure) std::rethrow_exception(failure);
  }
  std::vector<FolderEntry> entries;
  entries.reserve(found.size());
  for (auto& entry : found)
    if (entry) entries.push_back(std::move(*entry));
  return entries;
}

FolderReader FolderReader::subfolder(const FolderEntry& listed) const {
  const auto where = path_ / listed.name;
  FileDescriptor sub(::openat(fd_.get(), listed.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (sub.get() < 0) {
    const int error = errno;
    const auto change = changeOfKind(fd_.get(), listed);
    if (!change.empty()) throw changedSinceListed(where, change);
    throw cannotOpenFolder(where, error);
  }
  struct stat info{};
  if (::fstat(sub.get(), &info) != 0) throw cannotOpenFolder(where, errno);
  if (identityOf(info) != listed.identity) throw changedSinceListed(where, otherOfItsKind(listed));
  return FolderReader(std::move(sub), where);
}

InputFile FolderReader::file(const FolderEntry& listed) const {
  const auto where = [&] { return path_ / listed.name; };  // built only for a message
  // Looked at first, so that a device or a pipe put there since is never opened.
  if (const auto change = changeOfKind(fd_.get(), listed); !change.empty()) throw changedSinceListed(where(), change);
  FileDescriptor fd(::openat(fd_.get(), listed.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    const auto change = changeOfKind(fd_.get(), listed);
    if (!change.empty()) throw changedSinceListed(where(), change);
    throw cannotOpen(where(), error);
  }
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    throw cannotOpen(where(), error);
  }
  if (identityOf(info) != listed.identity || !S_ISREG(info.st_mode))
    throw changedSinceListed(where(), otherOfItsKind(listed));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size != listed.size) throw changedSinceListed(where(), lengthChange(listed, size));
  return InputFile(where(), std::move(fd), size, identityOf(info));
}

void FolderReader::requireAsListed(const FolderEntry& listed) const {
  const auto where = [&] { return path_ / listed.name; };  // built only for a message
  struct stat info{};
  if (::fstatat(fd_.get(), listed.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    throw changedSinceListed(where(), error == ENOENT ? "it is gone" : std::strerror(error));
  }
  if (const auto change = kindChange(info, listed); !change.empty()) throw changedSinceListed(where(), change);
  if (identityOf(info) != listed.identity) throw changedSinceListed(where(), otherOfItsKind(listed));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (listed.kind == FolderEntry::Kind::File && size != listed.size)
    throw changedSinceListed(where(), lengthChange(listed, size));
}

void FileSink::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = failedByFaults(FileStep::Write) ? -1 : ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw cannotWrite(path_, errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
}

void FileSink::reserve(std::uint64_t size) {
  // The file's length stays what is written (KEEP_SIZE): a write that fails leaves no zeros.
  if (size > 0) ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

void FileSink::write(std::span<const std::span<const std::uint8_t>> pieces) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (const auto piece : pieces)
    if (!piece.empty()) vectors.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  std::span<iovec> left(vectors);
  while (!left.empty()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size(), IOV_MAX));
    const ssize_t put = failedByFaults(FileStep::Write) ? -1 : ::writev(fd_, left.data(), count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw cannotWrite(path_, errno);
    }
    // Past the pieces written whole, into the one written in part.
    auto done = static_cast<std::size_t>(put);
    while (!left.empty() && done >= left.front().iov_len) {
      done -= left.front().iov_len;
      left = left.subspan(1);
    }
    if (done > 0) {
      left.front().iov_base = static_cast<std::uint8_t*>(left.front().iov_base) + done;
      left.front().iov_len -= done;
    }
  }
}

void FileSink::copy(const InputFile& from, std::uint64_t offset, std::uint64_t count) {
  // Copies that land where they are read within a page are left to copy_file_range, which
  // shares the blocks instead on file systems that can.
  const bool throughPipe = count >= kPipeCopyPiece && landsElsewhereInAPage(fd_, offset);
  while (count > 0) {
    std::uint64_t done = throughPipe ? copyThroughPipe(from, offset, count) : 0;
    if (done == 0) done = copyByKernel(from, offset, count);
    if (done == 0) return copyByReading(from, offset, count);
    offset += done;
    count -= done;
  }
}

std::uint64_t FileSink::copyByKernel(const InputFile& from, std::uint64_t offset, std::uint64_t count) {
  for (;;) {
    auto at = static_cast<loff_t>(offset);
    const ssize_t put = failedByFaults(FileStep::Write)
                            ? -1
                            : ::copy_file_range(from.fd_.get(), &at, fd_, nullptr,
                                                static_cast<std::size_t>(std::min(count, kKernelCopyPiece)), 0);
    if (put > 0) return static_cast<std::uint64_t>(put);
    if (put == 0) throw endedEarly(from, offset);
    if (errno == EINTR) continue;
    if (kernelCopyRefused(errno)) return 0;
    throw cannotWrite(path_, errno);
  }
}

bool FileSink::pipeReady() {
  if (pipeRefused_) return false;
  if (pipeIn_.get() >= 0) return true;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    pipeRefused_ = true;
    return false;
  }
  FileDescriptor out(ends[0]), in(ends[1]);
  // Refused once the user's pipes hold their allowance of memory.
  if (::fcntl(in.get(), F_SETPIPE_SZ, static_cast<int>(kPipeCopyPiece)) < static_cast<int>(kPipeCopyPiece)) {
    pipeRefused_ = true;
    return false;
  }
  pipeOut_ = std::move(out);
  pipeIn_ = std::move(in);
  return true;
}

std::uint64_t FileSink::copyThroughPipe(const InputFile& from, std::uint64_t offset, std::uint64_t count) {
  if (!pipeReady()) return 0;
  auto at = static_cast<loff_t>(offset);
  ssize_t got = 0;
  do {
    got = ::splice(from.fd_.get(), &at, pipeIn_.get(), nullptr, static_cast<std::size_t>(std::min(count, kPipeCopyPiece)), 0);
  } while (got < 0 && errno == EINTR);
  if (got == 0) throw endedEarly(from, offset);
  if (got < 0) {
    if (!kernelCopyRefused(errno)) throw cannotRead(from.path(), errno);
    pipeRefused_ = true;
    return 0;
  }
  for (auto left = static_cast<std::size_t>(got); left > 0;) {
    const ssize_t put = failedByFaults(FileStep::Write) ? -1 : ::splice(pipeOut_.get(), nullptr, fd_, nullptr, left, 0);
    if (put >= 0) {
      left -= static_cast<std::size_t>(put);
      continue;
    }
    if (errno == EINTR) continue;
    if (!kernelCopyRefused(errno) || left != static_cast<std::size_t>(got)) throw cannotWrite(path_, errno);
    // Nothing written: the bytes in the pipe go with it, and the copy is made another way.
    pipeOut_ = FileDescriptor();
    pipeIn_ = FileDescriptor();
    pipeRefused_ = true;
    return 0;
  }
  return static_cast<std::uint64_t>(got);
}

void FileSink::copyByReading(const InputFile& from, std::uint64_t offset, std::uint64_t count) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, kBufferedCopyPiece)));
  while (count > 0) {
    const auto piece = std::span(buffer).first(static_cast<std::size_t>(std::min(count, kBufferedCopyPiece)));
    const std::size_t got = from.readAt(offset, piece);
    if (got < piece.size()) throw endedEarly(from, offset + got);
    write(piece);
    offset += piece.size();
    count -= piece.size();
  }
}

void replaceFile(const std::filesystem::path& requested, const FileProducer& produce) {
  const auto target = resolveTarget(requested);
  const FileDescriptor folder = openParent(target);
  const std::string name = target.filename().string();
  requireSingleName(target, name);
  files::replaceAt({folder.get(), name, target}, files::Flush::OverAnOldFile, std::nullopt, produce);
}

void replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  replaceFile(target, [bytes](FileSink& sink) { sink.write(bytes); });
}

FolderHandle FolderHandle::open(const std::filesystem::path& path, bool create) {
  if (create) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw cannotCreateFolder(path, error.message());
  }
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throw cannotCreateFolder(path, std::strerror(errno));
  return FolderHandle(std::move(fd), path);
}

FolderHandle FolderHandle::subfolder(const std::string& name) const {
  const auto where = path_ / name;
  requireSingleName(where, name);
  if (::mkdirat(fd_.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
    throw cannotCreateFolder(where, std::strerror(errno));
  FileDescriptor sub(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (sub.get() < 0) {
    const int error = errno;
    struct stat info{};
    if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
      throw RefusedTarget(where, "Cannot create folder " + quoted(where) + ". " + refusal(info.st_mode, "a folder"));
    throw cannotCreateFolder(where, std::strerror(error));
  }
  return FolderHandle(std::move(sub), where);
}

void FolderHandle::writeFile(const std::string& name, const FileProducer& produce,
                             const std::optional<FileIdentity>& spare) const {
  const auto where = path_ / name;
  requireSingleName(where, name);
  files::replaceAt({fd_.get(), name, where}, files::Flush::Never, spare, produce);
}

void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    const std::optional<FileIdentity>& spare) {
  FolderHandle(openParent(path), path.parent_path())
      .writeFile(path.filename().string(), [bytes](FileSink& sink) { sink.write(bytes); }, spare);
}

}  // namespace tolvane
