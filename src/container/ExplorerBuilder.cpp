// "Create new resource file": packs a folder from disk into a new container.
#include "container/ContainerBuilder.h"
#include "container/ExplorerPage.h"
#include "ui/PathText.h"
#include "ui/QtText.h"
#include "ui_ExplorerPage.h"

using namespace tolvane;

void ExplorerPage::NewRSRCBtnClick() {
  const auto folder = platform_.browseForFolder(QStringLiteral("Pick a directory   "), window());
  if (!folder) return;
  const auto path = toPath(*folder);
  if (packedFolderName(path) == "System") {
    SaveDialog1.filter = QStringLiteral("RSRC files             (*.cnt) | *.cnt");
    SaveDialog1.defaultExt = QStringLiteral("CNT");
  } else {
    SaveDialog1.filter = QStringLiteral("BIN files         (*.bin) | *.bin");
    SaveDialog1.defaultExt = QStringLiteral("BIN");
  }
  BuiltContainer built;
  try {
    built = buildContainer(path, [this](std::string_view name) {
      ui->Memo1->appendPlainText(QStringLiteral("Guardando ") + fromCp1252(name));
      platform_.processMessages();
    });
  } catch (const PackRefused& refused) {
    platform_.messageBox(window(), QString::fromUtf8(refused.what()), QStringLiteral("ERROR"),
                         MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  platform_.messageBox(window(), QString::fromUtf8(sizeText(built.totalSize())),
                       QStringLiteral("Size  "), MsgIcon::None, MsgButtons::Ok);
  if (!platform_.executeSave(SaveDialog1, window())) return;
  built.save(toPath(SaveDialog1.fileName));
}
