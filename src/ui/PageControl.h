#pragma once

#include <QTabWidget>

// The window's page control. It can tell the size its pages will have before the window
// is first shown, which the credits page layout needs at creation.
class PageControl : public QTabWidget {
  Q_OBJECT
public:
  using QTabWidget::QTabWidget;
  QSize pageSize() const;
};
