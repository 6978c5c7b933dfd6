#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "container/ContainerBuilder.h"

// The order in which a planned container's folders are opened and its files taken: the order
// of the walk that listed them (a folder's subfolders, each with everything below it, then
// its own files), which puts the files' bytes in the order of their DataOffsets.
namespace tolvane {

struct PackStep {
  const FolderEntry* listed;
  const ListedEntry* file;  // null for a folder
  std::size_t folder;       // the folder's slot (see PackSteps), or the one that holds the file
  std::size_t parent;       // for a folder, the slot of the folder that holds it
};

struct PackSteps {
  std::vector<PackStep> steps;
  // By slot, the last step that needs the folder (for its files or its subfolders); slot 0 is
  // the packed folder.
  std::vector<std::size_t> lastUse;
  // By slot, the folder's number in the plan's FolderWatch.
  std::vector<std::optional<std::size_t>> watched;
};

PackSteps packSteps(const PlannedFolder& root);

// The folders open while steps are taken, each closed once its last step is done.
class OpenFolders {
public:
  OpenFolders(const PackSteps& steps, const FolderReader& packed);

  // Null until the folder's step put it there.
  const std::shared_ptr<const FolderReader>& at(std::size_t slot) const { return open_[slot]; }
  void put(std::size_t slot, FolderReader folder);
  // Closes the folders whose last step `index` was.
  void done(std::size_t index);

private:
  const PackSteps& steps_;
  std::vector<std::shared_ptr<const FolderReader>> open_;
};

}  // namespace tolvane
