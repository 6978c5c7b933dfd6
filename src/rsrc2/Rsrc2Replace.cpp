// Replacing the picture or frame on display with a picture file, and inserting frames.
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <utility>

#include "base/Files.h"
#include "base/PictureLoader.h"
#include "rsrc2/Rsrc2FrameTime.h"
#include "rsrc2/Rsrc2Panel.h"
#include "rsrc2/Rsrc2Rewrite.h"
#include "ui/PathText.h"
#include "ui/ReadAgain.h"
#include "ui/Replacement.h"
#include "ui_Rsrc2Panel.h"

tolvane::RSRC2Target Rsrc2Panel::currentTarget() const {
  switch (RSRC2ImgRadioGrpItems->checkedId()) {
    case 0:
      return tolvane::RSRC2Target::internalPicture();
    case 1:
      return tolvane::RSRC2Target::externalPicture();
    case 2:
      if (const int frame = selectedFrame(); frame >= 0)
        return tolvane::RSRC2Target::frame(selectedAnimation(), std::uint32_t(frame));
      throw tolvane::Error("No frame is selected: choose the frame to replace in the list, or add one with Insert");
    default:
      throw tolvane::Error("No picture is selected");
  }
}

void Rsrc2Panel::ChangeRSRC2BtnClick() {
  stopPlayback();
  FileDialog dialog = replacementPictureDialog();
  // The target, its record and its size are fixed before the dialog lets other events in.
  const auto target = currentTarget();
  const auto place = tolvane::RSRC2PlaceOf(openFile(), target);
  const auto size = tolvane::RSRC2PictureSize(openFile().header, target);
  // A replacement given up changes nothing; a frame that Insert added goes when Insert ends.
  if (!platform_.executeOpen(dialog, window())) return;
  std::optional<tolvane::Picture> picture;
  try {
    picture = tolvane::loadPicture(toPath(dialog.fileName), size);
  } catch (const tolvane::PictureSizeMismatch&) {
    showSizeMismatch(platform_, window());
    return;
  }
  const auto newData = tolvane::EncodeRSRC2Item(std::move(*picture), target);
  tolvane::CheckRSRC2Target(openFile(), target);
  if (newData.size() == place.size) {
    // The pixel data alone changes; a frame keeps its time whatever TimeTxt says.
    saveSameLength(tolvane::RewriteRSRC2(openFile(), target, newData, std::nullopt));
  } else {
    std::optional<std::uint32_t> duration;
    if (target.isFrame()) duration = tolvane::FrameTimeOf(ui->TimeTxt->text().toStdString());
    saveSpliced(tolvane::RewriteRSRC2(openFile(), target, newData, duration), target);
  }
  refreshAfterRewrite(target);
}

// Writes the file of the same length, which is not read back. A failed save is reported
// without the refresh, the file read again so that the page keeps what is on disk.
void Rsrc2Panel::saveSameLength(tolvane::RSRC2File rewritten) {
  try {
    tolvane::replaceFile(toPath(fileName_), rewritten.image);
  } catch (const std::exception& failure) {
    readAgainAfter(failure, [this] { readFileAgain(); });
    throw;
  }
  file_ = std::move(rewritten);
  tableBeforeInsert_.reset();  // the file now holds what the copies hold
}

// Writes the new file and reads it back; after a failed save the page shows the file as it
// still is on disk. Only a file that cannot be created has a message of its own; any other
// failure is reported after the refresh.
void Rsrc2Panel::saveSpliced(const tolvane::RSRC2File& rewritten, tolvane::RSRC2Target target) {
  try {
    tolvane::replaceFile(toPath(fileName_), rewritten.image);
  } catch (const tolvane::CannotCreateFile&) {
    showCannotCreate(platform_, window(), fileName_);
  } catch (const std::exception& failure) {
    readAgainAfter(failure, [this] { readFileAgain(); });
    refreshAfterRewrite(target);
    throw;
  }
  readFileAgain();
}

// The open file as it is on disk now; when it cannot be read, none is open.
void Rsrc2Panel::readFileAgain() {
  tableBeforeInsert_.reset();  // the copies come from the file from now on
  try {
    file_ = tolvane::LoadRSRC2(toPath(fileName_));
  } catch (...) {
    closeFile();
    throw;
  }
}

void Rsrc2Panel::refreshAfterRewrite(tolvane::RSRC2Target target) {
  const int entry = ui->AnimsListCmb->currentIndex();
  const int animation = selectedAnimation();
  RSRC2ImgRadioGrpClick();
  if (!target.isFrame()) return;
  AnimsRadioGrpItems->button(animation)->setChecked(true);
  AnimsRadioGrpClick();
  ui->AnimsListCmb->setCurrentIndex(entry);
  AnimsListCmbChange();
}

// The frame goes in only with the save that writes it: any other end of the insertion (a
// picture given up, refused or unreadable, a time that is no number, a layout that refuses
// the rewrite, a failed save) leaves the table copy as it was, so the page and the file
// agree.
void Rsrc2Panel::InsertRSRC2BtnClick() {
  stopPlayback();
  tableBeforeInsert_ = openFile().table;
  try {
    insertFrame();
  } catch (const std::exception& failure) {
    readAgainAfter(failure, [this] { dropAddedFrame(); });
    throw;
  }
  dropAddedFrame();
}

void Rsrc2Panel::insertFrame() {
  const auto slot = tolvane::InsertRSRC2Frame(openFile().table, selectedAnimation());
  AnimsRadioGrpClick();
  ui->AnimsListCmb->setCurrentIndex(int(slot));
  const QString preset = QStringLiteral("100");
  const auto time = platform_.inputQuery(QStringLiteral("Duración del frame"),
                                         QStringLiteral("Introduzca duración del frame en milisegundos:"),
                                         preset, 255, window());
  ui->TimeTxt->setText(time.value_or(preset));
  ChangeRSRC2BtnClick();
}

// Puts back the table copy from before an insertion that no save has written (a save takes
// the copies from the file) and builds the frame list without the frame.
void Rsrc2Panel::dropAddedFrame() {
  if (!tableBeforeInsert_) return;
  openFile().table = *std::exchange(tableBeforeInsert_, std::nullopt);
  AnimsRadioGrpClick();
}
