// "&Replace" of the RBM half: the selected image's pixels from a picture file of the same
// size, encoded unpacked in the image's BitFormat, written back with the whole archive.
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"
#include "rbm/RbmPanel.h"
#include "rbm/RbmSplice.h"
#include "ui/CodecMessages.h"
#include "ui/PathText.h"
#include "ui/ReadAgain.h"
#include "ui/Replacement.h"
#include "ui_RbmPanel.h"

void RbmPanel::ChangeRBMBtnClick() {
  // A fresh dialog on every click: no file name is remembered.
  FileDialog dialog = replacementPictureDialog();
  if (!platform_.executeOpen(dialog, window())) return;
  const int k = selectedImage();
  if (k < 0) return;
  const auto header = open_->archive.imageHeader(std::size_t(k));
  auto picture = loadReplacement(dialog.fileName, header);
  if (!picture) return;
  const auto stream =
      tolvane::EncodeBitmap(*picture, header.codecBitFormat(), false, codecMessageBoxes(platform_));
  if (!stream) return;
  saveArchive(tolvane::RbmSplice(open_->archive.bytes(), std::size_t(k), stream->bytes()),
              stream->size() == header.ImageDataSize);
}

// The picture in `file`, of the image's size; nullopt once a message has said why not. A
// BitFormat the codecs do not take is told before a picture of another size.
std::optional<tolvane::Picture> RbmPanel::loadReplacement(const QString& file,
                                                          const tolvane::TRBMImageHeader& header) {
  try {
    return tolvane::loadPicture(toPath(file), tolvane::PictureSize{header.Width, header.Height});
  } catch (const tolvane::PictureSizeMismatch&) {
    if (!header.hasCodecBitFormat()) {
      codecMessageBoxes(platform_)(tolvane::kEncodeUnknownFormat);
      return std::nullopt;
    }
    showSizeMismatch(platform_, window());
    ImageListCmbChange();
    return std::nullopt;
  }
}

// Replaces the archive file with the spliced archive and reads it again, whether the write
// succeeded or not, so that the archive in memory is always the file on disk. Only a
// changed length answers a file that cannot be created with a message of its own.
void RbmPanel::saveArchive(const tolvane::RbmSplice& splice, bool sameLength) {
  const QString path = open_->path;
  try {
    splice.save(toPath(path));
  } catch (const tolvane::CannotCreateFile& e) {
    readAgainAfter(e, [this] { readArchiveAgain(); });
    if (sameLength) throw;
    showCannotCreate(platform_, window(), path);
    ImageListCmbChange();
    return;
  } catch (const std::exception& e) {
    readAgainAfter(e, [this] { readArchiveAgain(); });
    throw;
  }
  readArchiveAgain();
  ImageListCmbChange();
}

void RbmPanel::readArchiveAgain() {
  const QString path = open_->path;
  try {
    open_->archive = tolvane::RbmArchive::load(tolvane::readWholeFile(toPath(path)), path.toStdString());
  } catch (...) {
    closeArchive();
    throw;
  }
  if (std::size_t(ui->ImageListCmb->count()) != open_->archive.imageCount()) listImages();
}
