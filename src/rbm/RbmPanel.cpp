#include "rbm/RbmPanel.h"

#include <QLineEdit>

#include "ui/Guard.h"
#include "rbm/ImageExport.h"
#include "ui_RbmPanel.h"

RbmPanel::RbmPanel(Platform& platform, StatusText showStatus, ImageExport& imageExport,
                   QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::RbmPanel>()), platform_(platform),
      showStatus_(std::move(showStatus)), imageExport_(imageExport) {
  ui->setupUi(this);
  ui->RBMInfoVal->setColumnWidth(0, 96);
  ui->RBMInfoVal->setColumnWidth(1, 115);
  for (int row = 0; row < ui->RBMInfoVal->rowCount(); ++row)
    ui->RBMInfoVal->setItem(row, 1, new QTableWidgetItem());

  OpenRBMDlg.filter = QStringLiteral("RBM file (*.rbm) | *.rbm");
  OpenRBMDlg.defaultExt = QStringLiteral("RBM");
  OpenRBMDlg.pathMustExist = true;
  OpenRBMDlg.fileMustExist = true;
  connectHandlers();
}

RbmPanel::~RbmPanel() = default;

void RbmPanel::connectHandlers() {
  connect(ui->OpenRBMBtn, &QPushButton::clicked, this, guarded(platform_, this, &RbmPanel::OpenRBMBtnClick));
  connect(ui->TransparentChk, &QCheckBox::clicked, this,
          guarded(platform_, this, &RbmPanel::TransparentChkClick));
  // A combo box's change is what the user picks or types, never a change made in code.
  connect(ui->ImageListCmb, &QComboBox::activated, this, guarded(platform_, this, &RbmPanel::ImageListCmbChange));
  connect(ui->ImageListCmb->lineEdit(), &QLineEdit::textEdited, this,
          guarded(platform_, this, &RbmPanel::ImageListCmbChange));
  connect(ui->ExtractRBMBtn, &QPushButton::clicked, this,
          guarded(platform_, this, &RbmPanel::ExtractImgBtnClick, ui->ExtractRBMBtn));
  connect(ui->ExtractAllRBMBtn, &QPushButton::clicked, this,
          guarded(platform_, this, &RbmPanel::ExtractAllImgBtnClick, ui->ExtractAllRBMBtn));
  connect(ui->ChangeRBMBtn, &QPushButton::clicked, this, guarded(platform_, this, &RbmPanel::ChangeRBMBtnClick));
  connect(ui->Button2, &QPushButton::clicked, this, guarded(platform_, this, &RbmPanel::ChangeRBMBtnClick));
}

void RbmPanel::OpenRBMBtnClick() {}
void RbmPanel::ImageListCmbChange() {}
void RbmPanel::TransparentChkClick() {}
void RbmPanel::ExtractImgBtnClick(QObject*) {}
void RbmPanel::ExtractAllImgBtnClick(QObject*) {}
void RbmPanel::ChangeRBMBtnClick() {}
