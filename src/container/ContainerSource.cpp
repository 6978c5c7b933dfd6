/*
 * Bounds-checked reads and copies over a container's bytes, held in memory or in a file. The
 * functions here call requireInside first, so a range past the end throws ReadError before a byte
 * reaches the sink. The base copyTo goes through readAt piece by piece; MemorySource replaces it
 * with one write of its own bytes, FileSource by handing its file to the sink.
 */
#include "container/ContainerSource.h"

#include <algorithm>

#include "base/Errors.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kCopyChunk = 1 << 20;

// Compares by subtraction because offset + count could wrap round to a small number. The first
// test keeps size - offset from wrapping: size 100, offset 90, count 20 leaves 10 < 20 and throws,
// while offset 100 with count 0 passes.
void requireInside(std::uint64_t size, std::uint64_t offset, std::uint64_t count) {
  if (offset > size || size - offset < count) throw ReadError();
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
  // Checked before the allocation, so a corrupt count cannot ask for more memory than the
  // container has bytes.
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

void FileSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  requireInside(size(), offset, out.size());
  if (file_.readAt(offset, out) < out.size()) throw ReadError();
}

void FileSource::copyTo(std::uint64_t offset, std::uint64_t count, FileSink& sink) const {
  requireInside(size(), offset, count);
  sink.copy(file_, offset, count);
}

}  // namespace tolvane
