#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"
#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"
#include "container/ContainerTree.h"

// Writing a container's entries beside it, under the root entry's name.
namespace tolvane {

inline constexpr std::string_view kSizeErrorCaption = "ERROR in size";

// False for a name that would lead out of the folder it is written into: empty, "." or
// "..", or holding "/", "\" or a drive colon.
bool isSafeEntryName(std::string_view name);

// The folder that extraction writes into: the one that holds the container.
std::filesystem::path extractionFolder(const std::filesystem::path& containerPath);

// `folder` followed by each name from the root entry down (Windows-1252 names, turned into
// the host's UTF-8 file names); nullopt when any name is unsafe.
std::optional<std::filesystem::path> extractionTarget(const std::filesystem::path& folder,
                                                      std::span<const std::string> names);

// The text shown under kSizeErrorCaption for a target whose bytes run past the end.
std::string sizeErrorText(const std::filesystem::path& target);

enum class LeafResult {
  FileWritten,
  FolderMade,   // an empty directory
  UnsafeName,   // a name that would lead out of the folder: nothing done
  RunsPastEnd,  // the file's bytes run past the end of the container: its folder made, no file
  Refused,      // a link or something other than what belongs there stands at a name
};

struct LeafOutcome {
  LeafResult result;
  std::filesystem::path target;  // empty for UnsafeName
  std::string refusal;           // why, for Refused: names the folder or file refused
};

// Writes leaves of one container into one folder. Every folder level is made and opened
// relative to its parent and every file created relative to its folder, never through a
// symbolic link, so nothing lands outside the folder; the container itself is never
// written over. The folders of the last leaf stay open (the deepest kOpenFolders of them),
// so that leaves in tree order open each folder about once.
class Extractor {
public:
  // `folder` is made with its missing parents when the first leaf needs it.
  Extractor(const ByteSource& container, std::filesystem::path folder)
      : container_(container), folder_(std::move(folder)) {}

  // Writes one leaf. A refusal concerns this leaf only; any other failure (a folder or file
  // that cannot be created, a failed read or write) throws.
  LeafOutcome extract(const ContainerLeaf& leaf);

  // Folders held open at once below the target folder: a tree 1024 levels deep would
  // otherwise need more descriptors than a process may have.
  static constexpr std::size_t kOpenFolders = 32;

private:
  struct ChainFolder {
    std::string name;                     // Windows-1252, as the container holds it
    std::optional<FolderHandle> handle;   // closed once kOpenFolders deeper ones are open
  };

  // The folder below folder_ that `names` lead to, made where missing.
  const FolderHandle& folderAt(std::span<const std::string> names);
  // Opens chain_[level] in its parent, closing the one kOpenFolders levels up.
  void openLevel(std::size_t level);

  const ByteSource& container_;
  std::filesystem::path folder_;
  std::optional<FolderHandle> root_;
  std::vector<ChainFolder> chain_;  // the folders of the last leaf, from the top down
};

// Called on the calling thread with each leaf's outcome, in leaf order.
using LeafReport = std::function<void(const ContainerLeaf& leaf, const LeafOutcome& outcome)>;

// Writes `leaves` of `container` into `folder` as an Extractor does, spread over two threads
// (each with an Extractor of its own) so that making files uses both cores; `report` hears of
// each leaf in order. A leaf that fails (Extractor::extract throws) ends the extraction: the
// leaves before it are reported, then its failure is thrown; of the leaves behind it, those a
// thread had begun are written whole, the others not at all.
void extractLeaves(const ByteSource& container, const std::filesystem::path& folder,
                   std::span<const ContainerLeaf> leaves, const LeafReport& report);

}  // namespace tolvane
