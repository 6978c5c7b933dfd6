// Extraction from the explorer page: the selected file, or every file and empty folder.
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

bool ExplorerPage::ExtractNode(const QTreeWidgetItem* node, const QString& containerPath) {
  const auto target = extractionTarget(extractionFolder(toPath(containerPath)), namesFromRoot(node));
  if (!target) return false;
  const TFileEntry* entry = fileEntryOf(node);
  if (!entry) {
    createFolders(*target);
    return false;
  }
  const FileSource container(toPath(containerPath));
  if (extractFile(container, *entry, *target) == FileExtraction::RunsPastEnd) {
    platform_.messageBox(nullptr, QString::fromUtf8(sizeErrorText(*target)),
                         QString::fromUtf8(kSizeErrorCaption), MsgIcon::Error, MsgButtons::Ok);
    return false;
  }
  return true;
}

void ExplorerPage::ExtractBtnClick() {
  const QTreeWidgetItem* node = ui->TreeView1->currentItem();
  if (!fileEntryOf(node)) return;
  if (ExtractNode(node, OpenDialog1.fileName))
    platform_.messageBox(window(), QStringLiteral("File extracted successfully   "),
                         QStringLiteral("Extracted file  "), MsgIcon::Information, MsgButtons::Ok);
}

// Every node without children, in tree order: the files and the empty folders.
void ExplorerPage::extractLeaves(const QTreeWidgetItem* node) {
  if (node->childCount() == 0) {
    ExtractNode(node, OpenDialog1.fileName);
    return;
  }
  for (int i = 0; i < node->childCount(); ++i) extractLeaves(node->child(i));
}

void ExplorerPage::ExtractAllBtnClick() {
  const auto answer = platform_.messageBox(window(), QStringLiteral("Extract all files?                 "),
                                           QStringLiteral("Extract All "), MsgIcon::Question,
                                           MsgButtons::YesNo);
  if (answer != MsgResult::Yes) return;
  for (int i = 0; i < ui->TreeView1->topLevelItemCount(); ++i)
    extractLeaves(ui->TreeView1->topLevelItem(i));
  platform_.messageBox(window(), QStringLiteral("Extraction complete. "), QStringLiteral("ZVQ"),
                       MsgIcon::Information, MsgButtons::Ok);
}
