// The RSR page, offscreen: opening a table of 30 languages x 5,000 strings, and switching
// between two of its languages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <string>

#include "base/Files.h"
#include "main/MainFrm.h"
#include "OpenOnlyPlatform.h"
#include "rsr/RsrFormat.h"

namespace {


QString writeBigTable() {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 30;
  for (std::uint32_t i = 0; i < 30; ++i) {
    table.Header.Langs.push_back({0, 0, 0, i % 21 + 1});
    auto& list = table.RSRStrings.emplace_back();
    // Lengths vary with both language and row, so switching languages changes the text in the list
    // as well as its widths.
    for (std::size_t j = 0; j < 5000; ++j)
      list.push_back("L" + std::to_string(i) + " message " + std::to_string(j) +
                     std::string((i * 7 + j * 13) % 56, '\xE9'));
  }
  const auto path = std::filesystem::temp_directory_path() / "tolvane-rsr-guibench.rsr";
  tolvane::writeWholeFile(path, tolvane::WriteRSR(table));
  return QString::fromStdString(path.string());
}

// The order of the members matters: the platform's initialiser writes the table to disk, the frame
// is built on that platform, and the two pointers are then looked up in the frame.
struct Window {
  OpenOnlyPlatform platform{writeBigTable()};
  TMainFrm frame{platform};
  QPushButton* open = frame.findChild<QPushButton*>("OpenRSRBtn");
  QListWidget* langs = frame.findChild<QListWidget*>("LangListBox");
  Window() {
    auto* pages = frame.findChild<QTabWidget*>("PageControl1");
    pages->setCurrentWidget(frame.findChild<QWidget*>("RSRSht"));
    frame.show();
    // Handles the events of the first show here, so they don't fall into the first timed
    // iteration.
    QApplication::processEvents();
  }
};

// Built on the first call, from within a benchmark, because widgets need the QApplication that
// main creates first. Both benchmarks share the one window.
Window& window() {
  static Window w;
  return w;
}

void BM_OpenTable(benchmark::State& state) {
  auto& w = window();
  for (auto _ : state) {
    w.open->click();
    // Brings the repainting that the click has queued into the measured time.
    QApplication::processEvents();
  }
}
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond);

void BM_SwitchLanguage(benchmark::State& state) {
  auto& w = window();
  // Opens the table itself, so this benchmark also works when a filter runs it alone.
  w.open->click();
  int row = 0;
  for (auto _ : state) {
    // Goes 29, 0, 29 and so on: setting the row that is already current would signal no change and
    // measure nothing.
    row = row == 0 ? 29 : 0;
    w.langs->setCurrentRow(row);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SwitchLanguage)->Unit(benchmark::kMillisecond);

}  // namespace
