#include "rsrc2/Rsrc2Panel.h"

#include <QButtonGroup>
#include <QTimer>

#include <QLineEdit>

#include "ui/Guard.h"
#include "rbm/ImageExport.h"
#include "ui_Rsrc2Panel.h"

namespace {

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
  ui->setupUi(this);
  RSRC2ImgRadioGrpItems = radioItems(ui->RSRC2ImgRadioGrp,
                                     {ui->RSRC2ImgRadioGrpItem0, ui->RSRC2ImgRadioGrpItem1,
                                      ui->RSRC2ImgRadioGrpItem2});
  AnimsRadioGrpItems = radioItems(ui->AnimsRadioGrp, {ui->AnimsRadioGrpItem0, ui->AnimsRadioGrpItem1,
                                                      ui->AnimsRadioGrpItem2, ui->AnimsRadioGrpItem3});
  ui->AnimsRadioGrpItem0->setChecked(true);

  OpenRSRC2Dlg.filter = QStringLiteral("RSRC2 file (*.cnt) | *.cnt");
  OpenRSRC2Dlg.defaultExt = QStringLiteral("CNT");
  OpenRSRC2Dlg.pathMustExist = true;
  OpenRSRC2Dlg.fileMustExist = true;

  RSRC2Timer = new QTimer(this);
  RSRC2Timer->setObjectName(QStringLiteral("RSRC2Timer"));
  RSRC2Timer->setInterval(1000);
  connectHandlers();
}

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
  connect(ui->AnimsListCmb->lineEdit(), &QLineEdit::textEdited, this,
          guarded(platform_, this, &Rsrc2Panel::AnimsListCmbChange));
  connect(ui->PlayRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::PlayRSRC2BtnClick));
  connect(RSRC2Timer, &QTimer::timeout, this, guarded(platform_, this, &Rsrc2Panel::RSRC2TimerTimer));
  connect(ui->ChangeRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::ChangeRSRC2BtnClick));
  connect(ui->InsertRSRC2Btn, &QPushButton::clicked, this,
          guarded(platform_, this, &Rsrc2Panel::InsertRSRC2BtnClick));
  connect(ui->ExtractMMFInBtn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractMMFBtnClick, ui->ExtractMMFInBtn));
  connect(ui->ExtractMMFOutBtn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractMMFBtnClick, ui->ExtractMMFOutBtn));
  connect(ui->ExtractRSRC2Btn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractImgBtnClick, ui->ExtractRSRC2Btn));
  connect(ui->ExtractAllRSRC2Btn, &QPushButton::clicked, this, guarded(platform_, this, &Rsrc2Panel::ExtractAllImgBtnClick, ui->ExtractAllRSRC2Btn));
}

void Rsrc2Panel::OpenRSRC2BtnClick() {}
void Rsrc2Panel::RSRC2ImgRadioGrpClick() {}
void Rsrc2Panel::AnimsRadioGrpClick() {}
void Rsrc2Panel::AnimsListCmbChange() {}
void Rsrc2Panel::PlayRSRC2BtnClick() {}
void Rsrc2Panel::RSRC2TimerTimer() {}
void Rsrc2Panel::ChangeRSRC2BtnClick() {}
void Rsrc2Panel::InsertRSRC2BtnClick() {}
void Rsrc2Panel::ExtractMMFBtnClick(QObject*) {}
void Rsrc2Panel::ExtractImgBtnClick(QObject*) {}
void Rsrc2Panel::ExtractAllImgBtnClick(QObject*) {}
