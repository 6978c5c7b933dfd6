/*
 * Reports mouse presses on a widget to a callback, through an event filter installed on that
 * widget.
 */
#include "ui/MousePress.h"

#include <QEvent>
#include <QWidget>

namespace {

class PressFilter : public QObject {
public:
  PressFilter(QWidget& widget, std::function<void()> pressed)
      : QObject(&widget), pressed_(std::move(pressed)) {
    widget.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) pressed_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> pressed_;
};

}  // namespace

void onMousePress(QWidget& widget, std::function<void()> pressed) {
  // The widget is the filter's parent and deletes it, so the pointer need not be kept.
  new PressFilter(widget, std::move(pressed));
}
