/*
 * Saves the picture that a half of the page shows as a BMP file, either one picture through the
 * save dialog or the half's whole list in one run. Halves are registered under a tag, and the Tag
 * property of the control that raised the event picks the half. Both ways end in the same routine,
 * which derives the file name from the archive's path and the half's suffix.
 */
#include "ui/ImageExport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/DerivedNames.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "ui/PathText.h"

namespace {

// Shows the image control again however the export ends.
class ShowAgain {
public:
  explicit ShowAgain(QWidget& widget) : widget_(widget) {}
  ShowAgain(const ShowAgain&) = delete;
  ShowAgain& operator=(const ShowAgain&) = delete;
  ~ShowAgain() { widget_.show(); }

private:
  QWidget& widget_;
};

// Why the half's selected item cannot be shown; nullopt once it is shown.
std::optional<std::string> showForExport(ExportHalf& half) {
  // Only tolvane::Error counts as a reason to skip the item; any other exception ends the whole
  // run.
  try {
    half.showSelectedForExport();
    return std::nullopt;
  } catch (const tolvane::Error& e) {
    return e.what();
  }
}

// The closing message of an "Extract All" that skipped items: the first few reasons, so that
// the box fits on the screen, and how many more.
constexpr std::size_t kSkippedNamed = 20;

std::string skippedText(const std::vector<std::string>& skipped, int count) {
  std::string text = "Extract All skipped " + std::to_string(skipped.size()) + " of " + std::to_string(count) +
                     " pictures, which cannot be shown:";
  for (std::size_t i = 0; i < skipped.size() && i < kSkippedNamed; ++i) text += "\n" + skipped[i];
  // With 25 items skipped, 20 reasons are listed and the last line says "and 5 more"; with exactly
  // 20 there is no such line.
  if (skipped.size() > kSkippedNamed) text += "\nand " + std::to_string(skipped.size() - kSkippedNamed) + " more";
  return text;
}

bool savedAsBmp(const QString& target) {
  const QString name = QFileInfo(target).fileName();
  // The dot is looked for in the file name alone, so one in a folder's name does not count. A name
  // without a dot has no extension and is refused.
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : name.mid(dot).toUpper();
  return extension == QLatin1String(".BMP") || extension == QLatin1String(".PNG");
}

}  // namespace

ImageExport::ImageExport(Platform& platform) : platform_(platform) {
  SaveImgDlg.filter = QStringLiteral(
      "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|"
      "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
  SaveImgDlg.filterIndex = 4;
  SaveImgDlg.defaultExt = QStringLiteral("BMP");
  SaveImgDlg.overwritePrompt = true;
  SaveImgDlg.pathMustExist = true;
}

// Keeps a pointer only, so the half must outlive its use here; a tag outside the range, negative
// ones included, makes at() throw.
void ImageExport::addHalf(int tag, ExportHalf& half) { halves_.at(static_cast<std::size_t>(tag)) = &half; }

ExportHalf& ImageExport::halfOf(QObject* sender) const {
  // A sender without a Tag property reads as 0.
  const int tag = sender->property("Tag").toInt();
  if (tag < 0 || tag >= int(halves_.size()) || !halves_[std::size_t(tag)])
    throw tolvane::Error("No half of the page has the Tag " + std::to_string(tag));
  return *halves_[std::size_t(tag)];
}

void ImageExport::exportShown(ExportHalf& half, bool ask) {
  SaveImgDlg.filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
  const auto derived = tolvane::withSuffix(toPath(half.archiveDialog().fileName),
                                           half.exportSuffix().toStdString());
  // Set even when no dialog opens, since the target below is read from here; with the dialog it is
  // the name first offered.
  SaveImgDlg.fileName = fromPath(derived);
  if (ask && !platform_.executeSave(SaveImgDlg, half.exportImage().window())) return;
  if (!savedAsBmp(SaveImgDlg.fileName)) {
    platform_.messageBox(half.exportImage().window(),
                         QStringLiteral("Pictures are saved as BMP: choose a name ending in .bmp"),
                         QStringLiteral("ERROR"), MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  const auto target = toPath(SaveImgDlg.fileName);
  // When the half shows no picture, nothing is written and no message appears.
  if (const auto& picture = half.shownPicture())
    tolvane::writeWholeFile(target, tolvane::writeBmp(*picture),
                            tolvane::fileIdentity(toPath(half.archiveDialog().fileName)));
}

void ImageExport::ExtractImgBtnClick(QObject* Sender) { exportShown(halfOf(Sender), true); }

void ImageExport::ExtractAllImgBtnClick(QObject* Sender) {
  ExportHalf& half = halfOf(Sender);
  QComboBox& list = half.exportList();
  half.exportImage().hide();
  // Declared before the loop so that the image comes back on every way out, including the throw at
  // the end.
  const ShowAgain showAgain(half.exportImage());
  // Selections made here raise no change event: the loop runs the change handler itself.
  list.setCurrentIndex(0);
  const int count = list.count();
  std::vector<std::string> skipped;
  for (int i = 0; i < count; ++i) {
    if (auto problem = showForExport(half))
      skipped.push_back(std::move(*problem));
    else
      exportShown(half, false);
    // Moves on after a skipped item too, so one bad picture does not stop the rest. A failed write
    // is not caught here and ends the run.
    list.setCurrentIndex(i + 1);
  }
  if (!skipped.empty()) throw tolvane::Error(skippedText(skipped, count));
}
