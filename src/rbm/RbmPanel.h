#pragma once

#include <QGroupBox>
#include <exception>
#include <memory>
#include <optional>

#include "base/Picture.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmSplice.h"
#include "ui/ImageExport.h"
#include "ui/PageServices.h"
#include "ui/Platform.h"

namespace Ui {
class RbmPanel;
}

// The RBM half of the "&RBM && RSRC2" page (GroupBox3): browses an RBM image archive,
// exports and replaces its images.
class RbmPanel : public QGroupBox, public ExportHalf {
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

  // What the picture export reads of this half.
  QComboBox& exportList() override;
  QWidget& exportImage() override;
  const std::optional<tolvane::Picture>& shownPicture() const override { return shown_; }
  QString exportSuffix() const override;
  const FileDialog& archiveDialog() const override { return OpenRBMDlg; }
  void showSelectedForExport() override;

private:
  // The archive open on the page: the file it was read from and its bytes, header and index.
  struct OpenArchive {
    QString path;
    tolvane::RbmArchive archive;
  };

  void connectHandlers();
  void setArchiveControlsEnabled(bool enabled);
  // The state after a cancelled or failed open: controls disabled, picture hidden, and no
  // archive that a later export or replacement could take for the file on disk.
  void closeArchive();
  void listImages();
  // The image the list selects: its current item, or the item whose number has been typed
  // into it; -1 for none.
  int selectedImage() const;
  // Shows the selected image; false when it could not be shown (a check failed, its
  // BitFormat is unknown, or nothing is selected).
  bool showSelected();
  void showInfo(const tolvane::TRBMImageHeader& header);
  void drawShown();

  // The replacement (RbmReplace.cpp).
  std::optional<tolvane::Picture> loadReplacement(const QString& file,
                                                  const tolvane::TRBMImageHeader& header);
  void saveArchive(const tolvane::RbmSplice& splice, bool sameLength);
  void readArchiveAgain();

  std::unique_ptr<Ui::RbmPanel> ui;
  Platform& platform_;
  StatusText showStatus_;
  ImageExport& imageExport_;
  std::optional<OpenArchive> open_;
  std::optional<tolvane::Picture> shown_;  // what RBMImg holds
};
