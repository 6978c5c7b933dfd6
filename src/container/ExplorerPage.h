#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>
#include <memory>

#include "main/PageServices.h"
#include "main/Platform.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
namespace Ui {
class ExplorerPage;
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

private:
  void connectHandlers();

  std::unique_ptr<Ui::ExplorerPage> ui;
  Platform& platform_;
  StatusText showStatus_;
};
