// Saves a picture of each page of the window, for the README: tolvane-screenshots OUT_DIR.
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include "main/MainFrm.h"
#include "main/QtPlatform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  QtPlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  auto* pages = mainFrm.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  const char* names[] = {"explorer", "rbm-rsrc2", "rsr", "credits"};
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QApplication::processEvents();
    mainFrm.grab().save(out.filePath(QString::fromLatin1(names[page]) + ".png"));
  }
  return 0;
}
