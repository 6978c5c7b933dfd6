// The RSRC2 half, offscreen, on a 4 MB file: showing a 240 x 320 frame, the real intervals
// of a played animation against its frames' times, and "Replace" with a frame of another
// length (rewrite, save, read back, refresh) through the window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "Rsrc2Sample.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "OpenOnlyPlatform.h"
#include "main/MainFrm.h"
#include "rsrc2/Rsrc2Panel.h"

namespace {

// The times of animation 0; a time of 0 plays 100 ms.
const std::vector<std::uint32_t> kTimes = {40, 0, 75, 120, 33, 250, 60, 45, 500, 20, 80, 150};

QString scratch(const char* name) {
  return QString::fromStdString((std::filesystem::temp_directory_path() / name).string());
}

struct Window {
  QString file = scratch("tolvane-rsrc2-guibench.cnt");
  OpenOnlyPlatform platform{file};
  TMainFrm frame{platform};
  Rsrc2Panel* panel = frame.findChild<Rsrc2Panel*>("GroupBox2");
  QComboBox* frames = frame.findChild<QComboBox*>("AnimsListCmb");
  QString pictures[2] = {scratch("tolvane-rsrc2-guibench-a.bmp"), scratch("tolvane-rsrc2-guibench-b.bmp")};

  Window() {
    using namespace rsrc2bench;
    tolvane::writeWholeFile(file.toStdString(), sampleFile({kTimes, {100}, {100}, {100}}, 4 << 20));
    tolvane::writeWholeFile(pictures[0].toStdString(), tolvane::writeBmp(framePicture(240, 320, 21)));
    tolvane::writeWholeFile(pictures[1].toStdString(), tolvane::writeBmp(framePicture(240, 320, 22)));
    frame.findChild<QTabWidget*>("PageControl1")->setCurrentWidget(frame.findChild<QWidget*>("RBMSht"));
    frame.show();
    frame.findChild<QPushButton*>("OpenRSRC2Btn")->click();
    panel->RSRC2ImgRadioGrpItems->button(2)->click();
    QApplication::processEvents();
  }
};

Window& window() {
  static Window w;
  return w;
}

void BM_ShowFrame240x320(benchmark::State& state) {
  auto& w = window();
  int index = 0;
  for (auto _ : state) {
    w.frames->setCurrentIndex(index++ % w.frames->count());
    w.panel->AnimsListCmbChange();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ShowFrame240x320)->Unit(benchmark::kMicrosecond);

// One playback of the 12 frames per iteration; counters give how far each frame's real
// time was from its own (100 ms for the first frame and for a time of 0).
void BM_PlaybackIntervals(benchmark::State& state) {
  auto& w = window();
  std::vector<double> errors;
  for (auto _ : state) {
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    QEventLoop loop;
    const auto tick = QObject::connect(w.panel->RSRC2Timer, &QTimer::timeout, [&] {
      ticks.push_back(clock.nsecsElapsed());
      if (!w.panel->RSRC2Timer->isActive()) loop.quit();
    });
    clock.start();
    w.frame.findChild<QPushButton*>("PlayRSRC2Btn")->click();
    loop.exec();
    QObject::disconnect(tick);
    qint64 previous = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      const double expected = k == 0 || kTimes[k] == 0 ? 100.0 : kTimes[k];
      errors.push_back(std::abs((ticks[k] - previous) / 1e6 - expected));
      previous = ticks[k];
    }
  }
  std::sort(errors.begin(), errors.end());
  double sum = 0;
  for (const double e : errors) sum += e;
  state.counters["frames"] = double(errors.size());
  state.counters["mean_error_ms"] = sum / double(errors.size());
  state.counters["max_error_ms"] = errors.back();
}
BENCHMARK(BM_PlaybackIntervals)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "Replace" on frame 2 of "Startup" with pictures of different packed lengths in turn.
void BM_ReplaceFrameThroughTheWindow4MB(benchmark::State& state) {
  auto& w = window();
  w.panel->AnimsRadioGrpItems->button(0)->click();
  int round = 0;
  w.platform.nextOpen = [&] { return w.pictures[round++ % 2]; };
  for (auto _ : state) {
    w.frames->setCurrentIndex(1);
    w.panel->ChangeRSRC2BtnClick();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ReplaceFrameThroughTheWindow4MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
