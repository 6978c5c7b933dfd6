#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Every byte the program reads from or writes to disk goes through here. Reads take
// regular files only. Every write is whole or absent: the new bytes go into a temporary file
// beside the target, which takes the target's name only when it is complete (no interrupt
// leaves one, nor a crash where the file system has unnamed temporary files), and only a
// regular file with write permission for its owner is ever replaced.
namespace tolvane {

// The most bytes that 32-bit offsets address: what a handset file can hold.
inline constexpr std::uint64_t kMaxAddressableFileSize = 0xFFFFFFFFu;

// Which file this is, whatever name leads to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Owns an open file descriptor and closes it when it goes.
class FileDescriptor {
public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const noexcept { return fd_; }
  // Closes now and reports what close says (0 or -1 with errno), since a close may flush.
  int close() noexcept;

private:
  int fd_ = -1;
};

// The path at which the kernel opens the file open as `fd` itself, whatever its name is now.
std::string procPath(int fd);

// A regular file open for reading. A folder, device, pipe or socket at the path is refused
// with an Error naming the file, before anything could block on it.
class InputFile {
public:
  explicit InputFile(const std::filesystem::path& path);

  const std::filesystem::path& path() const noexcept { return path_; }
  // The length when the file was opened.
  std::uint64_t size() const noexcept { return size_; }
  FileIdentity identity() const noexcept { return identity_; }
  // Fills `out` from `offset` on; returns how many bytes there were, fewer than asked only
  // where the file ends.
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // The length now, which another program may have changed since the file was opened.
  std::uint64_t currentSize() const;

private:
  friend class FolderReader;
  friend class FileSink;
  InputFile(std::filesystem::path path, FileDescriptor fd, std::uint64_t size, FileIdentity identity)
      : path_(std::move(path)), fd_(std::move(fd)), size_(size), identity_(identity) {}

  std::filesystem::path path_;
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

// Which file stands at `path` (links followed); nullopt when there is none or it cannot be
// looked at.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// The whole content of a regular file. Throws Error naming the file when it cannot be
// opened or read, is no regular file, or holds more than `limit` bytes (refused before
// reading).
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path,
                                        std::uint64_t limit = kMaxAddressableFileSize);

// What a folder's listing found at one name; a symbolic link is a link (Kind::Other), not
// what it leads to.
struct FolderEntry {
  enum class Kind { Folder, File, Other };  // File: a regular file
  std::string name;
  Kind kind = Kind::Other;
  bool ownerWritable = false;
  FileIdentity identity;
  std::uint64_t size = 0;
  std::uint64_t links = 1;  // its names in all folders
};

// A folder open for reading by its descriptor. What it lists is opened relative to it,
// never through a symbolic link, and only while it is what the listing found: a folder or
// file removed since, replaced, turned into a link or of another length is refused with an
// Error naming it, so that nothing outside the folder is read and a folder that changes
// while it is read is never half read.
class FolderReader {
public:
  // The folder at `path`, which is the user's choice and may be reached through links.
  static FolderReader open(const std::filesystem::path& path);

