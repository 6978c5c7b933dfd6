/*
 * Sets up the RSRC2 group box, connects its controls to their handlers, opens files and writes out
 * sounds. Opening stops playback, reads and checks the file, parses it into file_ and only then
 * enables the controls and selects the internal picture; a refused file ends in closeFile. The
 * other handlers work on file_ and fileName_, which are set together by an open. Picture export is
 * handed to ImageExport, which is given this panel as an ExportHalf and learns the list, the shown
 * picture and the name suffix from its overrides.
 */
#include "rsrc2/Rsrc2Panel.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QTimer>

#include "base/DerivedNames.h"
#include "base/Files.h"
#include "ui/Guard.h"
#include "ui/ImageExport.h"
#include "ui/PathText.h"
#include "ui/PictureImage.h"
#include "ui_Rsrc2Panel.h"

namespace {

// A button's position in the list becomes its id, and exportSuffix switches on those ids, so the
// order of the buttons passed in matters. The QButtonGroup is a child of the group box, which
// deletes it.
QButtonGroup* radioItems(QGroupBox* group, const QList<QRadioButton*>& buttons) {
  auto* items = new QButtonGroup(group);
  items->setExclusive(true);
  for (int index = 0; index < buttons.size(); ++index) items->addButton(buttons[index], index);
  return items;
}

}  // namespace

Rsrc2Panel::Rsrc2Panel(Platform& platform, StatusText showStatus, ImageExport& imageExport,
                       QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::Rsrc2Panel>()), platform_(platform),
      showStatus_(std::move(showStatus)), imageExport_(imageExport) {
  // Creates the widgets that everything below uses, so it has to come first.
  ui->setupUi(this);
  RSRC2ImgRadioGrpItems = radioItems(ui->RSRC2ImgRadioGrp,
                                     {ui->RSRC2ImgRadioGrpItem0, ui->RSRC2ImgRadioGrpItem1,
                                      ui->RSRC2ImgRadioGrpItem2});
  AnimsRadioGrpItems = radioItems(ui->AnimsRadioGrp, {ui->AnimsRadioGrpItem0, ui->AnimsRadioGrpItem1,
                                                      ui->AnimsRadioGrpItem2, ui->AnimsRadioGrpItem3});
  // An animation is selected from the start, while the picture choice gets its selection when a
  // file opens. setChecked sends no idClicked, so no handler runs.
  ui->AnimsRadioGrpItem0->setChecked(true);
  // Text typed into the frame list never becomes an entry: entries are the frames.
  ui->AnimsListCmb->setInsertPolicy(QComboBox::NoInsert);

  OpenRSRC2Dlg.filter = QStringLiteral("RSRC2 file (*.cnt) | *.cnt");
  OpenRSRC2Dlg.defaultExt = QStringLiteral("CNT");
  OpenRSRC2Dlg.pathMustExist = true;
  OpenRSRC2Dlg.fileMustExist = true;

  // Only set up here, not started; as a child of the panel it is deleted with it.
  RSRC2Timer = new QTimer(this);
  RSRC2Timer->setObjectName(QStringLiteral("RSRC2Timer"));
  RSRC2Timer->setInterval(1000);
  // A coarse timer may be 5 % late: 25 ms on a frame of half a second.
  RSRC2Timer->setTimerType(Qt::PreciseTimer);
  // ExportHalf is a private base, so only the panel's own code can pass the panel as one.
  imageExport_.addHalf(1, *this);
  connectHandlers();
}

// Defined here because deleting the form needs the complete Ui::Rsrc2Panel, which the header only
// declares.
Rsrc2Panel::~Rsrc2Panel() = default;

QPushButton* Rsrc2Panel::changeAllButton() const { return ui->ChangeAllRSRC2Btn; }

