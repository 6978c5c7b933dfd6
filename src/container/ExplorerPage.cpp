#include "container/ExplorerPage.h"

#include <QMenu>

#include "main/Fonts.h"
#include "main/Guard.h"
#include "ui_ExplorerPage.h"

ExplorerPage::ExplorerPage(Platform& platform, StatusText showStatus, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ExplorerPage>()), platform_(platform),
      showStatus_(std::move(showStatus)) {
  ui->setupUi(this);
  ui->Label1->setFont(msSansSerifFont(11));
  QPalette red = ui->Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ui->Label1->setPalette(red);
  ui->GroupBox1->setFont(lucidaConsoleFont(13));
  ui->TreeView1->setIconSize(QSize(16, 16));

  OpenDialog1.filter = QStringLiteral(
      "All BIN files (*.bin; *.cnt)|*.bin;*.cnt|BIN files (*.bin)|*.bin|RSRC files (*.cnt)|*.cnt");
  SaveDialog1.overwritePrompt = true;
  SaveDialog1.pathMustExist = true;

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Visualizar1 = PopupMenu1->addAction(QStringLiteral("Preview"));
  Visualizar1->setObjectName(QStringLiteral("Visualizar1"));
  connectHandlers();
}

ExplorerPage::~ExplorerPage() = default;

void ExplorerPage::connectHandlers() {
  connect(ui->Button1, &QPushButton::clicked, this, guarded(platform_, this, &ExplorerPage::Button1Click));
  connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this,
          guarded(platform_, this, &ExplorerPage::TreeView1Change));
  connect(ui->TreeView1, &QWidget::customContextMenuRequested, this,
          guarded(platform_, this, &ExplorerPage::TreeView1ContextPopup));
  connect(ui->TreeView1, &QTreeWidget::itemDoubleClicked, this,
          guarded(platform_, this, &ExplorerPage::ExtractBtnClick));
  connect(Visualizar1, &QAction::triggered, this, guarded(platform_, this, &ExplorerPage::Visualizar1Click));
  connect(ui->ExtractBtn, &QToolButton::clicked, this, guarded(platform_, this, &ExplorerPage::ExtractBtnClick));
  connect(ui->ExtractAllBtn, &QToolButton::clicked, this,
          guarded(platform_, this, &ExplorerPage::ExtractAllBtnClick));
  connect(ui->NewRSRCBtn, &QToolButton::clicked, this, guarded(platform_, this, &ExplorerPage::NewRSRCBtnClick));
  connect(ui->SpeedButton1, &QToolButton::clicked, this,
          guarded(platform_, this, &ExplorerPage::SpeedButton1Click));
}

void ExplorerPage::Button1Click() {}
void ExplorerPage::TreeView1Change(QTreeWidgetItem*) {}
void ExplorerPage::TreeView1ContextPopup(const QPoint&) {}
void ExplorerPage::Visualizar1Click() {}
void ExplorerPage::ExtractBtnClick() {}
void ExplorerPage::ExtractAllBtnClick() {}
void ExplorerPage::NewRSRCBtnClick() {}

void ExplorerPage::SpeedButton1Click() { ui->Memo1->clear(); }
