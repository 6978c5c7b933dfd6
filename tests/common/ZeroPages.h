#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane::testing {

// `size` bytes of zeros that cost no memory until read: pages of the address space that the
// kernel fills only when they are touched. For sizes near 2^32 that a check must refuse
// before it reads or copies them.
class ZeroPages {
public:
  explicit ZeroPages(std::size_t size)
      : size_(size), data_(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;
  ~ZeroPages() {
    if (mapped()) ::munmap(data_, size_);
  }

  bool mapped() const { return data_ != MAP_FAILED; }
  std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

private:
  std::size_t size_;
  void* data_;
};

}  // namespace tolvane::testing
