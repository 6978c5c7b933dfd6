#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/Files.h"
#include "container/ContainerSource.h"

// A container being rewritten, as the pieces it is written from in order: bytes of its own
// (records, pad bytes) and ranges of other files (the old container, the new file), which
// are copied when it is written, so that no file's bytes pass through memory.
namespace tolvane {

class ContainerPieces {
public:
  void bytes(std::span<const std::uint8_t> bytes);
  void zeros(std::uint64_t count);
  // A range that continues the previous one of the same source joins it.
  void copy(const ByteSource& from, std::uint64_t offset, std::uint64_t count);

  std::uint64_t size() const noexcept { return size_; }
  void writeTo(FileSink& sink) const;
  // The whole container in memory (tests, fuzzing).
  std::vector<std::uint8_t> assembled() const;

private:
  struct Piece {
    const ByteSource* from;  // null: `own` holds the bytes
    std::uint64_t offset;
    std::uint64_t count;
    std::vector<std::uint8_t> own;
  };
  std::vector<std::uint8_t>& ownBytes();

  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
};

}  // namespace tolvane
