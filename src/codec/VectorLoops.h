#pragma once

// The codecs' inner loops, written once on vectors of kBytes bytes (GCC and Clang vector
// extensions) and built twice: at 16 bytes for SSE2, which every x86-64 processor has
// (Sse2Loops.cpp), and at 32 bytes in a file compiled for AVX2 (Avx2Loops.cpp). Everything
// defined here has internal linkage, so the linker can never take a copy built for AVX2 for
// the one the SSE2 path calls; of the word helpers (PixelWords.h), only the 32-byte vector
// forms, which no other file uses, are built with AVX2 instructions.
//
// Buffers hold 2 bytes a pixel or word at 16 bits and 4 at 32, little-endian, at any
// alignment. A loop may store a whole vector past the pixels it counts, never past the
// room it is given: the pixels behind are written again later.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "codec/CodecLoops.h"
#include "codec/PixelWords.h"

namespace tolvane::codec {
namespace {

// Vectors of 16- and 32-bit lanes, kBytes in all.
template <std::size_t kBytes>
struct Vectors {
  typedef std::uint16_t Words16 __attribute__((vector_size(kBytes)));
  typedef std::uint32_t Words32 __attribute__((vector_size(kBytes)));
};
template <std::size_t kBytes>
using Words16 = typename Vectors<kBytes>::Words16;
template <std::size_t kBytes>
using Words32 = typename Vectors<kBytes>::Words32;

std::uint16_t load16(const std::uint8_t* at) noexcept {
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
void store16(std::uint8_t* at, std::uint16_t v) noexcept { std::memcpy(at, &v, 2); }

template <typename Vector>
Vector loadVector(const std::uint8_t* at) noexcept {
  Vector v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <typename Vector>
void storeVector(std::uint8_t* at, Vector v) noexcept {
  std::memcpy(at, &v, sizeof v);
}

// One bit a byte, set where the byte's top bit is.
template <typename Vector>
std::uint32_t topBits(Vector v) noexcept {
  if constexpr (sizeof(Vector) == 32)
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(v)));
  else
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
}

// How many words from the first are no run header (all of them when none is).
template <typename Vector>
std::size_t wordsBeforeHeader(Vector words) noexcept {
  // Bit 5 moved to the top of each lane; the bit above the last lane stops the count.
  const std::uint64_t headers = topBits(words << 10) | (std::uint64_t{1} << sizeof(Vector));
  return static_cast<std::size_t>(std::countr_zero(headers)) / 2;
}

// Applies `convert` to `count` words of the vector's lane type from `in` to `out`.
template <typename Vector, typename Convert>
void convertWords(const std::uint8_t* in, std::uint8_t* out, std::size_t count, Convert convert) noexcept {
  using Word = std::remove_reference_t<decltype(std::declval<Vector>()[0])>;
  constexpr std::size_t lanes = sizeof(Vector) / sizeof(Word);
  std::size_t i = 0;
  for (; i + 4 * lanes <= count; i += 4 * lanes) {
    for (std::size_t k = 0; k < 4; ++k)
      storeVector(out + (i + k * lanes) * sizeof(Word),
                  convert(loadVector<Vector>(in + (i + k * lanes) * sizeof(Word))));
  }
  for (; i < count; ++i) {
    Word w;
    std::memcpy(&w, in + i * sizeof(Word), sizeof w);
    w = convert(w);
    std::memcpy(out + i * sizeof(Word), &w, sizeof w);
  }
}

template <std::size_t kBytes>
void encode16(const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept {
  convertWords<Words16<kBytes>>(in, out, count, [](auto w) { return pixelWord16(w); });
}

template <std::size_t kBytes>
void encode18(const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept {
  convertWords<Words32<kBytes>>(in, out, count, [](auto w) { return pixelWord18(w); });
}

template <std::size_t kBytes>
void decode18(const std::uint8_t* in, std::uint8_t* out, std::size_t count) noexcept {
  convertWords<Words32<kBytes>>(in, out, count, [](auto w) { return bgr0FromWord18(w); });
}

// Copies the leading words that are not run headers, up to `limit` words; returns how many.
// Unpacked streams are nothing but such words, so whole blocks are tested at once; a
// vector a header cuts is stored whole (its words lie within `limit`).
template <std::size_t kBytes>
std::size_t copyPixelWords(const std::uint8_t* in, std::uint8_t* out, std::size_t limit) noexcept {
  using Vector = Words16<kBytes>;
  constexpr std::size_t lanes = kBytes / 2;
  std::size_t done = 0;
  for (; done + 4 * lanes <= limit; done += 4 * lanes) {
    const auto a = loadVector<Vector>(in + done * 2);
    const auto b = loadVector<Vector>(in + done * 2 + kBytes);
    const auto c = loadVector<Vector>(in + done * 2 + 2 * kBytes);
    const auto d = loadVector<Vector>(in + done * 2 + 3 * kBytes);
    if (wordsBeforeHeader((a | b) | (c | d)) < lanes) break;
    storeVector(out + done * 2, a);
    storeVector(out + done * 2 + kBytes, b);
    storeVector(out + done * 2 + 2 * kBytes, c);
    storeVector(out + done * 2 + 3 * kBytes, d);
  }
  for (; done + lanes <= limit; done += lanes) {
    const auto words = loadVector<Vector>(in + done * 2);
    storeVector(out + done * 2, words);
    const std::size_t pixels = wordsBeforeHeader(words);
    if (pixels < lanes) return done + pixels;
  }
  for (; done < limit; ++done) {
    const std::uint16_t word = load16(in + done * 2);
    if (isRunHeader(word)) break;
    store16(out + done * 2, word);
  }
  return done;
}

// Writes `count` copies of `word`, in whole vectors as far as `room` words allow: one
// where `out` is, then aligned ones, so that no store but the first spans two cache lines.
template <std::size_t kBytes>
void fillWords(std::uint8_t* out, std::uint16_t word, std::size_t count, std::size_t room) noexcept {
  using Vector = Words16<kBytes>;
  constexpr std::size_t lanes = kBytes / 2;
  const Vector same = Vector{} + word;
  std::size_t i = 0;
  if (count > 0 && lanes <= room) {
    storeVector(out, same);
    i = (kBytes - reinterpret_cast<std::uintptr_t>(out) % kBytes) % kBytes / 2;
    if (i == 0) i = lanes;
  }
  for (; i < count && i + lanes <= room; i += lanes) storeVector(out + i * 2, same);
  for (; i < count; ++i) store16(out + i * 2, word);
}

// Expands `words` stream words into at most `pixels` pixels; returns how many it reached.
template <std::size_t kBytes>
std::size_t decode16(const std::uint8_t* in, std::size_t words, std::uint8_t* out, std::size_t pixels) noexcept {
  std::size_t read = 0;
  std::size_t written = 0;
  while (read < words && written < pixels) {
    const std::uint16_t word = load16(in + read * 2);
    if (!isRunHeader(word)) {
      const std::size_t copied =
          copyPixelWords<kBytes>(in + read * 2, out + written * 2, std::min(words - read, pixels - written));
      read += copied;
      written += copied;
      continue;
    }
    if (read + 1 == words) break;  // a header with no pixel word behind it adds nothing
    const std::uint16_t pixel = load16(in + read * 2 + 2);
    read += 2;
    const std::size_t room = pixels - written;
    const std::size_t repeat = std::min<std::size_t>(runCount(word), room);
    fillWords<kBytes>(out + written * 2, pixel, repeat, room);
    written += repeat;
  }
  return written;
}

// Writes a run of `count` pixels of `rgb565` as the stream codes it; returns the bytes written.
std::size_t putRun(std::uint8_t* out, std::uint16_t rgb565, std::size_t count) noexcept {
  const std::uint16_t word = pixelWord16(rgb565);
  if (count == 1) {
    store16(out, word);
    return 2;
  }
  std::size_t used = 0;
  for (; count > 0; used += 4) {
    const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(count, kMaxRunCount));
    store16(out + used, runHeader(chunk));
    store16(out + used + 2, word);
    count -= chunk;
  }
  return used;
}

// Of the topBits of two vectors of 16-bit lanes, one bit a lane: bit 2i + 1 for lane i.
template <std::size_t kBytes>
constexpr std::uint64_t kEveryLaneOfTwo = 0xAAAAAAAAAAAAAAAAu >> (64 - 2 * kBytes);

// A bit for each pixel of the two vectors at `at` that differs from its right-hand
// neighbour, the run it is in ending there (as kEveryLaneOfTwo marks lanes). Reads one
// pixel past the vectors.
template <std::size_t kBytes>
std::uint64_t runEnds(const std::uint8_t* at) noexcept {
  using Vector = Words16<kBytes>;
  const std::uint64_t first = topBits(loadVector<Vector>(at) != loadVector<Vector>(at + 2));
  const std::uint64_t second = topBits(loadVector<Vector>(at + kBytes) != loadVector<Vector>(at + kBytes + 2));
  return (first | second << kBytes) & kEveryLaneOfTwo<kBytes>;
}

// Packs `count` 5-6-5 pixels into `out`, which has room for 2 bytes a pixel; returns the
// bytes used. Runs compare whole 5-6-5 values, so neighbours differing only in green's low
// bit start separate runs even though their pixel words are equal. A run never codes in
// more words than it has pixels, so the words written never overtake the pixels read.
template <std::size_t kBytes>
std::size_t pack16(const std::uint8_t* in, std::size_t count, std::uint8_t* out) noexcept {
  using Vector = Words16<kBytes>;
  constexpr std::size_t lanes = kBytes / 2;
  std::size_t used = 0;
  std::size_t start = 0;  // the first pixel of the run being read
  std::size_t at = 0;
  for (; at + 2 * lanes < count; at += 2 * lanes) {
    std::uint64_t ends = runEnds<kBytes>(in + at * 2);
    if (ends == 0) continue;  // the run goes on
    if (ends == kEveryLaneOfTwo<kBytes> && start == at) {
      // Every pixel a run of its own (photos): pixel words two vectors at a time.
      storeVector(out + used, pixelWord16(loadVector<Vector>(in + at * 2)));
      storeVector(out + used + kBytes, pixelWord16(loadVector<Vector>(in + at * 2 + kBytes)));
      used += 2 * kBytes;
      start += 2 * lanes;
      continue;
    }
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t runEnd = at + static_cast<std::size_t>(std::countr_zero(ends)) / 2 + 1;
      used += putRun(out + used, load16(in + start * 2), runEnd - start);
      start = runEnd;
    }
  }
  for (; at + 1 < count; ++at) {
    if (load16(in + at * 2) == load16(in + at * 2 + 2)) continue;
    used += putRun(out + used, load16(in + start * 2), at + 1 - start);
    start = at + 1;
  }
  if (start < count) used += putRun(out + used, load16(in + start * 2), count - start);
  return used;
}

template <std::size_t kBytes>
constexpr CodecLoops kVectorLoops{decode16<kBytes>, decode18<kBytes>, encode16<kBytes>, encode18<kBytes>,
                                  pack16<kBytes>};

}  // namespace
}  // namespace tolvane::codec
