#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "base/ByteStream.h"
#include "container/ContainerFormat.h"
#include "container/ContainerTree.h"
#include "ui/FileIcons.h"
#include "ui/PageServices.h"
#include "ui/Platform.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
namespace Ui {
class ExplorerPage;
}
namespace tolvane {
struct LeafOutcome;
}

// The "&Filesystem explorer" page (MainSht): opens a resource container, shows its tree,
// previews and extracts its files, and packs a folder into a new container.
class ExplorerPage : public QWidget {
  Q_OBJECT
public:
  ExplorerPage(Platform& platform, StatusText showStatus, QWidget* parent = nullptr);
  ~ExplorerPage() override;

  void Button1Click();
  void TreeView1Change(QTreeWidgetItem* node);
  void TreeView1ContextPopup(const QPoint& position);
  void Visualizar1Click();
  void ExtractBtnClick();
  void ExtractAllBtnClick();
  void NewRSRCBtnClick();
  void SpeedButton1Click();

  FileDialog OpenDialog1;
  FileDialog SaveDialog1;
  QMenu* PopupMenu1;
  QAction* Visualizar1;
  QList<QIcon> ImageList1;  // 16 x 16 file-type icons of TreeView1

  // Each node's index in ImageList1 (image 0, the folder, for directories).
  static constexpr int ImageIndexRole = Qt::UserRole + 1;
  // The entry attached to a file node; null for a directory node or no node.
  static const tolvane::TFileEntry* fileEntryOf(const QTreeWidgetItem* node);

private:
  void connectHandlers();
  void addRoots(const tolvane::ByteSource& container);
  // Also tells `model` (tree_'s builder) every entry it adds a node for.
  void AddChild(tolvane::ContainerReader& container, std::uint32_t recordOffset, QTreeWidgetItem* parent,
                tolvane::ContainerVisitor& model);
  tolvane::ByteStream ReadEntryData(const QTreeWidgetItem* node, const QString& containerPath);
  bool ExtractNode(const QTreeWidgetItem* node, const QString& containerPath);
  // Shows what keeps a node from being written; true when its file was written.
  bool reportExtraction(const tolvane::LeafOutcome& outcome);
  int imageFor(const FileTypeIcon& icon);
  void setImage(QTreeWidgetItem* node, int image);
  void setExtractButtonsEnabled(bool enabled);
  void loadIntoMemo(const tolvane::ByteStream& bytes);
  void showFileInfo(const QString& name, const QString& size);

  std::unique_ptr<Ui::ExplorerPage> ui;
  Platform& platform_;
  StatusText showStatus_;
  FileIcons fileIcons_;
  QHash<QString, int> iconCache_;  // icon identity -> index in ImageList1; only grows
  tolvane::ContainerTree tree_;     // what TreeView1 shows, as values: what Extract All writes
};
