#pragma once

#include <QString>
#include <functional>

// How a page puts a text into the window's status bar (every open shows the file's path).
using StatusText = std::function<void(const QString&)>;
