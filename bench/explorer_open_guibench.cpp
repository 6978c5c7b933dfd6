// Opening a 100,000-entry container in the window (offscreen): reading the tree, building
// the tree view's nodes and finding each file's icon.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "SyntheticContainer.h"
#include "base/Files.h"
#include "main/MainFrm.h"
#include "OpenOnlyPlatform.h"

namespace {

void OpenContainer(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane-open-bench-" + std::to_string(::getpid()) + ".bin");
  tolvane::writeWholeFile(path, syntheticContainer(100, 1000));
  OpenOnlyPlatform platform(QString::fromStdString(path.string()));
  TMainFrm frm(platform);
  auto* open = frm.findChild<QPushButton*>(QStringLiteral("Button1"));
  auto* tree = frm.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
  for (auto _ : state) open->click();
  state.counters["nodes"] = static_cast<double>(tree->topLevelItem(0)->childCount());
  state.SetItemsProcessed(state.iterations() * 100'100);
  std::filesystem::remove(path);
}
BENCHMARK(OpenContainer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
