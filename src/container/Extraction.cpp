/*
 * Writes container leaves to disk as folders and files, and reports for each leaf what became of
 * it. extractLeaves gives each worker thread its own Extractor, while the calling thread takes the
 * outcomes in leaf order and passes them to the report. An Extractor checks all of a leaf's names
 * first, then walks to its folder through handles kept from the previous leaf, and copies the
 * file's bytes there. The full target path serves the outcome only.
 */
#include "container/Extraction.h"

#include "base/Cp1252.h"
#include "base/DerivedNames.h"
#include "base/Errors.h"
#include "base/OrderedPool.h"

namespace tolvane {

bool isSafeEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

std::filesystem::path extractionFolder(const std::filesystem::path& containerPath) {
  return folderOf(containerPath);
}

std::optional<std::filesystem::path> extractionTarget(const std::filesystem::path& folder,
                                                      std::span<const std::string> names) {
  auto target = folder;
  for (const auto& name : names) {
    if (!isSafeEntryName(name)) return std::nullopt;
    target /= cp1252ToUtf8(name);
  }
  return target;
}

std::string sizeErrorText(const std::filesystem::path& target) {
  return "ERROR: New file   \"" + target.string() +
         "\" is larger than the original file.  .\r\n"
         "I would say contact Trobel, but where is he now... ";
}

void Extractor::openLevel(std::size_t level) {
  const FolderHandle& parent = level == 0 ? *root_ : *chain_[level - 1].handle;
  chain_[level].handle = parent.subfolder(cp1252ToUtf8(chain_[level].name));
  // Opening level 32 closes level 0, so levels 1 to 32 stay open. The parent must be open on
  // entry, hence callers go from the top down.
  if (level >= kOpenFolders) chain_[level - kOpenFolders].handle.reset();
}

const FolderHandle& Extractor::folderAt(std::span<const std::string> names) {
  if (!root_) root_ = FolderHandle::open(folder_, true);
  std::size_t shared = 0;
  while (shared < chain_.size() && shared < names.size() && chain_[shared].name == names[shared])
    ++shared;
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(shared), chain_.end());
  // The folders kept may have been closed: open them again from the nearest open one.
  std::size_t from = shared;
  while (from > 0 && !chain_[from - 1].handle) --from;
  // With levels 8 to 39 open and a next leaf that shares only the first 5, no kept handle is open,
  // so levels 0 to 4 are reopened from the root.
  for (std::size_t level = from; level < shared; ++level) openLevel(level);
  for (std::size_t level = shared; level < names.size(); ++level) {
    // Added before it is opened: if opening throws, the level stays without a handle, and the next
    // leaf sharing the name tries again.
    chain_.push_back({names[level], std::nullopt});
    openLevel(level);
  }
  return names.empty() ? *root_ : *chain_[names.size() - 1].handle;
}

LeafOutcome Extractor::extract(const ContainerLeaf& leaf) {
  const auto target = extractionTarget(folder_, leaf.names);
  if (!target) return {LeafResult::UnsafeName, {}, {}};
  const std::span<const std::string> names(leaf.names);
  try {
    if (!leaf.file) {
      folderAt(names);
      return {LeafResult::FolderMade, *target, {}};
    }
    // A file leaf needs at least one name, or the subtraction wraps around. With exactly one, the
    // file goes straight into the root folder.
    const auto& folder = folderAt(names.first(names.size() - 1));
    if (!leaf.file->fitsIn(container_.size())) return {LeafResult::RunsPastEnd, *target, {}};
    const TFileEntry& entry = *leaf.file;
    folder.writeFile(
        cp1252ToUtf8(names.back()),
        [&](FileSink& sink) { container_.copyTo(entry.DataOffset, entry.Size, sink); },
        container_.identity());
    return {LeafResult::FileWritten, *target, {}};
  } catch (const RefusedTarget& refused) {
    return {LeafResult::Refused, *target, refused.what()};
  }
}

void extractLeaves(const ByteSource& container, const std::filesystem::path& folder,
                   std::span<const ContainerLeaf> leaves, const LeafReport& report) {
  constexpr unsigned kThreads = 2;
  constexpr std::size_t kLeavesAhead = 256;
  constexpr std::size_t kLeavesARun = 16;
  // Extractors change their folder chain without locking, so each is used under one thread index
  // only.
  std::vector<Extractor> extractors;
  for (unsigned i = 0; i < kThreads; ++i) extractors.emplace_back(container, folder);
  OrderedPool<LeafOutcome> pool(kThreads, leaves.size(), kLeavesAhead, kLeavesARun, [&](std::size_t index, unsigned thread) {
    return extractors[thread].extract(leaves[index]);
  });
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    auto outcome = pool.take(i);
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    report(leaves[i], outcome.result);
  }
}

}  // namespace tolvane
