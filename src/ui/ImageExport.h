#pragma once

#include <QString>
#include <array>
#include <optional>

#include "base/Picture.h"
#include "ui/Platform.h"

class QComboBox;
class QObject;
class QWidget;

// What one half of the "&RBM && RSRC2" page gives the export of its shown picture.
class ExportHalf {
public:
  virtual ~ExportHalf() = default;
  // The half's item list (ImageListCmb, AnimsListCmb) and image control (RBMImg, RSRC2Img).
  virtual QComboBox& exportList() = 0;
  virtual QWidget& exportImage() = 0;
  // The picture the image control holds, in its own pixel format; nullopt when it is empty.
  virtual const std::optional<tolvane::Picture>& shownPicture() const = 0;
  // The end of the derived file name for the item shown: "3.BMP", "_LCD.BMP", "2_5.BMP".
  virtual QString exportSuffix() const = 0;
  // The half's open dialog: its file name is the archive the names derive from.
  virtual const FileDialog& archiveDialog() const = 0;
  // Runs the list's change handler on the selected item. An item that cannot be shown ends
  // in a tolvane::Error saying which item and why (after the half's own message, if it has
  // one); "Extract All" skips it and names it at the end.
  virtual void showSelectedForExport() = 0;
};

// Export of the picture shown on the RBM half (Tag 0) or the RSRC2 half (Tag 1): one
// save-picture dialog (SaveImgDlg) shared by both halves, keeping its last file name
// between uses. The halves' "Extract" and "Extract All" buttons call the two handlers with
// themselves as sender.
class ImageExport {
public:
  explicit ImageExport(Platform& platform);
  void addHalf(int tag, ExportHalf& half);

  // Saves the shown picture as BMP under a name the user chooses, derived from the archive.
  void ExtractImgBtnClick(QObject* Sender);
  // Saves every item of the sender's half under its derived name, without asking. Items that
  // cannot be shown are skipped; an Error at the end names each of them and why.
  void ExtractAllImgBtnClick(QObject* Sender);

  FileDialog SaveImgDlg;

private:
  ExportHalf& halfOf(QObject* sender) const;
  // Exports the shown item of `half`, asking for the target when `ask` is set.
  void exportShown(ExportHalf& half, bool ask);

  Platform& platform_;
  std::array<ExportHalf*, 2> halves_{};
};
