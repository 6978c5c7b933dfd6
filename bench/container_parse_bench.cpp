// Reading the tree of a 100,000-entry container, from memory and from a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "SyntheticContainer.h"
#include "base/Files.h"
#include "container/ContainerTree.h"

namespace {

// Built on the first call and then kept, so both benchmarks read the same bytes.
const std::vector<std::uint8_t>& container() {
  static const auto bytes = syntheticContainer(100, 1000);
  return bytes;
}

void ParseFromMemory(benchmark::State& state) {
  const tolvane::MemorySource source(container());
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::readContainerTree(source));
  // 100 folders and 100 * 1000 files; the root is not counted.
  state.SetItemsProcessed(state.iterations() * 100'100);
}
BENCHMARK(ParseFromMemory)->Unit(benchmark::kMillisecond);

void ParseFromFile(benchmark::State& state) {
  // The process id keeps two runs at the same time from writing and removing each other's file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvane-parse-bench-" + std::to_string(::getpid()) + ".bin");
  tolvane::writeWholeFile(path, container());
  for (auto _ : state) {
    // Constructed inside the loop so that its cost is part of each reading, while writing the file
    // stays outside.
    const tolvane::FileSource source(path);
    benchmark::DoNotOptimize(tolvane::readContainerTree(source));
  }
  state.SetItemsProcessed(state.iterations() * 100'100);
  std::filesystem::remove(path);
}
BENCHMARK(ParseFromFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
