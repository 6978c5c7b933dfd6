// Saves a picture of each page of the window, for the README: tolvane-screenshots OUT_DIR.
// Pages that open files are shown with a small sample file opened through their own
// "Open" button; the samples are written to a temporary folder first.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <deque>

#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "main/MainFrm.h"
#include "ui/QtPlatform.h"
#include "rsr/RsrFormat.h"

namespace {

// The desktop platform, except that open dialogs take their answers from a list.
class SamplePlatform : public QtPlatform {
public:
  std::deque<QString> openAnswers;
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    if (openAnswers.empty()) return false;
    dialog.fileName = openAnswers.front();
    openAnswers.pop_front();
    return true;
  }
};

QString writeSampleRsr(const QDir& folder) {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 3;
  table.Header.Langs = {{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 6}};
  table.RSRStrings = {
      {"Menu", "Messages", "Contacts", "Call register", "Settings", "Alarm clock", "Switch off?"},
      {"Men\xFC", "Mitteilungen", "Kontakte", "Anruflisten", "Einstellungen", "Wecker", "Ausschalten?"},
      {"Men\xFA", "Mensajes", "Contactos", "Registro de llamadas", "Ajustes", "Alarma", "\xBF" "Apagar?"},
  };
  const QString path = folder.filePath(QStringLiteral("strings.rsr"));
  tolvane::writeWholeFile(path.toStdString(), tolvane::WriteRSR(table));
  return path;
}

// A small "System" folder packed into a container.
QString writeSampleContainer(const QDir& folder) {
  namespace fs = std::filesystem;
  const fs::path system = fs::path(folder.path().toStdString()) / "System";
  const auto put = [&](const fs::path& name, std::string_view text) {
    fs::create_directories((system / name).parent_path());
    tolvane::writeWholeFile(system / name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  put("Texts/readme.txt",
      "Startup resources of the handset.\r\n\r\nPictures: 240 x 320, 16-bit.\r\nSounds: SMAF.\r\n");
  put("Texts/version.ini", "[version]\r\nfirmware=0.7\r\n");
  put("Sounds/ring.mmf", "MMMD");
  put("Pictures/logo.bmp", "BM");
  put("Pictures/wallpaper.jpg", "JFIF");
  put("Web/index.html", "<html></html>");
  put("boot.bin", std::string(1000, '\0'));
  const QString path = folder.filePath(QStringLiteral("System.cnt"));
  tolvane::buildContainer(system, {}).save(path.toStdString());
  return path;
}

template <class T>
T* control(QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

void openSamples(TMainFrm& window, SamplePlatform& platform, const QDir& folder) {
  platform.openAnswers.push_back(writeSampleContainer(folder));
  control<QPushButton>(window, "Button1")->click();
  auto* tree = control<QTreeWidget>(window, "TreeView1");
  tree->expandAll();
  const auto readme = tree->findItems(QStringLiteral("readme.txt"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!readme.isEmpty()) tree->setCurrentItem(readme.first());

  platform.openAnswers.push_back(writeSampleRsr(folder));
  control<QPushButton>(window, "OpenRSRBtn")->click();
  control<QListWidget>(window, "LangListBox")->setCurrentRow(0);
  control<QListWidget>(window, "RSRStringList")->setCurrentRow(4);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  QTemporaryDir samples;
  SamplePlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  openSamples(mainFrm, platform, QDir(samples.path()));
  auto* pages = control<QTabWidget>(mainFrm, "PageControl1");
  const char* names[] = {"explorer", "rbm-rsrc2", "rsr", "credits"};
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QApplication::processEvents();
    mainFrm.grab().save(out.filePath(QString::fromLatin1(names[page]) + ".png"));
  }
  return 0;
}
