/*
 * Sets up the dialog that picks a replacement picture and shows the errors that can follow. Both
 * messages go through one helper, which gives them the same caption, icon and single OK button.
 */
#include "ui/Replacement.h"

namespace {

void errorBox(Platform& platform, QWidget* owner, const QString& text) {
  platform.messageBox(owner, text, QStringLiteral("ERROR"), MsgIcon::Error, MsgButtons::Ok);
}

}  // namespace

FileDialog replacementPictureDialog() {
  FileDialog dialog;
  dialog.filter = QStringLiteral(
      "Archivos BMP (*.BMP) |*.BMP| Archivos JPEG (*.JPG;*.JPEG) |*.JPG;*.JPEG| Archivos PNG (*.PNG) |*.PNG");
  dialog.pathMustExist = true;
  dialog.fileMustExist = true;
  return dialog;
}

void showSizeMismatch(Platform& platform, QWidget* owner) {
  errorBox(platform, owner, QStringLiteral("ERROR: La imagen a introducir no mide lo mismo que la original."));
}

// The path is put between the quotes as given, and the hint starts on a new line.
void showCannotCreate(Platform& platform, QWidget* owner, const QString& path) {
  errorBox(platform, owner,
           QStringLiteral("No se pudo crear el fichero \"") + path +
               QStringLiteral("\".\r\nCompruebe que no est\u00e1 intentando sobreescribir un fichero de "
                              "solo lectura"));
}
