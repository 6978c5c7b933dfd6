/*
 * Builds the main window and connects its pages, texts and keys. The constructor sets up the form,
 * then createPages adds the explorer, RBM, RSRC2 and RSR widgets, FormCreate fills in texts and
 * picks the first page, and createShortcuts binds keys to buttons and page changes. That order
 * matters, because the later steps use widgets that the earlier ones made. Pages report through a
 * status callback to the one status bar, and talk to pagePlatform_ instead of the window's own
 * platform.
 */
#include "main/MainFrm.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <functional>
#include <initializer_list>

#include "container/ExplorerPage.h"
#include "main/FileDrop.h"
#include "ui/Artwork.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/LabelSize.h"
#include "rbm/RbmPanel.h"
#include "rsr/RsrPage.h"
#include "rsrc2/Rsrc2Panel.h"
#include "ui_MainFrm.h"

namespace MainFrmText {
// These texts are read with QString::fromLatin1, so a character outside Latin-1 would show up
// wrong.
const char* const Caption = "Tolvane By Trobel v0.7f";
const char* const StatusCredit = "Tolvane by Trobel - http://trobel.example.org/tolvane";
// Line feed before carriage return at both breaks.
const char* const Disclaimer =
    "The author isn't responsible for any damages caused by this program.\n\r"
    "It has been tested, but there are absolutely no guarentees or warranties\n\r"
    "included with this program.";
const char* const Acknowledgements =
    "Special thanks:\n"
    "\n"
    "Everyone who tested early builds on their own handsets,\n"
    "Kestrel, Marrow and Pilgrim for format notes and patches,\n"
    "Wren for the first RSRC2 animation dumps,\n"
    "and all of you who use this program.";
const char* const AuthorLine = "Trobel - http://trobel.example.org - December 2026";
}  // namespace MainFrmText

namespace {

// Finds a control by object name at any depth below `root`. The name must exist with that type:
// the assertion checks it in debug builds only, and renaming a control in its form means changing
// the name here too.
template <class Widget>
Widget& child(QWidget& root, const char* name) {
  auto* widget = root.findChild<Widget*>(QString::fromLatin1(name));
  Q_ASSERT(widget);
  return *widget;
}

}  // namespace

void PlaceCredits(QSize pageSize, QLabel& creditsLbl, QLabel& credits2Lbl) {
  credits2Lbl.resize(creditsLbl.width(), credits2Lbl.height());
  const int left = (pageSize.width() - creditsLbl.width()) / 2;
  const int top = (pageSize.height() - creditsLbl.height()) / 2 - 2 * credits2Lbl.height();
  creditsLbl.move(left, top);
  credits2Lbl.move(left, top + creditsLbl.height() + 2 * credits2Lbl.height());
}

TMainFrm::TMainFrm(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TMainFrm>()), platform_(platform) {
  ui->setupUi(this);
  setFont(lucidaConsoleFont(11));
  // The pages are laid out in fixed pixels, so the window must not be resized.
  setFixedSize(881, 668);
  move(246, 175);
  setWindowIcon(makeWindowIcon());
  ui->CreditsLbl->setFont(verdanaFont(16, true));
  ui->Credits2Lbl->setFont(verdanaFont(16, true));
  QPalette blue = ui->Credits2Lbl->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  ui->Credits2Lbl->setPalette(blue);
  ui->Image1->setPixmap(transparentPixmap(makeCreditsPicture()));
  // FormCreate shows explorer_ and createShortcuts looks inside rsr_, so the pages have to exist
  // first.
  createPages();
  FormCreate();
  createShortcuts();
  // Comes last because the filter is installed only on controls that exist now. The window is its
  // parent and deletes it.
  new FileDrop(*this, [this](const QStringList& paths) { dropFiles(paths); });
}

// Defined here, where Ui::TMainFrm is a complete type, as the unique_ptr needs to delete it.
TMainFrm::~TMainFrm() = default;

void TMainFrm::showStatus(const QString& text) { ui->StatusBar1->showMessage(text); }

void TMainFrm::createPages() {
  const StatusText status = [this](const QString& text) { showStatus(text); };
  explorer_ = new ExplorerPage(pagePlatform_, status);
  ui->PageControl1->insertTab(0, explorer_, QStringLiteral("&Filesystem explorer"));
  rbm_ = new RbmPanel(pagePlatform_, status, imageExport_, ui->RBMSht);
  rbm_->setGeometry(0, 0, 857, 297);
  rsrc2_ = new Rsrc2Panel(pagePlatform_, status, imageExport_, ui->RBMSht);
  // The RBM half ends at 297, which leaves 7 pixels between the halves.
  rsrc2_->setGeometry(0, 304, 857, 297);
  // Tab goes from the RSRC2 half to the RBM half, though the RBM half lies above it and was made
  // first.
  QWidget::setTabOrder(rsrc2_, rbm_);
  rsr_ = new RsrPage(pagePlatform_, status);
  // Index 2 already counts the explorer tab inserted at 0.
  ui->PageControl1->insertTab(2, rsr_, QStringLiteral("R&SR"));
  // The RSRC2 half's "Replace All" runs the RBM half's replace, which ignores its sender.
  connect(rsrc2_->changeAllButton(), &QPushButton::clicked, rbm_,
          guarded(platform_, rbm_, &RbmPanel::ChangeRBMBtnClick));
}

