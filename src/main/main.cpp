#include <QApplication>

#include "main/MainFrm.h"
#include "ui/QtPlatform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tolvane"));
  QtPlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  return application.exec();
}
