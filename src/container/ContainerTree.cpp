#include "container/ContainerTree.h"

#include "container/ContainerReader.h"

namespace tolvane {
namespace {

// Directories are appended to their parent's list while only their ancestors are open,
// so the pointers on the stack stay valid.
class TreeBuilder : public ContainerVisitor {
public:
  explicit TreeBuilder(ContainerTree& tree) : tree_(tree) {}

  void enterDirectory(const TDirEntry& entry) override {
    auto& siblings = open_.empty() ? tree_.roots : open_.back()->directories;
    siblings.push_back({entry.name(), {}, {}});
    open_.push_back(&siblings.back());
  }
  void leaveDirectory() override { open_.pop_back(); }
  void file(const TFileEntry& entry) override { open_.back()->files.push_back(entry); }

private:
  ContainerTree& tree_;
  std::vector<ContainerDirectory*> open_;
};

}  // namespace

ContainerTree readContainerTree(const ByteSource& source) {
  ContainerTree tree;
  TreeBuilder builder(tree);
  readContainer(source, builder);
  return tree;
}

}  // namespace tolvane
