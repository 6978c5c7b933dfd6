#pragma once

#include <QDir>
#include <QString>

// The sample RSRC2 startup resource of the screenshots and of the README's GIF: 128 x 160 and
// 96 x 64 pictures of a handset logo that grows on a gradient, animations of five, three, four
// and two frames, and two short sounds. Written into `folder` as startup.cnt; its path.
QString writeSampleRsrc2(const QDir& folder);
