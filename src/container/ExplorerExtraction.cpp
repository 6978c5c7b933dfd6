// Extraction from the explorer page: the selected file, or every file and empty folder.
#include <set>
#include <string>
#include <vector>

#include "container/ContainerSource.h"
#include "container/ExplorerPage.h"
#include "container/Extraction.h"
#include "ui/PathText.h"
#include "ui/QtText.h"
#include "ui_ExplorerPage.h"

using namespace tolvane;

namespace {

// The node's name and its ancestors', from the top-level node down, as the container
// holds them.
std::vector<std::string> namesFromRoot(const QTreeWidgetItem* node) {
  std::vector<std::string> names;
  for (; node; node = node->parent()) names.insert(names.begin(), toCp1252(node->text(0)).value_or(""));
  return names;
}

}  // namespace

bool ExplorerPage::reportExtraction(const LeafOutcome& outcome) {
  switch (outcome.result) {
    case LeafResult::FileWritten:
      return true;
    case LeafResult::FolderMade:
    case LeafResult::UnsafeName:
      return false;
    case LeafResult::RunsPastEnd:
      platform_.messageBox(nullptr, QString::fromUtf8(sizeErrorText(outcome.target)),
                           QString::fromUtf8(kSizeErrorCaption), MsgIcon::Error, MsgButtons::Ok);
      return false;
    case LeafResult::Refused:
      platform_.messageBox(nullptr, QString::fromUtf8(outcome.refusal), QStringLiteral("ERROR"),
                           MsgIcon::Error, MsgButtons::Ok);
      return false;
  }
  return false;
}

bool ExplorerPage::ExtractNode(const QTreeWidgetItem* node, const QString& containerPath) {
  const ContainerLeaf leaf{namesFromRoot(node), fileEntryOf(node)};
  if (!extractionTarget({}, leaf.names)) return false;  // not a byte is read for such a name
  const FileSource container(toPath(containerPath));
  Extractor extractor(container, extractionFolder(toPath(containerPath)));
  return reportExtraction(extractor.extract(leaf));
}

void ExplorerPage::ExtractBtnClick() {
  const QTreeWidgetItem* node = ui->TreeView1->currentItem();
  if (!fileEntryOf(node)) return;
  if (ExtractNode(node, OpenDialog1.fileName))
    platform_.messageBox(window(), QStringLiteral("File extracted successfully   "),
                         QStringLiteral("Extracted file  "), MsgIcon::Information, MsgButtons::Ok);
}

void ExplorerPage::ExtractAllBtnClick() {
  const auto answer = platform_.messageBox(window(), QStringLiteral("Extract all files?                 "),
                                           QStringLiteral("Extract All "), MsgIcon::Question,
                                           MsgButtons::YesNo);
  if (answer != MsgResult::Yes) return;
  // Every node without children, in tree order: the files and the empty folders.
  const auto leaves = leavesOf(tree_);
  if (!leaves.empty()) {
    const auto path = toPath(OpenDialog1.fileName);
    const FileSource container(path);
    // A link in place of a folder refuses every entry below it: it is shown once.
    std::set<std::string> refusalsShown;
    extractLeaves(container, extractionFolder(path), leaves, [&](const ContainerLeaf&, const LeafOutcome& outcome) {
      if (outcome.result == LeafResult::Refused && !refusalsShown.insert(outcome.refusal).second) return;
      reportExtraction(outcome);
    });
  }
  platform_.messageBox(window(), QStringLiteral("Extraction complete. "), QStringLiteral("ZVQ"),
                       MsgIcon::Information, MsgButtons::Ok);
}
