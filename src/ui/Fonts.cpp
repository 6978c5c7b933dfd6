/*
 * Builds fonts from lists of family names in order of preference; Qt falls back on the style hint
 * when it finds none of them.
 */
#include "ui/Fonts.h"

#include <QStringList>

namespace {

QFont fontOf(const QStringList& families, QFont::StyleHint hint, int pixelHeight) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(hint);
  // Pixels rather than points keep the height independent of the screen's resolution; Qt ignores a
  // height of zero or less.
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace

QFont lucidaConsoleFont(int pixelHeight) {
  return fontOf({"Lucida Console", "DejaVu Sans Mono", "Liberation Mono", "monospace"},
                QFont::TypeWriter, pixelHeight);
}

QFont msSansSerifFont(int pixelHeight) {
  return fontOf({"MS Sans Serif", "Liberation Sans Narrow", "DejaVu Sans Condensed", "sans-serif"},
                QFont::SansSerif, pixelHeight);
}

QFont verdanaFont(int pixelHeight, bool italic) {
  QFont font = fontOf({"Verdana", "DejaVu Sans", "sans-serif"}, QFont::SansSerif, pixelHeight);
  font.setItalic(italic);
  return font;
}
