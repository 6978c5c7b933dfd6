// Writes the sample RSRC2 startup resource: tolvane-sample-rsrc2 FOLDER (gives FOLDER/startup.cnt).
#include <QGuiApplication>
#include <cstdio>

#include "SampleRsrc2.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the logo's text needs the font database
  if (argc != 2) {
    std::fprintf(stderr, "usage: tolvane-sample-rsrc2 FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "cannot make folder %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", qPrintable(writeSampleRsrc2(folder)));
  return 0;
}
