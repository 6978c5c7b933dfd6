#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "container/ContainerFormat.h"
#include "container/ContainerReader.h"
#include "container/ContainerSource.h"

// A container's tree held as values: what the command line lists and extracts, and what
// the explorer extracts from.
namespace tolvane {

struct ContainerDirectory {
  std::string name;  // trimmed, Windows-1252
  std::vector<ContainerDirectory> directories;
  std::vector<TFileEntry> files;

  bool empty() const { return directories.empty() && files.empty(); }
};

struct ContainerTree {
  std::vector<ContainerDirectory> roots;
};

// Builds a tree from what a reader reports: enterDirectory at the top level adds a root.
// What was reported before a failure stays in the tree.
class ContainerTreeBuilder : public ContainerVisitor {
public:
  explicit ContainerTreeBuilder(ContainerTree& tree) : tree_(tree) {}
  void enterDirectory(const TDirEntry& entry) override;
  void leaveDirectory() override;
  void file(const TFileEntry& entry) override;

private:
  ContainerTree& tree_;
  // Directories are appended to their parent's list while only their ancestors are open,
  // so these pointers stay valid.
  std::vector<ContainerDirectory*> open_;
};

ContainerTree readContainerTree(const ByteSource& source);

// The names of an entry's path, "root/dir/file" (names joined with "/" from the root entry
// down, as the command line takes them): one name between each two "/", empty ones too.
std::vector<std::string> splitEntryPath(std::string_view path);

// What extraction writes: a file, or a directory without children, with the names from
// its root entry down.
struct ContainerLeaf {
  std::vector<std::string> names;
  const TFileEntry* file = nullptr;  // null for an empty directory; points into the tree
};

// The leaves at and below `dir` in tree order: `dir` itself when it is empty, then the
// leaves of its subdirectories in entry order, then its files. `above` holds the names of
// dir's ancestors.
std::vector<ContainerLeaf> leavesBelow(const ContainerDirectory& dir,
                                       std::vector<std::string> above = {});
// The leaves of every root, in order.
std::vector<ContainerLeaf> leavesOf(const ContainerTree& tree);

}  // namespace tolvane
