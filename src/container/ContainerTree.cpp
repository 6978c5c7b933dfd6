/*
 * Turns the reader's calls into nested directory values, and flattens such a tree into leaves that
 * carry their full name paths. The builder's open_ is the path from the current root down, so
 * files and subdirectories go to its last element, and enterDirectory must come before file or
 * leaveDirectory.
 */
#include "container/ContainerTree.h"

namespace tolvane {
namespace {

// One names vector serves the whole walk as a stack: each call pops what it pushed, and each leaf
// takes a copy of it.
void collectLeaves(const ContainerDirectory& dir, std::vector<std::string>& names,
                   std::vector<ContainerLeaf>& leaves) {
  names.push_back(dir.name);
  if (dir.empty()) leaves.push_back({names, nullptr});
  for (const auto& sub : dir.directories) collectLeaves(sub, names, leaves);
  for (const auto& file : dir.files) {
    names.push_back(file.name());
    leaves.push_back({names, &file});
    names.pop_back();
  }
  names.pop_back();
}

}  // namespace

void ContainerTreeBuilder::enterDirectory(const TDirEntry& entry) {
  auto& siblings = open_.empty() ? tree_.roots : open_.back()->directories;
  siblings.push_back({entry.name(), {}, {}});
  open_.push_back(&siblings.back());
}

void ContainerTreeBuilder::leaveDirectory() { open_.pop_back(); }

void ContainerTreeBuilder::file(const TFileEntry& entry) { open_.back()->files.push_back(entry); }

ContainerTree readContainerTree(const ByteSource& source) {
  ContainerTree tree;
  ContainerTreeBuilder builder(tree);
  readContainer(source, builder);
  return tree;
}

std::vector<std::string> splitEntryPath(std::string_view path) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    // Without a further slash, npos - start still exceeds what is left, so substr takes the rest.
    // "a//b" gives "a", "", "b"; an empty path gives one empty name.
    names.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

std::vector<ContainerLeaf> leavesBelow(const ContainerDirectory& dir, std::vector<std::string> above) {
  std::vector<ContainerLeaf> leaves;
  collectLeaves(dir, above, leaves);
  return leaves;
}

std::vector<ContainerLeaf> leavesOf(const ContainerTree& tree) {
  std::vector<ContainerLeaf> leaves;
  std::vector<std::string> names;
  for (const auto& root : tree.roots) collectLeaves(root, names, leaves);
  return leaves;
}

}  // namespace tolvane
