#include "container/ContainerSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/Errors.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kCopyChunk = 1 << 20;

void requireInside(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  if (offset > size || size - offset < count) throw ReadError();
}

Error cannotOpen(const std::filesystem::path& path, int error) {
  return Error("Cannot open file \"" + path.string() + "\". " + std::strerror(error));
}

}  // namespace

void ByteSource::copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const {
  requireInside(size(), offset, count);
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(count, kCopyChunk)));
  while (count > 0) {
    const auto piece = std::span(chunk).first(static_cast<std::size_t>(std::min(count, kCopyChunk)));
    readAt(offset, piece);
    sink.write(piece);
    offset += piece.size();
    count -= piece.size();
  }
}

std::vector<std::uint8_t> ByteSource::bytesAt(std::uint64_t offset, std::uint64_t count) const {
  requireInside(size(), offset, count);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  readAt(offset, bytes);
  return bytes;
}

void MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  requireInside(bytes_.size(), offset, out.size());
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
}

void MemorySource::copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const {
  requireInside(bytes_.size(), offset, count);
  sink.write(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

FileSource::FileSource(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw cannotOpen(path, errno);
  struct stat info{};
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd_);
    throw cannotOpen(path, error);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

FileSource::~FileSource() { ::close(fd_); }

void FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  requireInside(size_, offset, out.size());
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw Error("Cannot read file \"" + path_.string() + "\". " + std::strerror(errno));
    if (got == 0) throw ReadError();
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace tolvane
