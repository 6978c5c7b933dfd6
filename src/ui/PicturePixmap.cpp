#include "ui/PicturePixmap.h"

#include <QImage>

QPixmap pixmapOf(const tolvane::Picture& picture) {
  const auto format =
      picture.format() == tolvane::PixelFormat::Rgb565 ? QImage::Format_RGB16 : QImage::Format_RGB32;
  // The image only borrows the picture's rows; the pixmap takes its own copy.
  const QImage view(picture.bytes().data(), int(picture.width()), int(picture.height()),
                    qsizetype(picture.bytesPerLine()), format);
  return QPixmap::fromImage(view);
}
