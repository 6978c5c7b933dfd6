// The RBM core: opening a 5,000-image archive held in memory (header and index), and the
// splice of a changed-size replacement in a 64 MB archive next to a memcpy of the archive.
#include <benchmark/benchmark.h>

#include <vector>

#include "SyntheticRbm.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmSplice.h"

namespace {

using namespace tolvane;

// 436 images of 240 x 320, 16-bit: 67 MB, the first one packed.
const std::vector<std::uint8_t>& bigArchive() {
  static const auto bytes = syntheticRbm(436, 240, 320, true);
  return bytes;
}

void BM_OpenIndexOf5000(benchmark::State& state) {
  const auto bytes = syntheticRbm(5000, 32, 32);
  for (auto _ : state) {
    auto copy = bytes;
    benchmark::DoNotOptimize(RbmArchive::open(std::move(copy), "bench.rbm"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenIndexOf5000)->Unit(benchmark::kMillisecond);

void BM_MemcpyOf5000(benchmark::State& state) {
  const auto bytes = syntheticRbm(5000, 32, 32);
  for (auto _ : state) {
    auto copy = bytes;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyOf5000)->Unit(benchmark::kMillisecond);

void BM_SpliceChangedSize64MB(benchmark::State& state) {
  const auto& archive = bigArchive();
  const std::vector<std::uint8_t> stream(240 * 320 * 2, 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(SpliceRBM(archive, 0, stream));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(archive.size()));
}
BENCHMARK(BM_SpliceChangedSize64MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MB(benchmark::State& state) {
  const auto& archive = bigArchive();
  for (auto _ : state) {
    const std::vector<std::uint8_t> copy(archive.begin(), archive.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(archive.size()));
}
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
