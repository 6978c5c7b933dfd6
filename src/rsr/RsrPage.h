#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "ui/PageServices.h"
#include "ui/Platform.h"
#include "rsr/RsrFormat.h"

namespace Ui {
class RsrPage;
}

// The "R&SR" page (RSRSht): lists the languages and strings of an RSR string table,
// changes a string and saves the table.
class RsrPage : public QWidget {
  Q_OBJECT
public:
  RsrPage(Platform& platform, StatusText showStatus, QWidget* parent = nullptr);
  ~RsrPage() override;

  void OpenRSRBtnClick();
  void LangListBoxClick();
  void ChangeRSRBtnClick();
  void SaveRSRBtnClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void connectHandlers();
  void showLanguages();

  std::unique_ptr<Ui::RsrPage> ui;
  Platform& platform_;
  StatusText showStatus_;
  std::optional<tolvane::RSRTable> table_;  // none until the first successful open
  bool selectionChangedSincePress_ = false;  // in LangListBox, since the mouse was last pressed
};
