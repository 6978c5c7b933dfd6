#pragma once

#include <QGroupBox>
#include <memory>

#include "ui/PageServices.h"
#include "ui/Platform.h"

class QButtonGroup;
class QPushButton;
class QTimer;
class ImageExport;
namespace Ui {
class Rsrc2Panel;
}

// The RSRC2 half of the "&RBM && RSRC2" page (GroupBox2): startup pictures, animations
// and sounds of an RSRC2 file.
class Rsrc2Panel : public QGroupBox {
  Q_OBJECT
public:
  Rsrc2Panel(Platform& platform, StatusText showStatus, ImageExport& imageExport,
             QWidget* parent = nullptr);
  ~Rsrc2Panel() override;

  void OpenRSRC2BtnClick();
  void RSRC2ImgRadioGrpClick();
  void AnimsRadioGrpClick();
  void AnimsListCmbChange();
  void PlayRSRC2BtnClick();
  void RSRC2TimerTimer();
  void ChangeRSRC2BtnClick();
  void InsertRSRC2BtnClick();
  void ExtractMMFBtnClick(QObject* Sender);
  void ExtractImgBtnClick(QObject* Sender);
  void ExtractAllImgBtnClick(QObject* Sender);

  // "Replace All" of this half, bound by the window to the RBM half's replace handler.
  QPushButton* changeAllButton() const;

  FileDialog OpenRSRC2Dlg;
  QTimer* RSRC2Timer;
  // The radio groups' items; an item's index is its id.
  QButtonGroup* RSRC2ImgRadioGrpItems;
  QButtonGroup* AnimsRadioGrpItems;

private:
  void connectHandlers();

  std::unique_ptr<Ui::Rsrc2Panel> ui;
  Platform& platform_;
  StatusText showStatus_;
  ImageExport& imageExport_;
};
