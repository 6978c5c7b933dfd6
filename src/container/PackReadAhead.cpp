/*
 * Opens a pack's folders and files on pool threads ahead of the writer. A folder's step opens it
 * through its parent's reader and puts it in folders_; a file's step waits for its folder's slot,
 * then opens the file and reads it if it is small. folders_, failed_ and stopping_ are shared
 * under mutex_, and changed_ wakes the waiting threads. For each index the writer calls take first
 * and done later, which lets folders close.
 */
#include "container/PackReadAhead.h"

#include <string>

#include "base/Errors.h"

namespace tolvane {
namespace {

constexpr unsigned kThreads = 2;
constexpr std::size_t kStepsAhead = 256;
constexpr std::size_t kStepsARun = 16;
// Counts bytes in memory only: a folder, or a file left to the kernel, has length 0.
constexpr std::uint64_t kHeldBytes = std::uint64_t{16} << 20;

// A small file's bytes; refused when it ended before its listed length.
void readSmallFile(const InputFile& file, PreparedStep& prepared) {
  prepared.length = static_cast<std::size_t>(file.size());
  prepared.memory = std::make_unique_for_overwrite<std::uint8_t[]>(prepared.length);
  if (const std::size_t done = file.readAt(0, {prepared.memory.get(), prepared.length}); done != prepared.length)
    throw Error("Cannot read \"" + file.path().string() + "\": it changed while it was read; it was " +
                std::to_string(prepared.length) + " bytes long when it was opened and ended after " +
                std::to_string(done) + " bytes.");
}

}  // namespace

PackReadAhead::PackReadAhead(const PackSteps& steps, const FolderReader& packed)
    : steps_(steps),
      folders_(steps, packed),
      failed_(steps.lastUse.size()),
      pool_(
          kThreads, steps.steps.size(), kStepsAhead, kStepsARun, [this](std::size_t index, unsigned) { return prepare(index); },
          [](const PreparedStep& prepared) { return std::uint64_t{prepared.length}; }, kHeldBytes) {}

PackReadAhead::~PackReadAhead() {
  {
    // Set under the lock, so a thread between testing its condition and going to sleep can't miss
    // the wake-up.
    const std::lock_guard lock(mutex_);
    stopping_ = true;  // frees a thread that waits for a folder
  }
  changed_.notify_all();
}

std::shared_ptr<const FolderReader> PackReadAhead::awaitFolder(std::size_t slot) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || failed_[slot] || folders_.at(slot); });
  // Tests the folder, not failed_: prepareAgain may have opened it after a first failure, and
  // failed_ is not cleared then.
  if (!folders_.at(slot)) throw Error("The folder of this entry could not be opened.");
  return folders_.at(slot);
}

PreparedStep PackReadAhead::prepare(std::size_t index) {
  const auto& step = steps_.steps[index];
  PreparedStep prepared;
  if (!step.file) {
    try {
      // Opened before locking: awaitFolder takes mutex_ itself, and the other thread can go on
      // meanwhile.
      auto opened = awaitFolder(step.parent)->subfolder(*step.listed);
      const std::lock_guard lock(mutex_);
      folders_.put(step.folder, std::move(opened));
    } catch (...) {
      {
        const std::lock_guard lock(mutex_);
        // Without this mark, steps below this folder would wait for a slot that stays empty.
        failed_[step.folder] = true;
      }
      changed_.notify_all();
      throw;
    }
    changed_.notify_all();
    return prepared;
  }
  auto file = awaitFolder(step.folder)->file(*step.listed);
  // 1,048,576 bytes stay an open file; 1,048,575 are read here.
  if (file.size() >= kKernelCopiedFileSize) prepared.file.emplace(std::move(file));
  else readSmallFile(file, prepared);
  return prepared;
}

std::optional<PreparedStep> PackReadAhead::take(std::size_t index) {
  auto outcome = pool_.take(index);
  if (outcome.failure) return std::nullopt;
  return std::move(outcome.result);
}

std::shared_ptr<const FolderReader> PackReadAhead::folder(std::size_t slot) {
  const std::lock_guard lock(mutex_);
  return folders_.at(slot);
}

void PackReadAhead::done(std::size_t index) {
  const std::lock_guard lock(mutex_);
  folders_.done(index);
}

}  // namespace tolvane
