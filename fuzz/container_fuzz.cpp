// Container reader and extraction on any bytes. A tree is read, or the reading fails with an
// Error after reporting part of it; either way it lists no more entries than the limit allows.
// In a whole tree no directory lies below another of its own record (no cycle), every
// directory reached through a record shared by several entries lists the same subtree, and
// the records with their entries, each counted once, lie in the file without overlapping one
// another. Every file entry inside the file reads as its bytes. The tree is then extracted into a folder of its own: every leaf is refused exactly when a name
// would lead out of the folder or the file's bytes run past the end of the container, every
// file written holds the container's bytes, and nothing appears on disk outside the targets
// the leaves name (no link, no other path).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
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

// Builds the tree and notes the RecordOffset of every directory, in the order they are
// entered: the tree's pre-order.
class RecordNotes : public ContainerVisitor {
public:
  explicit RecordNotes(ContainerTree& tree) : builder_(tree) {}
  void enterDirectory(const TDirEntry& entry) override {
    builder_.enterDirectory(entry);
    offsets.push_back(entry.RecordOffset);
  }
  void leaveDirectory() override { builder_.leaveDirectory(); }
  void file(const TFileEntry& entry) override { builder_.file(entry); }
  std::vector<std::uint32_t> offsets;

private:
  ContainerTreeBuilder builder_;
};

std::uint64_t listedBelow(const ContainerDirectory& dir) {
  std::uint64_t listed = dir.directories.size() + dir.files.size();
  for (const auto& sub : dir.directories) listed += listedBelow(sub);
  return listed;
}

bool sameListing(const ContainerDirectory& a, const ContainerDirectory& b) {
  if (a.directories.size() != b.directories.size() || a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].Name != b.files[i].Name || a.files[i].DataOffset != b.files[i].DataOffset ||
        a.files[i].Size != b.files[i].Size)
      return false;
  for (std::size_t i = 0; i < a.directories.size(); ++i)
    if (a.directories[i].name != b.directories[i].name || !sameListing(a.directories[i], b.directories[i]))
      return false;
  return true;
}

// Walks a whole tree with the offsets of its directories in pre-order: no directory below
// one of its own record, and one listing for each record.
class RecordCheck {
public:
  explicit RecordCheck(const std::vector<std::uint32_t>& offsets) : offsets_(offsets) {}

  void walk(const ContainerDirectory& dir) {
    const auto offset = offsets_.at(next_++);
    require(!onPath_.count(offset));
    const auto [first, isNew] = firstSeen_.emplace(offset, &dir);
    if (!isNew) require(sameListing(*first->second, dir));
    onPath_.insert(offset);
    for (const auto& sub : dir.directories) walk(sub);
    onPath_.erase(offset);
  }

  // The records with their entries, each once, lie inside a file of `size` bytes and do not
  // overlap.
  void requireApart(std::uint64_t size) const {
    std::uint64_t end = 0;
    for (const auto& [offset, dir] : firstSeen_) {
      require(offset >= end);
      end = std::uint64_t{offset} + TDirRecord::kSize + dir->directories.size() * TDirEntry::kSize +
            dir->files.size() * TFileEntry::kSize;
      require(end <= size);
    }
  }

private:
  const std::vector<std::uint32_t>& offsets_;
  std::size_t next_ = 0;
  std::set<std::uint32_t> onPath_;
  std::map<std::uint32_t, const ContainerDirectory*> firstSeen_;
};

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
  RecordNotes notes(tree);
  bool whole = true;
  try {
    readContainer(source, notes);
  } catch (const Error&) {
    whole = false;
  }
  std::uint64_t listed = 0;
  for (const auto& root : tree.roots) {
    listed += listedBelow(root);
    checkFileBytes(source, root);
  }
  require(listed <= listedEntryLimit(size));
  if (whole) {
    RecordCheck records(notes.offsets);
    for (const auto& root : tree.roots) records.walk(root);
    records.requireApart(size);
  }
  checkExtraction(container, tree);
  return 0;
}
