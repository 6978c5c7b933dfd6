/*
 * Collects a container's content in order as a list of pieces, either bytes held here or ranges of
 * a source, and then writes or assembles them in that order. Sources are kept by pointer, so they
 * must outlive the pieces.
 */
#include "container/ContainerPieces.h"

namespace tolvane {

std::vector<std::uint8_t>& ContainerPieces::ownBytes() {
  // Consecutive own bytes share one piece; a new one starts at the beginning or after a source
  // range.
  if (pieces_.empty() || pieces_.back().from) pieces_.push_back({nullptr, 0, 0, {}});
  return pieces_.back().own;
}

void ContainerPieces::bytes(std::span<const std::uint8_t> bytes) {
  auto& own = ownBytes();
  own.insert(own.end(), bytes.begin(), bytes.end());
  size_ += bytes.size();
}

void ContainerPieces::zeros(std::uint64_t count) {
  auto& own = ownBytes();
  own.resize(own.size() + static_cast<std::size_t>(count), 0);
  size_ += count;
}

void ContainerPieces::copy(const ByteSource& from, std::uint64_t offset, std::uint64_t count) {
  size_ += count;
  if (count == 0) return;
  if (!pieces_.empty()) {
    auto& last = pieces_.back();
    // Copying 100 bytes from offset 0 and then 50 from offset 100 leaves one range of 150. Own
    // bytes in between prevent the join, which keeps the order.
    if (last.from == &from && last.offset + last.count == offset) {
      last.count += count;
      return;
    }
  }
  pieces_.push_back({&from, offset, count, {}});
}

void ContainerPieces::writeTo(FileSink& sink) const {
  for (const auto& piece : pieces_) {
    if (piece.from) piece.from->copyTo(piece.offset, piece.count, sink);
    else sink.write(piece.own);
  }
}

std::vector<std::uint8_t> ContainerPieces::assembled() const {
  std::vector<std::uint8_t> all;
  for (const auto& piece : pieces_) {
    const auto bytes = piece.from ? piece.from->bytesAt(piece.offset, piece.count) : piece.own;
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

}  // namespace tolvane
