#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn in code: the 16 x 16 window icon and the 64 x 64
// picture of the credits page.
QIcon makeWindowIcon();
// The same handset for the desktop's icon theme: a side x side picture on a transparent
// background, smoothed at every size but the smallest.
QImage makeDesktopIcon(int side);
QImage makeCreditsPicture();
// The picture drawn transparent: the colour of its bottom-left pixel becomes transparent.
QPixmap transparentPixmap(const QImage& picture);
