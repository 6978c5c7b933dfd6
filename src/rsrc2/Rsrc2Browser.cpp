// Browsing the RSRC2 half: the still pictures, the frame lists of the four animations and
// their playback.
#include <QButtonGroup>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "rsrc2/Rsrc2Panel.h"
#include "ui/Guard.h"
#include "ui/MousePress.h"
#include "ui_Rsrc2Panel.h"

namespace {

constexpr int kFirstFrameInterval = 100;  // also the time of a frame whose Duration is 0

}  // namespace

int Rsrc2Panel::selectedAnimation() const { return AnimsRadioGrpItems->checkedId(); }

int Rsrc2Panel::selectedFrame() const {
  const QComboBox& list = *ui->AnimsListCmb;
  const int index = list.currentIndex();
  if (index < 0 || list.currentText() != list.itemText(index)) return -1;
  return index;
}

void Rsrc2Panel::RSRC2ImgRadioGrpClick() {
  ui->AnimsListCmb->setEnabled(false);
  ui->AnimsListCmb->setEditText(QStringLiteral("Animaciones:"));
  ui->TimeLbl->setEnabled(false);
  ui->TimeTxt->setEnabled(false);
  ui->TimeTxt->setText(QStringLiteral("0"));
  ui->ExtractAllRSRC2Btn->setEnabled(false);
  ui->InsertRSRC2Btn->setEnabled(false);
  ui->AnimsRadioGrp->setEnabled(false);
  ui->PlayRSRC2Btn->setEnabled(false);
  // The presence flags play no part here: a disabled item that is selected still shows.
  switch (RSRC2ImgRadioGrpItems->checkedId()) {
    case 0:
      showPicture(tolvane::DecodeRSRC2Item(openFile(), tolvane::RSRC2Target::internalPicture()));
      break;
    case 1:
      showPicture(tolvane::DecodeRSRC2Item(openFile(), tolvane::RSRC2Target::externalPicture()));
      break;
    case 2:
      for (QWidget* control : {static_cast<QWidget*>(ui->AnimsListCmb), static_cast<QWidget*>(ui->TimeLbl),
                               static_cast<QWidget*>(ui->TimeTxt), static_cast<QWidget*>(ui->ExtractAllRSRC2Btn),
                               static_cast<QWidget*>(ui->AnimsRadioGrp), static_cast<QWidget*>(ui->PlayRSRC2Btn)})
        control->setEnabled(true);
      ui->AnimsRadioGrpItem0->setChecked(true);
      AnimsRadioGrpClick();
      break;
    default:
      break;
  }
}

void Rsrc2Panel::AnimsRadioGrpClick() {
  const auto frames = tolvane::RSRC2UsedFrames(openFile().table, selectedAnimation());
  QStringList entries;
  for (std::uint32_t i = 1; i <= frames; ++i) entries << QString::number(i);
  ui->AnimsListCmb->clear();
  ui->AnimsListCmb->addItems(entries);
  ui->InsertRSRC2Btn->setEnabled(frames < tolvane::kRSRC2FrameSlots);
  ui->AnimsListCmb->setCurrentIndex(0);
  AnimsListCmbChange();
}

void Rsrc2Panel::AnimsListCmbChange() {
  const auto& file = openFile();
  const int frame = selectedFrame();
  if (frame < 0) {
    // No frame to show: an animation without frames, or a text typed into the list.
    showPicture(std::nullopt);
    ui->TimeTxt->setText(QStringLiteral("0"));
    setFrameTimerInterval(0);
    return;
  }
  const int animation = selectedAnimation();
  auto picture = tolvane::DecodeRSRC2Item(file, tolvane::RSRC2Target::frame(animation, std::uint32_t(frame)));
  const auto duration = tolvane::RSRC2Slots(file.table, animation)[std::size_t(frame)].Duration;
  ui->TimeTxt->setText(QString::number(duration));
  setFrameTimerInterval(duration);
  showPicture(std::move(picture));
}

// Setting the interval restarts a running timer's count, so a frame stays its full time.
void Rsrc2Panel::setFrameTimerInterval(std::uint32_t duration) {
  if (duration == 0) {
    RSRC2Timer->setInterval(kFirstFrameInterval);
    return;
  }
  // A timer counts in an int: about 24.8 days at most.
  RSRC2Timer->setInterval(static_cast<int>(std::min<std::uint32_t>(duration, INT_MAX)));
}

void Rsrc2Panel::setPlayControlsVisible(bool visible) {
  for (QWidget* control : {static_cast<QWidget*>(ui->RSRC2ImgRadioGrp), static_cast<QWidget*>(ui->AnimsListCmb),
                           static_cast<QWidget*>(ui->TimeLbl), static_cast<QWidget*>(ui->TimeTxt),
                           static_cast<QWidget*>(ui->AnimsRadioGrp)})
    control->setVisible(visible);
}

void Rsrc2Panel::stopPlayback() {
  if (!RSRC2Timer->isActive()) return;
  RSRC2Timer->stop();
  setPlayControlsVisible(true);
}

// A stop ends the playback on the frame it shows, as its last tick would; the file's frame
// times stay as they are. Esc works while the page shows this half.
void Rsrc2Panel::connectPlaybackStop() {
  const auto stop = guarded(platform_, this, &Rsrc2Panel::stopPlayback);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, stop);
  onMousePress(*ui->RSRC2Img, stop);
}

void Rsrc2Panel::PlayRSRC2BtnClick() {
  if (ui->AnimsListCmb->count() == 0) return;
  stopPlayback();
  setPlayControlsVisible(false);
  ui->AnimsListCmb->setCurrentIndex(0);
  try {
    AnimsListCmbChange();
  } catch (...) {
    // A first frame that cannot be shown ends the playback before it starts.
    setPlayControlsVisible(true);
    throw;
  }
  RSRC2Timer->setInterval(kFirstFrameInterval);
  RSRC2Timer->start();
}

void Rsrc2Panel::RSRC2TimerTimer() {
  const int next = ui->AnimsListCmb->currentIndex() + 1;
  if (next > 0 && next < ui->AnimsListCmb->count()) {
    ui->AnimsListCmb->setCurrentIndex(next);
    AnimsListCmbChange();
    return;
  }
  RSRC2Timer->stop();
  setPlayControlsVisible(true);
}
