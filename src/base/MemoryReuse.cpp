#include "base/MemoryReuse.h"

#include <malloc.h>

namespace tolvane {

void keepFreedMemoryForReuse() {
  constexpr int kLargestReused = 32 << 20;  // glibc's largest threshold on 64-bit systems
  constexpr int kKeptAtTheTop = 64 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kLargestReused);
  ::mallopt(M_TRIM_THRESHOLD, kKeptAtTheTop);
}

}  // namespace tolvane
