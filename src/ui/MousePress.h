#pragma once

#include <functional>

class QWidget;

// Calls `pressed` on each press of a mouse button on `widget`, a control such as a picture
// that has no click of its own. The press still reaches the widget.
void onMousePress(QWidget& widget, std::function<void()> pressed);
