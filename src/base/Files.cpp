#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/Errors.h"

namespace tolvane {
namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

Error cannotOpen(const std::filesystem::path& path, int error) {
  return Error("Cannot open file " + quoted(path) + ". " + std::strerror(error));
}

CannotCreateFile cannotCreate(const std::filesystem::path& path, int error) {
  return CannotCreateFile("Cannot create file " + quoted(path) + ". " + std::strerror(error));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the failure of a close that may flush.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

private:
  int fd_;
};

// Removes the temporary file unless the rename has consumed it.
class TemporaryFile {
public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const { return path_; }
  void consumed() { path_.clear(); }

private:
  std::filesystem::path path_;
};

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// What the replacement needs to know of the file it replaces.
struct TargetState {
  mode_t mode;       // permission bits for the new file: the old file's, or a new file's
  bool exists;
};

TargetState inspectTarget(const std::filesystem::path& target) {
  struct stat info{};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return {static_cast<mode_t>(0666 & ~currentUmask()), false};
    throw cannotCreate(target, errno);
  }
  if (S_ISDIR(info.st_mode)) throw cannotCreate(target, EISDIR);
  const bool hasWriteBit = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (!hasWriteBit) throw cannotCreate(target, EACCES);
  if (::access(target.c_str(), W_OK) != 0) throw cannotCreate(target, errno);
  return {static_cast<mode_t>(info.st_mode & 07777), true};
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

}  // namespace

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw cannotOpen(path, errno);
  struct stat info{};
  if (::fstat(file.get(), &info) != 0) throw cannotOpen(path, errno);
  if (S_ISDIR(info.st_mode)) throw cannotOpen(path, EISDIR);
  std::vector<std::uint8_t> bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot read file " + quoted(path) + ". " + std::strerror(errno));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

void FileSink::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot write file " + quoted(path_) + ". " + std::strerror(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
}

void replaceFile(const std::filesystem::path& requested,
                 const std::function<void(FileSink&)>& produce) {
  const auto target = resolveTarget(requested);
  const TargetState state = inspectTarget(target);
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw cannotCreate(target, errno);
  TemporaryFile temporary(pattern);
  Descriptor file(fd);
  FileSink sink(fd, target);
  produce(sink);
  if (::fchmod(fd, state.mode) != 0) throw cannotCreate(target, errno);
  // The new bytes reach the disk before the rename can replace an old file, so that a
  // crash leaves the old file or the new one, never a torn one. A new file has nothing
  // to protect and is written like any other.
  if (state.exists && ::fsync(fd) != 0) throw cannotCreate(target, errno);
  if (file.close() != 0) throw cannotCreate(target, errno);
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) throw cannotCreate(target, errno);
  temporary.consumed();
}

void replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  replaceFile(target, [bytes](FileSink& sink) { sink.write(bytes); });
}

void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) throw cannotCreate(path, errno);
  FileSink(file.get(), path).write(bytes);
  if (file.close() != 0) throw cannotCreate(path, errno);
}

}  // namespace tolvane
