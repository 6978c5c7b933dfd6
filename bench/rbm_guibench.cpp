// The RBM half of the window, offscreen: opening a 5,000-image archive and showing image 1;
// "Extract All" of 300 images of 240 x 320; and "&Replace" with a change of size in a 64 MB
// archive (picture loaded and encoded, splice, atomic save, read back, image shown again).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <deque>
#include <filesystem>

#include "OpenOnlyPlatform.h"
#include "SyntheticRbm.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "main/MainFrm.h"

namespace {

namespace fs = std::filesystem;

// Answers the open dialogs with the files queued, in turn.
class QueuedOpenPlatform : public OpenOnlyPlatform {
public:
  QueuedOpenPlatform() : OpenOnlyPlatform(QString()) {}
  std::deque<QString> answers;
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    dialog.fileName = answers.front();
    answers.pop_front();
    return true;
  }
};

// A folder of its own for each benchmark, removed with what it holds.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("tolvane-rbm-guibench-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  QString write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    tolvane::writeWholeFile(dir / name, bytes);
    return QString::fromStdString((dir / name).string());
  }
};

QPushButton* button(TMainFrm& frm, const char* name) { return frm.findChild<QPushButton*>(QString::fromLatin1(name)); }

void BM_OpenAndShowFirstOf5000(benchmark::State& state) {
  const Scratch scratch;
  QueuedOpenPlatform platform;
  TMainFrm frm(platform);
  const auto archive = scratch.write("many.rbm", syntheticRbm(5000, 32, 32));
  for (auto _ : state) {
    platform.answers.push_back(archive);
    button(frm, "OpenRBMBtn")->click();
  }
  state.counters["images"] = frm.findChild<QComboBox*>(QStringLiteral("ImageListCmb"))->count();
}
BENCHMARK(BM_OpenAndShowFirstOf5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractAll300Of240x320(benchmark::State& state) {
  const Scratch scratch;
  QueuedOpenPlatform platform;
  TMainFrm frm(platform);
  platform.answers.push_back(scratch.write("frames.rbm", syntheticRbm(300, 240, 320)));
  button(frm, "OpenRBMBtn")->click();
  for (auto _ : state) button(frm, "ExtractAllRBMBtn")->click();
  state.counters["files"] = static_cast<double>(std::distance(fs::directory_iterator(scratch.dir), {}) - 1);
}
BENCHMARK(BM_ExtractAll300Of240x320)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceWithSizeChangeIn64MB(benchmark::State& state) {
  const Scratch scratch;
  QueuedOpenPlatform platform;
  TMainFrm frm(platform);
  const auto original = syntheticRbm(436, 240, 320, true);
  tolvane::Picture picture(240, 320, tolvane::PixelFormat::Rgb565);
  picture.setPixel(7, 7, 0x1234);
  const auto replacement = scratch.write("new.bmp", tolvane::writeBmp(picture));
  for (auto _ : state) {
    state.PauseTiming();
    platform.answers.push_back(scratch.write("big.rbm", original));
    button(frm, "OpenRBMBtn")->click();
    ::sync();  // no writeback of the fresh copy competes with the replacement's flush
    state.ResumeTiming();
    platform.answers.push_back(replacement);
    button(frm, "ChangeRBMBtn")->click();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(scratch.dir / "big.rbm")) / 1e6;
}
BENCHMARK(BM_ReplaceWithSizeChangeIn64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
