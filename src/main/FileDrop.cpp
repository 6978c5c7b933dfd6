#include "main/FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QStringList droppedFiles(const QMimeData& data) {
  QStringList paths;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

FileDrop::FileDrop(QWidget& window, Handler dropped) : QObject(&window), dropped_(std::move(dropped)) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
  for (QWidget* control : window.findChildren<QWidget*>()) control->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = droppedFiles(*drop->mimeData());
      // Only ever a copy: a source told that its files were moved deletes them.
      if (paths.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) break;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The drag source waits until the drop returns; the dialogs a page shows must not hold it.
      if (event->type() == QEvent::Drop)
        QMetaObject::invokeMethod(this, [this, paths] { dropped_(paths); }, Qt::QueuedConnection);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
