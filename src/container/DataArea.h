#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Files.h"

namespace tolvane {

// The data area of a container being built: the files' bytes one after the other, held in
// large blocks of anonymous memory that are filled in place. Pages are only taken as they
// are written (so the area costs about its own size, never a doubling buffer's), and the
// blocks ask for huge pages, which spares most of the page faults of filling them.
class DataArea {
public:
  DataArea() = default;
  DataArea(DataArea&& other) noexcept;
  DataArea& operator=(DataArea&& other) noexcept;
  DataArea(const DataArea&) = delete;
  DataArea& operator=(const DataArea&) = delete;
  ~DataArea();

  std::uint64_t size() const noexcept { return size_; }
  // `count` bytes of room at the end, which then belong to the area; contiguous.
  std::span<std::uint8_t> extend(std::size_t count);
  void writeTo(FileSink& sink) const;
  std::vector<std::uint8_t> bytes() const;

private:
  struct Block {
    std::uint8_t* data;
    std::size_t capacity;
    std::size_t used;
  };
  void release() noexcept;

  std::vector<Block> blocks_;
  std::uint64_t size_ = 0;
};

}  // namespace tolvane