void Rsrc2Panel::connectHandlers() {
  connect(ui->OpenRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::OpenRSRC2BtnClick));
  connect(RSRC2ImgRadioGrpItems, &QButtonGroup::idClicked, this,
          guarded(platform_, this, &Rsrc2Panel::RSRC2ImgRadioGrpClick));
  connect(AnimsRadioGrpItems, &QButtonGroup::idClicked, this,
          guarded(platform_, this, &Rsrc2Panel::AnimsRadioGrpClick));
  // A combo box's change is what the user picks or types, never a change made in code.
  connect(ui->AnimsListCmb, &QComboBox::activated, this,
          guarded(platform_, this, &Rsrc2Panel::AnimsListCmbChange));
  // lineEdit() is null for a combo box that isn't editable, so the form must keep this one
  // editable.
  connect(ui->AnimsListCmb->lineEdit(), &QLineEdit::textEdited, this,
          guarded(platform_, this, &Rsrc2Panel::AnimsListCmbChange));
  connect(ui->PlayRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::PlayRSRC2BtnClick));
  connect(RSRC2Timer, &QTimer::timeout, this, guarded(platform_, this, &Rsrc2Panel::RSRC2TimerTimer));
  connectPlaybackStop();
  connect(ui->ChangeRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::ChangeRSRC2BtnClick));
  connect(ui->InsertRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::InsertRSRC2BtnClick));
  // Both sound buttons share a handler, which is given the button because it reads the section
  // from it.
  connect(ui->ExtractMMFInBtn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractMMFBtnClick, ui->ExtractMMFInBtn));
  connect(ui->ExtractMMFOutBtn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractMMFBtnClick, ui->ExtractMMFOutBtn));
  connect(ui->ExtractRSRC2Btn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractImgBtnClick, ui->ExtractRSRC2Btn));
  connect(ui->ExtractAllRSRC2Btn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractAllImgBtnClick, ui->ExtractAllRSRC2Btn));
}

// Handlers call this rather than test file_ themselves. The reference holds until file_ is reset
// or assigned again.
tolvane::RSRC2File& Rsrc2Panel::openFile() {
  if (!file_) throw tolvane::Error("No RSRC2 file is open");
  return *file_;
}

// The two directions differ: disabling also turns off the frame list, the animation choice and the
// play button, but enabling leaves those three as they are. The insert button is not touched
// either way.
void Rsrc2Panel::setOpenControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(ui->RSRC2ImgRadioGrp), static_cast<QWidget*>(ui->ExtractRSRC2Btn),
                           static_cast<QWidget*>(ui->ChangeRSRC2Btn), static_cast<QWidget*>(ui->ExtractMMFInBtn),
                           static_cast<QWidget*>(ui->ExtractMMFOutBtn)})
    control->setEnabled(enabled);
  if (!enabled) {
    ui->AnimsListCmb->setEnabled(false);
    ui->AnimsRadioGrp->setEnabled(false);
    ui->PlayRSRC2Btn->setEnabled(false);
  }
}

// Nothing of a refused file stays in reach: no frame list to export from, no picture.
void Rsrc2Panel::closeFile() {
  file_.reset();
  fileName_.clear();
  setOpenControlsEnabled(false);
  // setOpenControlsEnabled leaves this button alone, so it is turned off separately.
  ui->InsertRSRC2Btn->setEnabled(false);
  ui->AnimsListCmb->clear();
  showPicture(std::nullopt);
}

// The stored picture and the label change together, so that shownPicture() gives an export what is
// on the screen.
void Rsrc2Panel::showPicture(std::optional<tolvane::Picture> picture) {
  shown_ = std::move(picture);
  if (shown_)
    ui->RSRC2Img->setPixmap(imageControlPixmap(*shown_, false));
  else
    ui->RSRC2Img->clear();
}

