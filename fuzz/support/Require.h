#pragma once

// A failed check of a fuzz target: abort, which libFuzzer reports as a crash with the input.
#include <cstdlib>

namespace tolvane::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace tolvane::fuzz
