#pragma once

#include <QPixmap>

#include "base/Picture.h"

// A picture as the image controls draw it: 5-6-5 pictures as QImage::Format_RGB16, 32-bit
// ones as Format_RGB32.
QPixmap pixmapOf(const tolvane::Picture& picture);
