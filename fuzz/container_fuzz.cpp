// Container reader and extraction on any bytes. A tree is read, or the reading fails with an
// Error after reporting part of it. A whole tree's records take no more room than the file
// has (no record is read twice), and every file entry inside the file reads as its bytes. The
// tree is then extracted into a folder of its own: every leaf is refused exactly when a name
// would lead out of the folder or the file's bytes run past the end of the container, every
// file written holds the container's bytes, and nothing appears on disk outside the targets
// the leaves name (no link, no other path).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "support/Require.h"
#include "support/ScratchFolder.h"

namespace {

using namespace tolvane;
using tolvane::fuzz::require;

// Bytes that the records and entries of `dir` take in the file.
std::uint64_t recordBytes(const ContainerDirectory& dir) {
  std::uint64_t bytes = TDirRecord::kSize + dir.directories.size() * TDirEntry::kSize +
                        dir.files.size() * TFileEntry::kSize;
  for (const auto& sub : dir.directories) bytes += recordBytes(sub);
  return bytes;
}

void checkFileBytes(const ByteSource& source, const ContainerDirectory& dir) {
  for (const auto& sub : dir.directories) checkFileBytes(source, sub);
  for (const auto& file : dir.files) {
    require(file.fitsIn(source.size()) == (std::uint64_t{file.DataOffset} + file.Size <= source.size()));
    if (file.fitsIn(source.size())) require(source.bytesAt(file.DataOffset, file.Size).size() == file.Size);
  }
}

// Paths deeper than this are left unextracted: the check below walks the disk by path.
constexpr std::size_t kLongestPath = 3000;

bool allNamesSafe(const std::vector<std::string>& names) {
  for (const auto& name : names)
    if (!isSafeEntryName(name)) return false;
  return true;
}

std::vector<std::uint8_t> fileBytes(std::span<const std::uint8_t> container, const TFileEntry& entry) {
  const auto start = container.begin() + entry.DataOffset;
  return {start, start + entry.Size};
}

void checkExtraction(std::span<const std::uint8_t> container, const ContainerTree& tree) {
  const auto leaves = leavesOf(tree);
  const auto folder = fuzz::freshPath("out");
  for (const auto& leaf : leaves) {
    const auto target = extractionTarget(folder, leaf.names);
    if (target && target->string().size() > kLongestPath) return;
  }
  const MemorySource source(container);
  Extractor extractor(source, folder);
  std::set<std::filesystem::path> allowed{folder};
  for (const auto& leaf : leaves) {
    const auto outcome = extractor.extract(leaf);
    require((outcome.result == LeafResult::UnsafeName) == !allNamesSafe(leaf.names));
    if (outcome.result == LeafResult::UnsafeName) continue;
    require(outcome.target == *extractionTarget(folder, leaf.names));
    const bool pastEnd = leaf.file && !leaf.file->fitsIn(container.size());
    require((outcome.result == LeafResult::RunsPastEnd) == pastEnd);
    for (auto path = outcome.target; path != folder; path = path.parent_path()) allowed.insert(path);
    if (outcome.result == LeafResult::FileWritten)
      require(readWholeFile(outcome.target) == fileBytes(container, *leaf.file));
  }
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    require(entry.is_directory() || entry.is_regular_file());
    require(!entry.is_symlink() && allowed.count(entry.path()) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> container(data, size);
  const MemorySource source(container);
  ContainerTree tree;
  ContainerTreeBuilder builder(tree);
  bool whole = true;
  try {
    readContainer(source, builder);
  } catch (const Error&) {
    whole = false;
  }
  // Records with their entries never overlap, so together they fit in the file.
  std::uint64_t recordsTaken = 0;
  for (const auto& root : tree.roots) {
    recordsTaken += recordBytes(root);
    checkFileBytes(source, root);
  }
  if (whole) require(recordsTaken <= size);
  checkExtraction(container, tree);
  return 0;
}
