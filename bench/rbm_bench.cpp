// The RBM core: opening a 5,000-image archive held in memory (header and index), the
// splice of a changed-size replacement in a 64 MB archive next to a memcpy of the archive,
// and the import of a folder of 300 changed pictures into it, from the disk to the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "BenchPictures.h"
#include "SyntheticRbm.h"
#include "base/Bmp.h"
#include "base/DerivedNames.h"
#include "base/Files.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmImport.h"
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

// What `rbm import icons.rbm DIR -o out.rbm` does with 300 changed 240 x 320 BMPs (one of
// them for the packed first image, so lengths change): read the 67 MB archive, read,
// decode, compare and encode every picture, splice them all and replace out.rbm (flushed to
// the disk) in one write.
void BM_Import300PicturesInto67MB(benchmark::State& state) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / "tolvane-rbm-import-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "pictures");
  const auto archivePath = dir / "icons.rbm";
  writeWholeFile(archivePath, bigArchive());
  for (std::size_t k = 0; k < 300; ++k)
    writeWholeFile(dir / "pictures" / withSuffix(archivePath.filename(), rbmExportSuffix(k)),
                   writeBmp(framePicture(240, 320, static_cast<unsigned>(k + 10))));
  for (auto _ : state) {
    const auto archive = RbmArchive::load(readWholeFile(archivePath), archivePath.string());
    const auto plan = planRbmImport(archive, archivePath, dir / "pictures");
    if (plan.replaced.size() != 300 || !plan.problems.empty()) state.SkipWithError("not 300 pictures replaced");
    plan.splice(archive.bytes()).save(dir / "out.rbm");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bigArchive().size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_Import300PicturesInto67MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
