#include "container/PackReadAhead.h"

#include <string>

#include "base/Errors.h"
#include "base/Interrupts.h"

namespace tolvane {
namespace {

constexpr std::size_t kStepsAhead = 256;
constexpr std::uint64_t kHeldBytes = std::uint64_t{16} << 20;
constexpr unsigned kThreads = 2;

// A small file's bytes; refused when it ended before its listed length.
std::vector<std::uint8_t> readSmallFile(const InputFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  if (const std::size_t done = file.readAt(0, bytes); done != bytes.size())
    throw Error("Cannot read \"" + file.path().string() + "\": it changed while it was read; it was " +
                std::to_string(bytes.size()) + " bytes long when it was opened and ended after " +
                std::to_string(done) + " bytes.");
  return bytes;
}

}  // namespace

PackReadAhead::PackReadAhead(const PackSteps& steps, const FolderReader& packed)
    : steps_(steps), folders_(steps, packed), failed_(steps.lastUse.size()), ring_(kStepsAhead) {
  // Started with interrupts held, which they keep: an interrupt goes to the writing thread.
  const InterruptsHeld held;
  try {
    for (unsigned i = 0; i < kThreads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    stop();
    throw;
  }
}

PackReadAhead::~PackReadAhead() { stop(); }

void PackReadAhead::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

void PackReadAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || next_ >= steps_.steps.size() || (next_ < taken_ + kStepsAhead && held_ < kHeldBytes);
    });
    if (stopping_ || next_ >= steps_.steps.size()) return;
    const std::size_t index = next_++;
    lock.unlock();
    PreparedStep prepared;
    try {
      prepared = prepare(index);
    } catch (...) {
      prepared.failure = std::current_exception();
    }
    lock.lock();
    const auto& step = steps_.steps[index];
    if (!step.file && prepared.failure) failed_[step.folder] = true;
    held_ += prepared.bytes.size();
    ring_[index % kStepsAhead] = {true, std::move(prepared)};
    changed_.notify_all();
  }
}

std::shared_ptr<const FolderReader> PackReadAhead::awaitFolder(std::size_t slot) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || failed_[slot] || folders_.at(slot); });
  if (!folders_.at(slot)) throw Error("The folder of this entry could not be opened.");
  return folders_.at(slot);
}

PreparedStep PackReadAhead::prepare(std::size_t index) {
  const auto& step = steps_.steps[index];
  PreparedStep prepared;
  if (!step.file) {
    const auto parent = awaitFolder(step.parent);
    auto opened = parent->subfolder(*step.listed);
    const std::lock_guard lock(mutex_);
    folders_.put(step.folder, std::move(opened));
    return prepared;
  }
  const auto folder = awaitFolder(step.folder);
  auto file = folder->file(*step.listed);
  if (file.size() >= kKernelCopiedFileSize) prepared.file.emplace(std::move(file));
  else prepared.bytes = readSmallFile(file);
  return prepared;
}

PreparedStep PackReadAhead::take(std::size_t index) {
  std::unique_lock lock(mutex_);
  auto& slot = ring_[index % kStepsAhead];
  changed_.wait(lock, [&] { return slot.ready; });
  slot.ready = false;
  held_ -= slot.prepared.bytes.size();
  return std::move(slot.prepared);
}

std::shared_ptr<const FolderReader> PackReadAhead::folder(std::size_t slot) {
  const std::lock_guard lock(mutex_);
  return folders_.at(slot);
}

void PackReadAhead::done(std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    folders_.done(index);
    taken_ = index + 1;
  }
  changed_.notify_all();
}

}  // namespace tolvane
