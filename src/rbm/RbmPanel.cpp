/*
 * Opens an RBM archive, lists its images by number and shows the selected one with its header
 * values. A successful open fills open_, listImages then fills the list, and showSelected inspects
 * the chosen image, writes the grid, decodes the pixels into shown_ and draws them. The picture
 * export reads the same list and picture through the ExportHalf overrides. While open_ is empty,
 * selectedImage answers -1 and showSelected does nothing.
 */
#include "rbm/RbmPanel.h"

#include <QLineEdit>
#include <QStringList>

#include "base/Errors.h"
#include "base/Files.h"
#include "ui/CodecMessages.h"
#include "ui/Guard.h"
#include "ui/ImageExport.h"
#include "ui/PathText.h"
#include "ui/PictureImage.h"
#include "ui_RbmPanel.h"

namespace {

QString trueFalse(std::uint32_t value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

RbmPanel::RbmPanel(Platform& platform, StatusText showStatus, ImageExport& imageExport,
                   QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::RbmPanel>()), platform_(platform),
      showStatus_(std::move(showStatus)), imageExport_(imageExport) {
  ui->setupUi(this);
  ui->RBMInfoVal->setColumnWidth(0, 96);
  ui->RBMInfoVal->setColumnWidth(1, 115);
  // A fresh QTableWidget cell has no item, and showInfo dereferences the items of column 1, so
  // they must exist before the first image is shown. The table owns them.
  for (int row = 0; row < ui->RBMInfoVal->rowCount(); ++row)
    ui->RBMInfoVal->setItem(row, 1, new QTableWidgetItem());
  // The list holds the image numbers only: text typed into it selects, never adds.
  ui->ImageListCmb->setInsertPolicy(QComboBox::NoInsert);

  OpenRBMDlg.filter = QStringLiteral("RBM file (*.rbm) | *.rbm");
  OpenRBMDlg.defaultExt = QStringLiteral("RBM");
  OpenRBMDlg.pathMustExist = true;
  OpenRBMDlg.fileMustExist = true;
  imageExport_.addHalf(0, *this);
  connectHandlers();
}

RbmPanel::~RbmPanel() = default;

void RbmPanel::connectHandlers() {
  connect(ui->OpenRBMBtn, &QPushButton::clicked, this, guarded(platform_, this, &RbmPanel::OpenRBMBtnClick));
  connect(ui->TransparentChk, &QCheckBox::clicked, this,
          guarded(platform_, this, &RbmPanel::TransparentChkClick));
  // A combo box's change is what the user picks or types, never a change made in code.
  connect(ui->ImageListCmb, &QComboBox::activated, this,
          guarded(platform_, this, &RbmPanel::ImageListCmbChange));
  // textEdited reports every keystroke, so a typed number is looked up without Enter being
  // pressed. lineEdit() is null unless the list is editable, so the form has to keep it so.
  connect(ui->ImageListCmb->lineEdit(), &QLineEdit::textEdited, this,
          guarded(platform_, this, &RbmPanel::ImageListCmbChange));
  // The button is bound as the extra argument and arrives in the handler as Sender, which is
  // passed on to imageExport_.
  connect(ui->ExtractRBMBtn, &QPushButton::clicked, this,
          guarded(platform_, this, &RbmPanel::ExtractImgBtnClick, ui->ExtractRBMBtn));
  connect(ui->ExtractAllRBMBtn, &QPushButton::clicked, this,
          guarded(platform_, this, &RbmPanel::ExtractAllImgBtnClick, ui->ExtractAllRBMBtn));
  connect(ui->ChangeRBMBtn, &QPushButton::clicked, this,
          guarded(platform_, this, &RbmPanel::ChangeRBMBtnClick));
  connect(ui->Button2, &QPushButton::clicked, this, guarded(platform_, this, &RbmPanel::ChangeRBMBtnClick));
}

void RbmPanel::setArchiveControlsEnabled(bool enabled) {
  const std::initializer_list<QWidget*> controls = {ui->ExtractRBMBtn, ui->ExtractAllRBMBtn, ui->ChangeRBMBtn,
                                                    ui->TransparentChk, ui->ImageListCmb,     ui->RBMInfoVal};
  for (QWidget* control : controls) control->setEnabled(enabled);
}

void RbmPanel::closeArchive() {
  open_.reset();
  setArchiveControlsEnabled(false);
  ui->RBMImg->hide();
}

void RbmPanel::OpenRBMBtnClick() {
  ui->RBMImg->hide();
  if (!platform_.executeOpen(OpenRBMDlg, window())) {
    setArchiveControlsEnabled(false);
    return;
  }
  // Until the chosen file has passed every check the page has no archive.
  closeArchive();
  const QString path = OpenRBMDlg.fileName;
  auto bytes = tolvane::readWholeFile(toPath(path));
  showStatus_(path);
  auto archive = tolvane::RbmArchive::open(std::move(bytes), path.toStdString());
  if (!archive) {
    platform_.messageBox(window(), QStringLiteral("Valores Header Diferentes"),
                         QStringLiteral("Valores diferentes"), MsgIcon::None, MsgButtons::Ok);
    return;
  }
  // Filled before the calls below, because listImages dereferences open_ and selectedImage tests
  // it.
  open_.emplace(OpenArchive{path, std::move(*archive)});
  ui->RBMImg->show();
  setArchiveControlsEnabled(true);
  listImages();
  // Filling the list in code raises neither of the connected signals, so the first image needs
  // this explicit call.
  ImageListCmbChange();
}

void RbmPanel::listImages() {
  QStringList numbers;
  const auto count = open_->archive.imageCount();
  numbers.reserve(qsizetype(count));
  // The list counts from 1 while the archive counts from 0, so an item's index is the image's
  // number in the archive: "3" sits at index 2.
  for (std::size_t number = 1; number <= count; ++number) numbers << QString::number(number);
  ui->ImageListCmb->clear();
  ui->ImageListCmb->addItems(numbers);
  ui->ImageListCmb->setCurrentIndex(numbers.isEmpty() ? -1 : 0);
}

// Typing does not move currentIndex. With "1" selected and "3" typed, the index is still 0 but its
// text differs from the current text, so findText looks up "3" and gives 2. The match is exact:
// "03" finds nothing and gives -1.
int RbmPanel::selectedImage() const {
  if (!open_) return -1;
  const QComboBox& list = *ui->ImageListCmb;
  int selected = list.currentIndex();
  if (selected < 0 || list.itemText(selected) != list.currentText())
    selected = list.findText(list.currentText(), Qt::MatchExactly);
  // An index at or past the archive's image count also counts as no selection, so callers may
  // index the archive with any result that is not negative.
  return selected < int(open_->archive.imageCount()) ? selected : -1;
}

void RbmPanel::ImageListCmbChange() { showSelected(); }

// The steps run from the cheapest failure to the decoder. A failed entry or image check returns
// before the grid is touched, and an image that decodes to nothing still gets its header values
// shown.
bool RbmPanel::showSelected() {
  const int k = selectedImage();
  if (k < 0) return false;
  const auto& archive = open_->archive;
  const auto info = archive.inspect(std::size_t(k));
  switch (info.status) {
    case tolvane::RbmImageStatus::EntryCheck:
      platform_.messageBox(window(), QStringLiteral("ERROR: Valores SubHeader Diferentes"),
                           QStringLiteral("SubHeader ERROR"), MsgIcon::Error, MsgButtons::Ok);
      return false;
    case tolvane::RbmImageStatus::ImageCheck:
      platform_.messageBox(window(), QStringLiteral("Valores SubImgInfo Diferentes"),
                           QStringLiteral("Valores diferentes"), MsgIcon::None, MsgButtons::Ok);
      return false;
    default:
      break;
  }
  // An image header past the end of the file is a failure before the grid changes.
  if (!info.header) throw tolvane::Error(info.problem);
  showInfo(*info.header);
  // A read error that comes with a header is thrown only after showInfo, so the grid already
  // describes the image that failed.
  if (info.status == tolvane::RbmImageStatus::ReadError) throw tolvane::Error(info.problem);
  // A BitFormat the codecs do not know ends in their own message, through the decoder.
  shown_ = archive.decodeImage(std::size_t(k), *info.header, codecMessageBoxes(platform_));
  drawShown();
  return shown_.has_value();
}

// Turns the false of showSelected into an exception, so an export cannot carry on with an image
// that was not shown.
void RbmPanel::showSelectedForExport() {
  if (showSelected()) return;
  // The browser has said what it found, if anything; the archive says why in words.
  throw tolvane::Error(open_->archive.inspect(std::size_t(selectedImage())).problem);
}

void RbmPanel::showInfo(const tolvane::TRBMImageHeader& header) {
  // The order is that of the grid's rows: value i goes to row i, so the form needs at least as
  // many rows as there are values here, in the same order.
  const QString values[] = {QString::number(header.ID),
                            QString::number(header.Num),
                            trueFalse(header.Compressed),
                            QString::number(header.Width),
                            QString::number(header.Height),
                            QString::number(header.BitFormat) + QStringLiteral(" bits"),
                            trueFalse(header.Transparent),
                            QString::number(header.Unknown3)};
  for (int row = 0; row < int(std::size(values)); ++row) ui->RBMInfoVal->item(row, 1)->setText(values[row]);
}

// Draws from shown_ alone, so toggling the Transparent box repaints without reading or decoding
// the archive again.
void RbmPanel::drawShown() {
  if (shown_)
    ui->RBMImg->setPixmap(imageControlPixmap(*shown_, ui->TransparentChk->isChecked()));
  else
    ui->RBMImg->clear();
}

void RbmPanel::TransparentChkClick() { drawShown(); }

void RbmPanel::ExtractImgBtnClick(QObject* Sender) { imageExport_.ExtractImgBtnClick(Sender); }

void RbmPanel::ExtractAllImgBtnClick(QObject* Sender) { imageExport_.ExtractAllImgBtnClick(Sender); }

QComboBox& RbmPanel::exportList() { return *ui->ImageListCmb; }

QWidget& RbmPanel::exportImage() { return *ui->RBMImg; }

QString RbmPanel::exportSuffix() const {
  return QString::fromStdString(tolvane::rbmExportSuffix(std::size_t(selectedImage())));
}
