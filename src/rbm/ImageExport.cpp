/*
 * Presets the save-picture dialog: Bitmaps is the fourth of its four filters, which agrees with
 * the default extension BMP.
 */
#include "rbm/ImageExport.h"

ImageExport::ImageExport() {
  SaveImgDlg.filter = QStringLiteral(
      "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|"
      "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
  SaveImgDlg.filterIndex = 4;
  SaveImgDlg.defaultExt = QStringLiteral("BMP");
  SaveImgDlg.overwritePrompt = true;
  SaveImgDlg.pathMustExist = true;
}
