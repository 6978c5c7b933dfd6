#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Files.h"

// Which names of some folders changed since the folders were first watched, as the kernel
// tells it (inotify), so that names nothing changed need not be looked up again one by one:
// a system call a name is much of what packing many small files costs. Where the kernel
// cannot be relied on to tell, a name counts as changed and the caller looks at it as it
// would without a watch: a folder on a file system that may change from elsewhere (a network
// or FUSE file system, an overlay) or that cannot be watched (the user's allowance of watches
// spent), a folder removed or moved since, events lost to a full queue, and a file with more
// than one name, which may change through a folder not watched.
namespace tolvane {

class FolderWatch {
public:
  FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching `folder`, before its entries are looked at; returns its number, nullopt
  // when it is not watched. Safe from several threads at once, not beside catchUp or
  // unchanged.
  std::optional<std::size_t> add(const FolderReader& folder);
  // Takes in what the kernel has told since the last call: unchanged() answers for then.
  void catchUp();
  // True when nothing changed `listed` (by its name) in the watched folder `folder` between
  // the folder's add() and the last catchUp().
  bool unchanged(std::optional<std::size_t> folder, const FolderEntry& listed) const;

private:
  FileDescriptor events_;
  std::mutex adding_;
  std::unordered_map<int, std::size_t> folderOf_;  // by watch descriptor
  std::vector<bool> lost_;                         // by folder: every name counts as changed
  std::unordered_set<std::string> changed_;        // folder number and name
  bool overflowed_ = false;
};

}  // namespace tolvane
