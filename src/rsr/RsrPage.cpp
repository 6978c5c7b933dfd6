#include "rsr/RsrPage.h"

#include "main/Fonts.h"
#include "main/Guard.h"
#include "ui_RsrPage.h"

RsrPage::RsrPage(Platform& platform, StatusText showStatus, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RsrPage>()), platform_(platform),
      showStatus_(std::move(showStatus)) {
  ui->setupUi(this);
  ui->RSRStringList->setFont(lucidaConsoleFont(11));
  connectHandlers();
}

RsrPage::~RsrPage() = default;

void RsrPage::connectHandlers() {
  connect(ui->OpenRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::OpenRSRBtnClick));
  connect(ui->LangListBox, &QListWidget::itemClicked, this, guarded(platform_, this, &RsrPage::LangListBoxClick));
  connect(ui->ChangeRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::ChangeRSRBtnClick));
  connect(ui->SaveRSRBtn, &QPushButton::clicked, this, guarded(platform_, this, &RsrPage::SaveRSRBtnClick));
}

void RsrPage::OpenRSRBtnClick() {}
void RsrPage::LangListBoxClick() {}
void RsrPage::ChangeRSRBtnClick() {}
void RsrPage::SaveRSRBtnClick() {}
