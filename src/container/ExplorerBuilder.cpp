// "Create new resource file": packs a folder from disk into a new container.
#include <algorithm>
#include <optional>
#include <vector>

#include "container/ContainerBuilder.h"
#include "container/PackWriter.h"
#include "container/ExplorerPage.h"
#include "ui/PathText.h"
#include "ui/QtText.h"
#include "ui_ExplorerPage.h"

using namespace tolvane;

namespace {

// The message box lists this many entries left out at most, then how many more there are.
constexpr std::size_t kLeftOutLinesShown = 20;

QString leftOutText(const std::vector<LeftOut>& leftOut) {
  QString text = QString::number(leftOut.size()) +
                 (leftOut.size() == 1 ? QStringLiteral(" entry was") : QStringLiteral(" entries were")) +
                 QStringLiteral(" left out of the container (hidden entries, read-only files, links, pipes, "
                                "devices and sockets are not packed):");
  const auto shown = std::min(leftOut.size(), kLeftOutLinesShown);
  for (std::size_t i = 0; i < shown; ++i)
    text += QLatin1Char('\n') + QFile::decodeName(leftOutLine(leftOut[i]).c_str());
  if (leftOut.size() > shown) text += QStringLiteral("\nand %1 more").arg(leftOut.size() - shown);
  return text;
}

}  // namespace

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
  std::optional<PackPlan> plan;
  try {
    plan.emplace(planContainer(path));
  } catch (const PackRefused& refused) {
    platform_.messageBox(window(), QString::fromUtf8(refused.what()), QStringLiteral("ERROR"),
                         MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  // Each file is named, and one that changed since the listing found, before the size is
  // shown; its bytes are copied once the target is chosen.
  checkPackedFiles(*plan, [this](std::string_view name) {
    ui->Memo1->appendPlainText(QStringLiteral("Guardando ") + fromCp1252(name));
    platform_.processMessages();
  });
  platform_.messageBox(window(), QString::fromUtf8(sizeText(plan->totalSize())),
                       QStringLiteral("Size  "), MsgIcon::None, MsgButtons::Ok);
  if (!platform_.executeSave(SaveDialog1, window())) return;
  saveContainer(*plan, toPath(SaveDialog1.fileName), nullptr);
  if (!plan->leftOut.empty())
    platform_.messageBox(window(), leftOutText(plan->leftOut), QStringLiteral("Left out"), MsgIcon::Information,
                         MsgButtons::Ok);
}
