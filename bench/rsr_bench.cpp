// ReadRSR and WriteRSR on a table of 30 languages x 5,000 strings, next to a plain copy of
// the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rsr/RsrFormat.h"

namespace {

// Strings of 8 to 71 characters, different in every language.
tolvane::RSRTable bigTable(std::size_t languages, std::size_t strings) {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = static_cast<std::uint32_t>(languages);
  for (std::size_t i = 0; i < languages; ++i) {
    // Cycles through 1 to 21, so with 30 languages the values repeat from i = 21, which gets 1
    // again.
    table.Header.Langs.push_back({0, 0, 0, static_cast<std::uint32_t>(i % 21 + 1)});
    auto& list = table.RSRStrings.emplace_back();
    list.reserve(strings);
    // The filler is 0 to 55 bytes long: for i = 1, j = 2 it is (7 + 26) % 56 = 33. As 13 and 56
    // share no factor, any 56 strings in a row have 56 different filler lengths.
    for (std::size_t j = 0; j < strings; ++j)
      list.push_back("L" + std::to_string(i) + " message " + std::to_string(j) +
                     std::string((i * 7 + j * 13) % 56, '\xE9'));
  }
  return table;
}

// Shared by the benchmarks and built on first use; WriteRSR's argument is therefore ready after
// the first call.
const tolvane::RSRTable& table() {
  static const auto t = bigTable(30, 5000);
  return t;
}

void BM_WriteRSR(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::WriteRSR(table()));
  // Writes the table once more, after the timing has ended, just to learn the image's size.
  state.SetBytesProcessed(state.iterations() * tolvane::WriteRSR(table()).size());
}
BENCHMARK(BM_WriteRSR)->Unit(benchmark::kMillisecond);

void BM_ReadRSR(benchmark::State& state) {
  // Written before the loop, so only the reading is timed.
  const auto image = tolvane::WriteRSR(table());
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::ReadRSR(image));
  state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_ReadRSR)->Unit(benchmark::kMillisecond);

void BM_CopySameBytes(benchmark::State& state) {
  const auto image = tolvane::WriteRSR(table());
  // Allocated once outside the loop, so this is the cost of moving the bytes without any
  // allocation.
  std::vector<std::uint8_t> copy(image.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), image.data(), image.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