void Rsrc2Panel::OpenRSRC2BtnClick() {
  // Stopped before anything else, or the timer could go on stepping through a file that is about
  // to be replaced.
  stopPlayback();
  ui->RSRC2Img->hide();
  // Cancelling disables the controls but leaves file_ and fileName_ as they were.
  if (!platform_.executeOpen(OpenRSRC2Dlg, window())) {
    setOpenControlsEnabled(false);
    return;
  }
  showStatus_(OpenRSRC2Dlg.fileName);
  try {
    auto image = tolvane::readWholeFile(toPath(OpenRSRC2Dlg.fileName));
    // Checked while the image is still whole, since ParseRSRC2 takes it over below. A mismatch
    // gets its own message and a plain return; any other failure is thrown on.
    if (tolvane::RSRC2Mismatch(image, image.size())) {
      platform_.messageBox(window(), QStringLiteral("El archivo seleccionado no es un RSRC2 válido"),
                           QStringLiteral("RSRC2 ERROR"), MsgIcon::Error, MsgButtons::Ok);
      closeFile();
      return;
    }
    file_ = tolvane::ParseRSRC2(std::move(image));
  } catch (...) {
    // If reading or parsing throws, file_ still holds the previous file while the status text
    // already names the new one. Closing drops the old file before the error goes on.
    closeFile();
    throw;
  }
  fileName_ = OpenRSRC2Dlg.fileName;
  setOpenControlsEnabled(true);
  // Only a field of exactly 1 counts as present; any other value leaves the choice disabled.
  ui->RSRC2ImgRadioGrpItem0->setEnabled(file_->header.HasInternal == 1);
  ui->RSRC2ImgRadioGrpItem1->setEnabled(file_->header.HasExternal == 1);
  ui->RSRC2ImgRadioGrpItem2->setEnabled(true);
  ui->RSRC2ImgRadioGrpItem0->setChecked(true);
  // Called directly because setChecked sends no idClicked. The picture, hidden at the start, is
  // shown again only once this has returned without throwing.
  RSRC2ImgRadioGrpClick();
  ui->RSRC2Img->show();
}

void Rsrc2Panel::ExtractMMFBtnClick(QObject* Sender) {
  // The form's Tag property holds the section, 0 or 1. A button without one would read as 0, the
  // startup sound.
  const int section = Sender->property("Tag").toInt();
  const auto& file = openFile();
  // Read before the target file is written, so a sound that runs past the image throws without
  // leaving a file behind. The view stays valid because file_ is not changed until the write is
  // done.
  const auto sound = tolvane::ReadRSRC2Sound(file, section);
  const auto target = tolvane::withSuffix(toPath(fileName_), tolvane::RSRC2SoundSuffix(section));
  tolvane::writeWholeFile(target, sound, tolvane::fileIdentity(toPath(fileName_)));
  platform_.messageBox(window(), QStringLiteral("Successfully extracted MMF to\n\r") + fromPath(target),
                       QStringLiteral("MMF"), MsgIcon::Information, MsgButtons::Ok);
}

void Rsrc2Panel::ExtractImgBtnClick(QObject* Sender) { imageExport_.ExtractImgBtnClick(Sender); }
void Rsrc2Panel::ExtractAllImgBtnClick(QObject* Sender) { imageExport_.ExtractAllImgBtnClick(Sender); }

QComboBox& Rsrc2Panel::exportList() { return *ui->AnimsListCmb; }
QWidget& Rsrc2Panel::exportImage() { return *ui->RSRC2Img; }
const std::optional<tolvane::Picture>& Rsrc2Panel::shownPicture() const { return shown_; }
const FileDialog& Rsrc2Panel::archiveDialog() const { return OpenRSRC2Dlg; }

QString Rsrc2Panel::exportSuffix() const {
  // Id 0 and the -1 of no selection both fall to the internal picture. For a frame the list index
  // is used as the slot, so the entries must stand in slot order: index 2 of the first animation
  // gives "1_3.BMP".
  switch (RSRC2ImgRadioGrpItems->checkedId()) {
    case 1:
      return QString::fromStdString(tolvane::RSRC2ExportSuffix(tolvane::RSRC2Target::externalPicture()));
    case 2:
      return QString::fromStdString(tolvane::RSRC2ExportSuffix(
          tolvane::RSRC2Target::frame(selectedAnimation(), std::uint32_t(ui->AnimsListCmb->currentIndex()))));
    default:
      return QString::fromStdString(tolvane::RSRC2ExportSuffix(tolvane::RSRC2Target::internalPicture()));
  }
}

// Selecting an entry in code sends no activated signal, so an export calls the list's handler
// through this to bring up the picture.
void Rsrc2Panel::showSelectedForExport() { AnimsListCmbChange(); }