void TMainFrm::FormCreate() {
  setWindowTitle(QString::fromLatin1(MainFrmText::Caption));
  showStatus(QString::fromLatin1(MainFrmText::StatusCredit));
  child<QLabel>(*this, "Label1").setText(QString::fromLatin1(MainFrmText::Disclaimer));
  auto& nameLbl = child<QLabel>(*this, "NameLbl");
  auto& sizeLbl = child<QLabel>(*this, "SizeLbl");
  nameLbl.clear();
  nameLbl.adjustSize();
  sizeLbl.clear();
  sizeLbl.adjustSize();
  ui->CreditsLbl->setText(QString::fromLatin1(MainFrmText::Acknowledgements));
  // Gives the label its real size, from which PlaceCredits works out both positions.
  ui->CreditsLbl->adjustSize();
  ui->Credits2Lbl->setText(QString::fromLatin1(MainFrmText::AuthorLine));
  fitLabelsToText(*this);
  PlaceCredits(ui->PageControl1->pageSize(), *ui->CreditsLbl, *ui->Credits2Lbl);
  child<QPlainTextEdit>(*this, "Memo1").clear();
  child<QLineEdit>(*this, "TimeTxt").clear();
  ui->PageControl1->setCurrentWidget(explorer_);
}

// Keys without a menu bar, so the layout stays as it is. A key that clicks a button does
// nothing while the button is disabled, as a click would.
void TMainFrm::createShortcuts() {
  const auto onKeys = [this](std::initializer_list<QKeySequence> keys, const std::function<void()>& action) {
    // Each key gets its own QShortcut, owned by the window. The connection keeps a copy of
    // `action`, so it may outlive this call.
    for (const QKeySequence& key : keys) connect(new QShortcut(key, this), &QShortcut::activated, this, action);
  };
  onKeys({Qt::CTRL | Qt::Key_O}, [this] {
    // Null on the credits page, where the key does nothing.
    if (QAbstractButton* open = currentOpenButton()) open->click();
  });
  // The page's Save asks for the file each time, so it is its Save As as well.
  auto& save = child<QPushButton>(*rsr_, "SaveRSRBtn");
  // The reference is to the button itself, not to a local, so it stays valid after this function
  // returns. Unlike Ctrl+O, the button does not depend on the page shown.
  onKeys({Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::SHIFT | Qt::Key_S}, [&save] { save.click(); });
  onKeys({Qt::CTRL | Qt::Key_Q, Qt::CTRL | Qt::Key_W}, [this] { close(); });
  onKeys({Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown}, [this] { showPageAfter(1); });
  // Shift+Tab arrives as Backtab.
  onKeys({Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::Key_PageUp}, [this] { showPageAfter(-1); });
  onKeys({Qt::Key_F1}, [this] { ui->PageControl1->setCurrentWidget(ui->CreditsSht); });
}

// On the RBM && RSRC2 page the half holding the focus, else the RBM half; none on the
// credits page.
QAbstractButton* TMainFrm::currentOpenButton() {
  // The names searched for are those of each page's own open button, so the shortcut runs the same
  // handler as a click.
  QWidget* page = ui->PageControl1->currentWidget();
  if (page == explorer_) return &child<QPushButton>(*explorer_, "Button1");
  if (page == rsr_) return &child<QPushButton>(*rsr_, "OpenRSRBtn");
  if (page != ui->RBMSht) return nullptr;
  // May be null when nothing in the window has had the focus; the RBM half is used then.
  QWidget* focus = focusWidget();
  if (focus && rsrc2_->isAncestorOf(focus)) return &child<QPushButton>(*rsrc2_, "OpenRSRC2Btn");
  return &child<QPushButton>(*rbm_, "OpenRBMBtn");
}

// Pages follow each other in a ring.
void TMainFrm::showPageAfter(int step) {
  const int count = ui->PageControl1->count();
  // Adding count keeps the left side of % from going negative. With 4 pages, stepping back from 0
  // gives (0 - 1 + 4) % 4 = 3, and stepping on from 3 gives 8 % 4 = 0.
  ui->PageControl1->setCurrentIndex((ui->PageControl1->currentIndex() + step + count) % count);
}
