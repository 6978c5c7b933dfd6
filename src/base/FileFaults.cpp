/*
 * Keeps a process-wide pointer to the installed faults, which scopes set and failedByFaults asks.
 */
#include "base/FileFaults.h"

#include <cerrno>

namespace tolvane {
namespace {

FileFaults* installedFaults = nullptr;

}  // namespace

ScopedFileFaults::ScopedFileFaults(FileFaults& faults) : previous_(installedFaults) {
  installedFaults = &faults;
}

// Nested scopes must end in reverse order, as each puts back what it found.
ScopedFileFaults::~ScopedFileFaults() { installedFaults = previous_; }

bool failedByFaults(FileStep step) {
  if (installedFaults == nullptr) [[likely]]
    return false;
  const int error = installedFaults->failure(step);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace tolvane
