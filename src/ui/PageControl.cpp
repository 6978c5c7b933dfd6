#include "ui/PageControl.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

QSize PageControl::pageSize() const {
  // The same rectangle the tab widget gives its pages when it lays itself out on show.
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
}
