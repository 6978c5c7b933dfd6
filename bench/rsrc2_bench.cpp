// RSRC2 files: decoding a frame or picture for display, and a replacement that changes an
// item's length (rewrite, atomic save, read back) on a 4 MB file, next to memcpy and a plain
// write of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "Rsrc2Sample.h"
#include "base/Files.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace {

using namespace tolvane;

constexpr std::size_t kFileSize = 4 << 20;

const RSRC2File& sample() {
  static const RSRC2File file = ParseRSRC2(rsrc2bench::sampleFile({{100, 100, 100}, {100}, {100}, {100}}, kFileSize));
  return file;
}

std::filesystem::path scratch(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_DecodePackedFrame240x320(benchmark::State& state) {
  const auto& file = sample();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeRSRC2Item(file, RSRC2Target::frame(0, 1)));
}
BENCHMARK(BM_DecodePackedFrame240x320)->Unit(benchmark::kMicrosecond);

// The worst frame: every pixel its own colour, so packing keeps every word.
void BM_DecodePhotoFrame240x320(benchmark::State& state) {
  auto file = sample();
  const auto photo =
      EncodeRSRC2Item(noisyPicture(240, 320, PixelFormat::Rgb565), RSRC2Target::frame(0, 1));
  file = RewriteRSRC2(file, RSRC2Target::frame(0, 1), photo, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeRSRC2Item(file, RSRC2Target::frame(0, 1)));
}
BENCHMARK(BM_DecodePhotoFrame240x320)->Unit(benchmark::kMicrosecond);

void BM_DecodeStill240x320(benchmark::State& state) {
  const auto& file = sample();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeRSRC2Item(file, RSRC2Target::internalPicture()));
}
BENCHMARK(BM_DecodeStill240x320)->Unit(benchmark::kMicrosecond);

// What "Replace" does with a frame of another length: new offsets, tables stored, splice,
// atomic replacement of the file (flushed to disk), and the file read back. Two pictures of
// different lengths take turns, so every round changes the length.
void BM_SpliceSaveReadBack4MB(benchmark::State& state) {
  const auto path = scratch("tolvane-rsrc2-bench.cnt");
  writeWholeFile(path, sample().image);
  const std::vector<std::uint8_t> pictures[] = {
      EncodeRSRC2Item(framePicture(240, 320, 7), RSRC2Target::frame(0, 1)),
      EncodeRSRC2Item(framePicture(240, 320, 8), RSRC2Target::frame(0, 1))};
  auto file = LoadRSRC2(path);
  int round = 0;
  for (auto _ : state) {
    const auto& data = pictures[round++ % 2];
    const auto rewritten = RewriteRSRC2(file, RSRC2Target::frame(0, 1), data, 120);
    replaceFile(path, rewritten.image);
    file = LoadRSRC2(path);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.image.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SpliceSaveReadBack4MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes replaced atomically and read back, without the rewrite.
void BM_ReplaceAndReadFile4MB(benchmark::State& state) {
  const auto path = scratch("tolvane-rsrc2-bench-plain.cnt");
  writeWholeFile(path, sample().image);
  for (auto _ : state) {
    replaceFile(path, sample().image);
    benchmark::DoNotOptimize(readWholeFile(path));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReplaceAndReadFile4MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy4MB(benchmark::State& state) {
  std::vector<std::uint8_t> to(kFileSize);
  for (auto _ : state) {
    std::memcpy(to.data(), sample().image.data(), kFileSize);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy4MB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
