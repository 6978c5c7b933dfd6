#pragma once

#include <QImage>
#include <QPixmap>

#include "base/Picture.h"

// A picture as Qt draws it: 5-6-5 as QImage::Format_RGB16, 32-bit as Format_RGB32. The
// image owns a copy of the pixels.
QImage toQImage(const tolvane::Picture& picture);

// What an image control shows of a picture: opaque, or transparent where a pixel has the
// colour of the bottom-left pixel.
QPixmap imageControlPixmap(const tolvane::Picture& picture, bool transparent);
