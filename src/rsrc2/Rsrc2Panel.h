#pragma once

#include <QGroupBox>
#include <memory>
#include <optional>

#include "base/Picture.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "ui/ImageExport.h"
#include "ui/PageServices.h"
#include "ui/Platform.h"

class QButtonGroup;
class QPushButton;
class QTimer;
namespace Ui {
class Rsrc2Panel;
}

// The RSRC2 half of the "&RBM && RSRC2" page (GroupBox2): startup pictures, animations
// and sounds of an RSRC2 file. Browsing and playback in Rsrc2Browser.cpp, replacement and
// insertion in Rsrc2Replace.cpp.
class Rsrc2Panel : public QGroupBox, private ExportHalf {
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
  // ExportHalf
  QComboBox& exportList() override;
  QWidget& exportImage() override;
  const std::optional<tolvane::Picture>& shownPicture() const override;
  QString exportSuffix() const override;
  const FileDialog& archiveDialog() const override;
  void showSelectedForExport() override;

  void connectHandlers();
  // The open file; throws when none is open.
  tolvane::RSRC2File& openFile();
  void closeFile();
  void setOpenControlsEnabled(bool enabled);
  void showPicture(std::optional<tolvane::Picture> picture);
  int selectedAnimation() const;
  // The entry of AnimsListCmb that is selected, or -1 when none is (an empty list, or a
  // text typed into the box that is not the selected entry's).
  int selectedFrame() const;
  void setPlayControlsVisible(bool visible);
  void stopPlayback();
  // Esc, or a press on the picture, stops a playback.
  void connectPlaybackStop();
  void setFrameTimerInterval(std::uint32_t duration);

  // Replacement (Rsrc2Replace.cpp).
  tolvane::RSRC2Target currentTarget() const;
  void insertFrame();
  void dropAddedFrame();
  void saveSameLength(tolvane::RSRC2File rewritten);
  void saveSpliced(const tolvane::RSRC2File& rewritten, tolvane::RSRC2Target target);
  void readFileAgain();
  void refreshAfterRewrite(tolvane::RSRC2Target target);

  std::unique_ptr<Ui::Rsrc2Panel> ui;
  Platform& platform_;
  StatusText showStatus_;
  ImageExport& imageExport_;
  std::optional<tolvane::RSRC2File> file_;  // none until an open succeeds, none after a refusal
  QString fileName_;                        // the open file's path as chosen
  std::optional<tolvane::Picture> shown_;   // what RSRC2Img shows
  // The table copy from before Insert added a frame, until a save writes it or it is dropped.
  std::optional<tolvane::TRSRC2Table> tableBeforeInsert_;
};
