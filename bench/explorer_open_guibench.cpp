// Opening a 100,000-entry container in the window (offscreen): reading the tree, building
// the tree view's nodes and finding each file's icon.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "SyntheticContainer.h"
#include "base/Files.h"
#include "main/MainFrm.h"
#include "main/Platform.h"

namespace {

// Answers every open dialog with one file; any other dialog is not expected here.
class OpenOnly : public Platform {
public:
  explicit OpenOnly(QString path) : path_(std::move(path)) {}
  bool executeOpen(FileDialog& dialog, QWidget*) override {
    dialog.fileName = path_;
    return true;
  }
  bool executeSave(FileDialog&, QWidget*) override { return false; }
  std::optional<QString> browseForFolder(const QString&, QWidget*) override { return {}; }
  MsgResult messageBox(QWidget*, const QString&, const QString&, MsgIcon, MsgButtons) override {
    return MsgResult::No;
  }
  std::optional<QString> inputQuery(const QString&, const QString&, const QString&, int, QWidget*) override {
    return {};
  }
  void processMessages() override {}
  void showException(const QString& text) override { failures.push_back(text); }
  std::vector<QString> failures;

private:
  QString path_;
};

void OpenContainer(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane-open-bench-" + std::to_string(::getpid()) + ".bin");
  tolvane::writeWholeFile(path, syntheticContainer(100, 1000));
  OpenOnly platform(QString::fromStdString(path.string()));
  TMainFrm frm(platform);
  auto* open = frm.findChild<QPushButton*>(QStringLiteral("Button1"));
  auto* tree = frm.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
  for (auto _ : state) {
    open->click();
    if (!platform.failures.empty()) state.SkipWithError(platform.failures.front().toStdString().c_str());
  }
  state.counters["nodes"] = static_cast<double>(tree->topLevelItem(0)->childCount());
  state.SetItemsProcessed(state.iterations() * 100'100);
  std::filesystem::remove(path);
}
BENCHMARK(OpenContainer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
