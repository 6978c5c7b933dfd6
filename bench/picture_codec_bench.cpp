// Device pixel codec throughput next to memcpy of the same bytes, on a 240 x 320 frame
// and a 4096 x 4096 picture. Bytes per second count the picture's bytes (what a decode
// writes and an encode reads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchPictures.h"
#include "codec/ImageUtils.h"

namespace {

using namespace tolvane;

const CodecMessageSink kIgnore = [](const CodecMessage&) {};

std::uint32_t widthOf(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(0)); }
std::uint32_t heightOf(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(1)); }

// Takes the picture by value because encoding may change its source, and returns the stream's
// bytes as a copy that outlives the stream object.
std::vector<std::uint8_t> streamOf(Picture picture, std::uint8_t bitFormat, bool pack) {
  const auto stream = EncodeBitmap(picture, bitFormat, pack, kIgnore);
  return {stream->bytes().begin(), stream->bytes().end()};
}

// Call it after the timing loop, when the iteration count is final.
void setBytes(benchmark::State& state, std::size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
}

// The baseline for copying into memory already in use: both buffers are allocated and filled
// before the loop, so the timing holds neither allocation nor first touches of their pages.
void Memcpy(benchmark::State& state, std::size_t bytesPerPixel) {
  const std::size_t bytes = std::size_t{widthOf(state)} * heightOf(state) * bytesPerPixel;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    // Makes the compiler assume the copied bytes are read, so it can't drop the memcpy as a dead
    // store.
    benchmark::ClobberMemory();
  }
  setBytes(state, bytes);
}

// Two bytes per pixel match the Rgb565 benchmarks, four the Bgr0 ones.
void BM_Memcpy16(benchmark::State& state) { Memcpy(state, 2); }
void BM_Memcpy32(benchmark::State& state) { Memcpy(state, 4); }

// memcpy into a new buffer each time, as a decode into a new picture must do.
void BM_MemcpyNewBuffer16(benchmark::State& state) {
  const std::size_t bytes = std::size_t{widthOf(state)} * heightOf(state) * 2;
  std::vector<std::uint8_t> from(bytes, 1);
  for (auto _ : state) {
    // Plain new[] leaves the bytes uninitialised, so the memcpy is the first to write them; a
    // vector would zero them first and add a second pass to the time.
    std::unique_ptr<std::uint8_t[]> to(new std::uint8_t[bytes]);
    std::memcpy(to.get(), from.data(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  setBytes(state, bytes);
}

// Times the decoding alone, since the caller has built the stream before the loop starts. Each
// iteration makes a new picture and frees it, which makes BM_MemcpyNewBuffer16 the nearest
// baseline for 16 bits.
void Decode(benchmark::State& state, const std::vector<std::uint8_t>& stream, std::uint8_t bitFormat) {
  const auto width = widthOf(state), height = heightOf(state);
  for (auto _ : state) {
    auto picture = DecodeBitmap(stream, bitFormat, width, height, kIgnore);
    benchmark::DoNotOptimize(picture->bytes().data());
  }
  // Counts the decoded picture and not the stream, so packed and unpacked input compare directly:
  // a 240 x 320 frame is 153,600 bytes at BitFormat 16 and 307,200 at 18.
  setBytes(state, std::size_t{width} * height * (bitFormat == 16 ? 2 : 4));
}

void BM_Decode16Unpacked(benchmark::State& state) {
  Decode(state, streamOf(noisyPicture(widthOf(state), heightOf(state), PixelFormat::Rgb565), 16, false), 16);
}
// Runs averaging about 100 pixels give the unpacker long fills, unlike the noisy pictures.
void BM_Decode16PackedFrame(benchmark::State& state) {
  Decode(state, streamOf(framePicture(widthOf(state), heightOf(state)), 16, true), 16);
}
void BM_Decode18(benchmark::State& state) {
  Decode(state, streamOf(noisyPicture(widthOf(state), heightOf(state), PixelFormat::Bgr0), 18, false), 18);
}

// The source is already in the BitFormat's pixel format, so encoding leaves it unchanged
// and the same picture serves every iteration.
void Encode(benchmark::State& state, Picture picture, std::uint8_t bitFormat, bool pack) {
  for (auto _ : state) {
    auto stream = EncodeBitmap(picture, bitFormat, pack, kIgnore);
    benchmark::DoNotOptimize(stream->bytes().data());
  }
  // The size of the source picture, so a stream that packs well doesn't lower the figure.
  setBytes(state, picture.bytes().size());
}

void BM_Encode16Unpacked(benchmark::State& state) {
  Encode(state, noisyPicture(widthOf(state), heightOf(state), PixelFormat::Rgb565), 16, false);
}
void BM_Encode16PackedFrame(benchmark::State& state) {
  Encode(state, framePicture(widthOf(state), heightOf(state)), 16, true);
}
// Random colours seldom repeat from one pixel to the next, so the packer finds hardly any runs to
// shorten.
void BM_Encode16PackedNoisy(benchmark::State& state) {
  Encode(state, noisyPicture(widthOf(state), heightOf(state), PixelFormat::Rgb565), 16, true);
}
void BM_Encode18(benchmark::State& state) {
  Encode(state, noisyPicture(widthOf(state), heightOf(state), PixelFormat::Bgr0), 18, false);
}

// Starts with an arrow because it continues the BENCHMARK expression before it. The two Args are
// width and height, in the order widthOf and heightOf read them.
#define SIZES ->Args({240, 320})->Args({4096, 4096})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Memcpy16) SIZES;
BENCHMARK(BM_Memcpy32) SIZES;
BENCHMARK(BM_MemcpyNewBuffer16) SIZES;
BENCHMARK(BM_Decode16Unpacked) SIZES;
BENCHMARK(BM_Decode16PackedFrame) SIZES;
BENCHMARK(BM_Decode18) SIZES;
BENCHMARK(BM_Encode16Unpacked) SIZES;
BENCHMARK(BM_Encode16PackedFrame) SIZES;
BENCHMARK(BM_Encode16PackedNoisy) SIZES;
BENCHMARK(BM_Encode18) SIZES;

}  // namespace

BENCHMARK_MAIN();
