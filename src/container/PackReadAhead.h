#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/Files.h"
#include "base/OrderedPool.h"
#include "container/PackSteps.h"

// Two threads that take a planned container's steps ahead of its writer, in order: they open
// each folder and file as its listing found it, and read the bytes of small files, so that
// opening and reading many small files uses both cores while one thread writes. What they
// hold at once is bounded (a few hundred steps, 16 MiB of bytes read).
namespace tolvane {

// Files from this length on are copied by the kernel instead of read ahead.
inline constexpr std::uint64_t kKernelCopiedFileSize = std::uint64_t{1} << 20;

struct PreparedStep {
  std::optional<InputFile> file;  // a file the writer copies by the kernel
  // A small file's bytes, read into memory that is not cleared first.
  std::unique_ptr<std::uint8_t[]> memory;
  std::size_t length = 0;

  std::span<const std::uint8_t> bytes() const { return {memory.get(), length}; }
};

class PackReadAhead {
public:
  PackReadAhead(const PackSteps& steps, const FolderReader& packed);
  ~PackReadAhead();

  // What was prepared for step `index`, waiting for it; steps are taken in order, each once.
  // Nullopt when it failed: then prepareAgain.
  std::optional<PreparedStep> take(std::size_t index);
  // Step `index` prepared again on the calling thread: a folder or file met while something
  // changed it may be whole again, and what the step fails with now is what the writer
  // reports (thrown).
  PreparedStep prepareAgain(std::size_t index) { return prepare(index); }
  // The open folder at `slot` (PackSteps) while a step that needs it is not done.
  std::shared_ptr<const FolderReader> folder(std::size_t slot);
  // The writer is done with step `index`: the folders it needed last are closed.
  void done(std::size_t index);

private:
  PreparedStep prepare(std::size_t index);
  // The folder at `slot` once its step opened it; throws when that failed or the work stops.
  std::shared_ptr<const FolderReader> awaitFolder(std::size_t slot);

  const PackSteps& steps_;
  std::mutex mutex_;
  std::condition_variable changed_;
  OpenFolders folders_;
  std::vector<bool> failed_;  // by folder slot
  bool stopping_ = false;
  OrderedPool<PreparedStep> pool_;  // last: its threads end before the rest goes
};

}  // namespace tolvane
