/*
 * Sets label sizes from Qt's size hints, for one label or for all labels at any depth below a root
 * widget.
 */
#include "ui/LabelSize.h"

#include <QLabel>
#include <QVariant>

void autoSize(QLabel& label) { label.resize(label.sizeHint()); }

void fitLabelsToText(QWidget& root) {
  for (QLabel* label : root.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;  // image controls and emptied labels
    const QVariant autoSizes = label->property("AutoSize");
    // A label without the property counts as auto-sizing.
    if (!autoSizes.isValid() || autoSizes.toBool())
      autoSize(*label);
    else
      label->resize(label->size().expandedTo(label->sizeHint()));
  }
}
