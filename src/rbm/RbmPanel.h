#pragma once

#include <QGroupBox>
#include <memory>

#include "ui/PageServices.h"
#include "ui/Platform.h"

class ImageExport;
namespace Ui {
class RbmPanel;
}

// The RBM half of the "&RBM && RSRC2" page (GroupBox3): browses an RBM image archive,
// exports and replaces its images.
class RbmPanel : public QGroupBox {
  Q_OBJECT
public:
  RbmPanel(Platform& platform, StatusText showStatus, ImageExport& imageExport,
           QWidget* parent = nullptr);
  ~RbmPanel() override;

  void OpenRBMBtnClick();
  void ImageListCmbChange();
  void TransparentChkClick();
  void ExtractImgBtnClick(QObject* Sender);
  void ExtractAllImgBtnClick(QObject* Sender);
  // Also bound to the RSRC2 half's "Replace All"; it does not look at the sender.
  void ChangeRBMBtnClick();

  FileDialog OpenRBMDlg;

private:
  void connectHandlers();

  std::unique_ptr<Ui::RbmPanel> ui;
  Platform& platform_;
  StatusText showStatus_;
  ImageExport& imageExport_;
};
