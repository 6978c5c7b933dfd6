#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn in code: the 16 x 16 window icon and the 64 x 64
// picture of the credits page.
QIcon makeWindowIcon();
QImage makeCreditsPicture();
// The picture drawn transparent: the colour of its bottom-left pixel becomes transparent.
QPixmap transparentPixmap(const QImage& picture);
