// Files the window is given from outside, named on the command line or dropped on it: each
// goes to the page that opens its kind and is opened by that page's own handler.
#include <QTabWidget>
#include <filesystem>
#include <system_error>

#include "container/ExplorerPage.h"
#include "main/FilePlacement.h"
#include "main/MainFrm.h"
#include "rbm/RbmPanel.h"
#include "rsr/RsrPage.h"
#include "rsrc2/Rsrc2Panel.h"
#include "ui/Guard.h"
#include "ui/PathText.h"
#include "ui_MainFrm.h"

namespace {

bool isFolder(const QString& path) {
  std::error_code error;
  return std::filesystem::is_directory(toPath(path), error);
}

}  // namespace

void TMainFrm::openFiles(const QStringList& paths) {
  for (const QString& path : paths) runGuarded(platform_, [&] { openFile(path); });
}

void TMainFrm::dropFiles(const QStringList& paths) {
  const bool onExplorer = ui->PageControl1->currentWidget() == explorer_;
  for (const QString& path : paths)
    runGuarded(platform_, [&] {
      if (onExplorer && isFolder(path))
        packFolder(path);
      else
        openFile(path);
    });
}

QWidget* TMainFrm::pageOf(FilePage page) const {
  switch (page) {
    case FilePage::Explorer: return explorer_;
    case FilePage::Rsr: return rsr_;
    default: return ui->RBMSht;
  }
}

void TMainFrm::runOpenHandler(FilePage page) {
  switch (page) {
    case FilePage::Explorer: explorer_->Button1Click(); break;
    case FilePage::Rbm: rbm_->OpenRBMBtnClick(); break;
    case FilePage::Rsrc2: rsrc2_->OpenRSRC2BtnClick(); break;
    case FilePage::Rsr: rsr_->OpenRSRBtnClick(); break;
    case FilePage::Unknown: break;
  }
}

void TMainFrm::openFile(const QString& path) {
  const auto file = toPath(path);
  const FilePage page = placeFile(readFileHead(file), file);
  if (page == FilePage::Unknown) {
    platform_.messageBox(this,
                         QStringLiteral("Tolvane cannot tell which page opens \"%1\": by its content it is "
                                        "no RSRC2 file, RBM archive or RSR table, and its name does not "
                                        "end in .bin, .cnt, .rbm or .rsr.")
                             .arg(path),
                         QStringLiteral("Tolvane"), MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  ui->PageControl1->setCurrentWidget(pageOf(page));
  const PresetOpenPlatform::Answer answer(pagePlatform_, path);
  runOpenHandler(page);
}

// The builder runs as its button runs it: the size message and the save dialog still ask.
void TMainFrm::packFolder(const QString& folder) {
  ui->PageControl1->setCurrentWidget(explorer_);
  const PresetOpenPlatform::Answer answer(pagePlatform_, folder, PresetOpenPlatform::Dialog::Folder);
  explorer_->NewRSRCBtnClick();
}
