// Draws the program's icon for the desktop's icon theme: tolvane-icons OUT_DIR writes
// OUT_DIR/<side>x<side>/apps/tolvane.png for each side the theme's folders use.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/Artwork.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: tolvane-icons OUT_DIR\n", stderr);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1x%1/apps").arg(side);
    if (!out.mkpath(folder) || !makeDesktopIcon(side).save(out.filePath(folder + QStringLiteral("/tolvane.png")))) {
      std::fprintf(stderr, "tolvane-icons: cannot write %s\n", qPrintable(out.filePath(folder)));
      return 1;
    }
  }
  return 0;
}
