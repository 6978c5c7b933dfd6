// DecodeBitmap at BitFormats 16 and 18 with random sizes, on each path of the codecs
// (AVX2, SSE2), checked against a plain word-by-word decoder; 16-bit pictures then go
// through a packed encode, the same bytes on every path, and back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "codec/CodecPath.h"
#include "codec/ImageUtils.h"
#include "base/Errors.h"

namespace {

using namespace tolvane;

std::vector<std::uint32_t> reference16(const std::uint8_t* data, std::size_t size, std::size_t pixels) {
  std::vector<std::uint32_t> out(pixels, 0xFFFF);
  std::size_t at = 0;
  for (std::size_t i = 0; i + 2 <= size && at < pixels; i += 2) {
    const std::uint16_t word = static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
    if (!(word & 0x20)) {
      out[at++] = word;
      continue;
    }
    if (i + 4 > size) break;
    const std::uint16_t pixel = static_cast<std::uint16_t>(data[i + 2] | data[i + 3] << 8);
    i += 2;
    for (unsigned n = 0; n < (word >> 6u) && at < pixels; ++n) out[at++] = pixel;
  }
  return out;
}

std::vector<std::uint32_t> reference18(const std::uint8_t* data, std::size_t size, std::size_t pixels) {
  std::vector<std::uint32_t> out(pixels, 0x00FFFFFF);
  for (std::size_t i = 0; i < pixels && i * 4 + 4 <= size; ++i) {
    std::uint32_t w;
    std::memcpy(&w, data + i * 4, 4);
    out[i] = (((w >> 12) & 0x3F) << 18) | (((w >> 6) & 0x3F) << 10) | ((w & 0x3F) << 2);
  }
  return out;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t bitFormat = (data[0] & 1) ? 18 : 16;
  std::uint32_t width = 1 + (data[1] | data[2] << 8) % 65535u;
  std::uint32_t height = 1 + (data[3] | data[4] << 8) % 65535u;
  // Keep each run short: at most 2^14 pixels (a stream of any length reaches every path
  // of the codecs well before that).
  constexpr std::uint32_t kMaxPixels = 1u << 14;
  if (std::uint64_t{width} * height > kMaxPixels) height = std::max<std::uint32_t>(1, kMaxPixels / width);
  if (data[0] & 2) width = 0;  // sizes outside 1 to 65535 must be refused cleanly
  const std::uint8_t* stream = data + 5;
  const std::size_t length = size - 5;
  const CodecMessageSink none = [](const CodecMessage&) { std::abort(); };

  const std::size_t pixels = std::size_t{width} * height;
  const auto expected = bitFormat == 16 ? reference16(stream, length, pixels) : reference18(stream, length, pixels);
  std::optional<std::vector<std::uint8_t>> firstPacked;
  for (const CodecPath path : availableCodecPaths()) {
    useCodecPath(path);
    std::optional<Picture> picture;
    try {
      picture = DecodeBitmap({stream, length}, bitFormat, width, height, none);
    } catch (const Error&) {
      check(width == 0);
      return 0;
    }
    check(width != 0 && picture && picture->width() == width && picture->height() == height);
    for (std::size_t i = 0; i < pixels; ++i)
      check(picture->pixel(static_cast<std::uint32_t>(i % width), static_cast<std::uint32_t>(i / width)) ==
            expected[i]);
    if (bitFormat != 16) continue;

    // Every path packs the picture into the same bytes, which decode to it again.
    auto copy = *picture;
    const auto packed = EncodeBitmap(copy, 16, true, none);
    const std::vector<std::uint8_t> bytes(packed->bytes().begin(), packed->bytes().end());
    if (!firstPacked) firstPacked = bytes;
    check(bytes == *firstPacked);
    const auto again = DecodeBitmap(bytes, 16, width, height, none);
    for (std::size_t i = 0; i < pixels; ++i)
      check(again->pixel(static_cast<std::uint32_t>(i % width), static_cast<std::uint32_t>(i / width)) ==
            (expected[i] & 0xFFDF));
  }
  return 0;
}
