/*
 * Draws one handset shape at several sizes, with all measures taken as fractions of the body
 * rectangle. The window icon is painted on magenta and then keyed to transparent, the desktop icon
 * starts out transparent, and the credits picture keeps its magenta background.
 */
#include "ui/Artwork.h"

#include <QBitmap>
#include <QPainter>

namespace {

// A handset: dark body, lit screen, a keypad of dots.
void drawHandset(QPainter& painter, const QRectF& body, const QColor& screen) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x20, 0x20, 0x40));
  painter.drawRoundedRect(body, body.width() / 6, body.width() / 6);
  const qreal margin = body.width() / 6;
  const QRectF display(body.left() + margin, body.top() + margin, body.width() - 2 * margin,
                       body.height() * 0.4);
  painter.setBrush(screen);
  painter.drawRect(display);
  painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
  // Keys are a sixth of the body wide and step by one and a half keys, so the three columns line
  // up with the display: in a body 12 wide they start at 2, 5 and 8 and end at 10.
  const qreal key = body.width() / 6;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      painter.drawRect(QRectF(body.left() + margin + col * 1.5 * key,
                              display.bottom() + key + row * 1.5 * key, key, key * 0.8));
}

}  // namespace

QIcon makeWindowIcon() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(0xFF, 0x00, 0xFF));
  {
    // The inner scope ends the painter before the image is read for its key colour.
    QPainter painter(&image);
    drawHandset(painter, QRectF(3, 0, 10, 16), QColor(0x00, 0xFF, 0x00));
  }
  return QIcon(transparentPixmap(image));
}

QImage makeDesktopIcon(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, side > 16);
  const qreal unit = side / 16.0;
  drawHandset(painter, QRectF(3.5 * unit, 0, 9 * unit, 16 * unit), QColor(0x00, 0xFF, 0x00));
  return image;
}

QImage makeCreditsPicture() {
  QImage image(64, 64, QImage::Format_RGB888);
  image.fill(QColor(0xFF, 0x00, 0xFF));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawHandset(painter, QRectF(18, 4, 28, 56), QColor(0x40, 0xA0, 0xFF));
  painter.setPen(QPen(QColor(0xFF, 0xD0, 0x00), 2));
  painter.drawLine(QPointF(8, 12), QPointF(14, 18));
  painter.drawLine(QPointF(56, 12), QPointF(50, 18));
  return image;
}

QPixmap transparentPixmap(const QImage& picture) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  // The picture needs at least one pixel. Every pixel of exactly this colour turns transparent,
  // also inside the drawing.
  const QColor key = picture.pixelColor(0, picture.height() - 1);
  pixmap.setMask(pixmap.createMaskFromColor(key, Qt::MaskInColor));
  return pixmap;
}
