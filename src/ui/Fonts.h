#pragma once

#include <QFont>

// The window's fonts by their design names, each with a look-alike where the family is
// absent on this machine. Sizes are character heights in pixels.
QFont lucidaConsoleFont(int pixelHeight);
QFont msSansSerifFont(int pixelHeight);
QFont verdanaFont(int pixelHeight, bool italic);
