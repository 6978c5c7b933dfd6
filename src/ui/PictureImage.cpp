/*
 * Wraps a picture's pixels in a Qt image and builds the pixmap for display from it.
 */
#include "ui/PictureImage.h"

#include "ui/Artwork.h"

QImage toQImage(const tolvane::Picture& picture) {
  const auto format =
      picture.format() == tolvane::PixelFormat::Rgb565 ? QImage::Format_RGB16 : QImage::Format_RGB32;
  const QImage view(picture.bytes().data(), int(picture.width()), int(picture.height()),
                    qsizetype(picture.bytesPerLine()), format);
  // The view only borrows the picture's bytes; the copy may outlive them.
  return view.copy();
}

QPixmap imageControlPixmap(const tolvane::Picture& picture, bool transparent) {
  const QImage image = toQImage(picture);
  return transparent ? transparentPixmap(image) : QPixmap::fromImage(image);
}
