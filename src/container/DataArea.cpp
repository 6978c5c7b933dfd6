/*
 * Collects bytes in mapped blocks that stay where they are until release, so room handed out
 * earlier remains valid as the area grows. Blocks are read back in the order they were added, each
 * up to its used count.
 */
#include "container/DataArea.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace tolvane {
namespace {

constexpr std::size_t kBlockSize = std::size_t{64} << 20;

std::uint8_t* mapBlock(std::size_t capacity) {
  void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, capacity, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
  return static_cast<std::uint8_t*>(memory);
}

}  // namespace

// Leaves the source without blocks, so its destructor does not unmap memory that now belongs here.
DataArea::DataArea(DataArea&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})), size_(std::exchange(other.size_, 0)) {}

DataArea& DataArea::operator=(DataArea&& other) noexcept {
  if (this != &other) {
    // Block holds a plain pointer, so replacing the list without this would leak the current
    // mappings.
    release();
    blocks_ = std::exchange(other.blocks_, {});
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

DataArea::~DataArea() { release(); }

void DataArea::release() noexcept {
  for (const auto& block : blocks_) ::munmap(block.data, block.capacity);
  blocks_.clear();
  size_ = 0;
}

std::span<std::uint8_t> DataArea::extend(std::size_t count) {
  // A request never spans two blocks; a tail too short for it stays unused. With 60 of 64 MiB
  // used, asking for 10 MiB opens a new 64 MiB block, and asking for 100 MiB opens one of exactly
  // 100.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < count) {
    const std::size_t capacity = std::max(kBlockSize, count);
    blocks_.push_back({mapBlock(capacity), capacity, 0});
  }
  auto& block = blocks_.back();
  const std::span<std::uint8_t> room(block.data + block.used, count);
  block.used += count;
  size_ += count;
  return room;
}

void DataArea::writeTo(FileSink& sink) const {
  for (const auto& block : blocks_) sink.write({block.data, block.used});
}

std::vector<std::uint8_t> DataArea::bytes() const {
  std::vector<std::uint8_t> all;
  all.reserve(static_cast<std::size_t>(size_));
  for (const auto& block : blocks_) all.insert(all.end(), block.data, block.data + block.used);
  return all;
}

}  // namespace tolvane