  const std::filesystem::path& path() const noexcept { return path_; }
  // Every entry but "." and "..", in the order the system gives them; an entry removed
  // while the listing runs is left out. `beforeLooking` is told how many names there are
  // before any of them is looked at.
  std::vector<FolderEntry> list(const std::function<void(std::size_t names)>& beforeLooking = {}) const;
  FolderReader subfolder(const FolderEntry& listed) const;
  InputFile file(const FolderEntry& listed) const;
  // Refused as subfolder() and file() refuse it when the name no longer leads to what the
  // listing found there (the same folder, or the same file of the listed length): for a
  // check after its bytes were taken, without opening it again.
  void requireAsListed(const FolderEntry& listed) const;

private:
  friend class FolderWatch;
  FolderReader(FileDescriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  std::vector<std::string> names() const;
  // What stands at `name` now; nullopt when nothing does.
  std::optional<FolderEntry> lookAt(std::string name) const;

  FileDescriptor fd_;
  std::filesystem::path path_;
};

// Where a file's new content is written, piece by piece. A failed write throws Error.
class FileSink {
public:
  FileSink(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void write(std::span<const std::uint8_t> bytes);
  // Asks the file system for room for a file of `size` bytes before they are written, so
  // that the writes need not find it a page at a time. Only a hint: where the file system
  // cannot reserve, or has not that much room, the writes themselves say so.
  void reserve(std::uint64_t size);
  // The pieces one after the other, in as few system calls as the system allows (writev).
  void write(std::span<const std::span<const std::uint8_t>> pieces);
  // Appends the `count` bytes of `from` that start at `offset`, copied by the kernel so
  // that they never pass through this process's memory: by copy_file_range, or by splice
  // through a pipe of 1 MiB for a megabyte or more that lands at another place within a
  // page than it is read from; read and written in pieces where the kernel refuses (another
  // file system). Each piece is a write step. A source that ends before offset + count is an
  // Error naming it.
  void copy(const InputFile& from, std::uint64_t offset, std::uint64_t count);

private:
  // One piece copied by the kernel: how many bytes, or 0 when it refuses these two files.
  std::uint64_t copyByKernel(const InputFile& from, std::uint64_t offset, std::uint64_t count);
  // Like copyByKernel, through this sink's pipe; 0 when there is no pipe of 1 MiB to be had
  // or the kernel refuses to splice these files.
  std::uint64_t copyThroughPipe(const InputFile& from, std::uint64_t offset, std::uint64_t count);
  bool pipeReady();
  void copyByReading(const InputFile& from, std::uint64_t offset, std::uint64_t count);

  int fd_;
  std::filesystem::path path_;
  FileDescriptor pipeOut_, pipeIn_;  // read end, write end; open once a copy needs them
  bool pipeRefused_ = false;
};

using FileProducer = std::function<void(FileSink&)>;

// Replaces `target` (a handset file, a container) atomically with what `produce` writes:
// written to a temporary file in the same folder, flushed to the disk when it replaces an
// existing file, and only then put in the target's place. A symbolic link at the target is
// followed and the file it names replaced. The target keeps its permission bits.
// Throws CannotCreateFile when the target cannot be created or replaced at all:
// RefusedTarget when what stands there is no regular file (a folder, device, pipe or
// socket, left as it is) or has no write permission for its owner; CannotCreateFile when
// the process may not write it, or the temporary file cannot be made or put in place. A
// failure while the bytes are written is a plain Error. On any failure, including an
// exception thrown by `produce`, the old file stays as it was, a new one does not appear,
// and no temporary file is left behind.
void replaceFile(const std::filesystem::path& target, const FileProducer& produce);
void replaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// A folder open by its descriptor. Files and subfolders are made relative to it and never
// through a symbolic link, so nothing written through it lands outside it.
class FolderHandle {
public:
  // The folder at `path`, which is the user's choice and may be reached through links;
  // with `create`, it is made first with its missing parents. CannotCreateFile when it
  // cannot be made or opened.
  static FolderHandle open(const std::filesystem::path& path, bool create);

  const std::filesystem::path& path() const noexcept { return path_; }

  // The subfolder `name` (one name, no separator), made when missing. RefusedTarget when a
  // link or anything but a folder stands at the name; CannotCreateFile when it cannot be
  // made or opened.
  FolderHandle subfolder(const std::string& name) const;

  // Creates or replaces the file `name` with what `produce` writes, whole or not at all, as
  // replaceFile does but without flushing it to the disk (extracted files, exported pictures
  // and sounds are copies that can be made again). RefusedTarget when a link, folder,
  // device, pipe or socket stands at the name, or the file there is `spare` (the file being
  // read) or has no write permission for its owner; it is then left as it is.
  // CannotCreateFile when the file cannot be created or put in place; a failure while the
  // bytes are written is a plain Error.
  void writeFile(const std::string& name, const FileProducer& produce,
                 const std::optional<FileIdentity>& spare = std::nullopt) const;

private:
  friend void writeWholeFile(const std::filesystem::path&, std::span<const std::uint8_t>,
                             const std::optional<FileIdentity>&);
  FolderHandle(FileDescriptor fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  FileDescriptor fd_;
  std::filesystem::path path_;
};

// Creates or replaces the file at `path` with `bytes` (plain copies: exported pictures,
// sounds, decoded streams), as FolderHandle::writeFile does in the folder part of the path,
// which may pass through links; `spare` is the file being read, which is never replaced.
void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    const std::optional<FileIdentity>& spare = std::nullopt);

}  // namespace tolvane
