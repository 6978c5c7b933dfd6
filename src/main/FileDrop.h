#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// The local files and folders a drag carries, in its order; empty when it carries none
// (text, or addresses of remote files).
QStringList droppedFiles(const QMimeData& data);

// Takes files dropped anywhere on a window: on the window itself and on every control in
// it, before a text box there could take their names as text. Drags of anything else reach
// the controls as before.
class FileDrop : public QObject {
public:
  using Handler = std::function<void(const QStringList& paths)>;
  // Watches `window` and the controls it holds now. `dropped` gets each drop's files once
  // the drop has ended, from the event loop.
  FileDrop(QWidget& window, Handler dropped);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Handler dropped_;
};
