#include "container/Extraction.h"

#include "base/Cp1252.h"
#include "base/Errors.h"

namespace tolvane {

bool isSafeEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

std::filesystem::path extractionFolder(const std::filesystem::path& containerPath) {
  const auto folder = containerPath.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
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

const FolderHandle& Extractor::folderAt(std::span<const std::string> names) {
  if (!root_) root_ = FolderHandle::open(folder_, true);
  std::size_t shared = 0;
  while (shared < open_.size() && shared < names.size() && open_[shared].first == names[shared])
    ++shared;
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(shared), open_.end());
  for (std::size_t i = shared; i < names.size(); ++i) {
    const FolderHandle& parent = i == 0 ? *root_ : open_.back().second;
    auto sub = parent.subfolder(cp1252ToUtf8(names[i]));
    open_.emplace_back(names[i], std::move(sub));
  }
  return names.empty() ? *root_ : open_[names.size() - 1].second;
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

}  // namespace tolvane
