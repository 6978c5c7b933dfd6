#include "codec/ImageUtils.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/PictureLoader.h"

namespace tolvane {
namespace {

std::uint16_t load16(const std::uint8_t* at) noexcept {
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
void store16(std::uint8_t* at, std::uint16_t v) noexcept { std::memcpy(at, &v, 2); }

// The loops below work on 16-byte vectors of words (GCC and Clang vector extensions),
// four at a time, with a plain loop for the last few pixels.
using Words16 = std::uint16_t __attribute__((vector_size(16)));
using Words32 = std::uint32_t __attribute__((vector_size(16)));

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

// Packed output, sized for the worst case up front: a bare word per pixel, or one header
// and one word per chunk of at least two pixels, is never more than 2 bytes per pixel.
class RunWriter {
public:
  explicit RunWriter(std::size_t pixels) : out_(pixels * 2) {}

  void emit(std::uint16_t rgb565, std::size_t count) {
    const std::uint16_t word = pixelWord16(rgb565);
    if (count == 1) {
      put(word);
      return;
    }
    while (count > 0) {
      const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(count, kMaxRunCount));
      put(runHeader(chunk));
      put(word);
      count -= chunk;
    }
  }
  std::vector<std::uint8_t> finish() && {
    out_.resize(used_);
    return std::move(out_);
  }

private:
  void put(std::uint16_t word) noexcept {
    store16(out_.data() + used_, word);
    used_ += 2;
  }
  std::vector<std::uint8_t> out_;
  std::size_t used_ = 0;
};

bool allSet(Words16 lanes) noexcept {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

// The end of the run of `value` that starts at pixel `start`, sixteen pixels at a time.
std::size_t runEnd(const std::uint8_t* in, std::size_t start, std::size_t count, std::uint16_t value) noexcept {
  const Words16 same = Words16{} + value;
  std::size_t end = start + 1;
  if (end < count && load16(in + end * 2) != value) return end;  // photos: mostly runs of one
  for (; end + 16 <= count; end += 16) {
    const auto a = loadVector<Words16>(in + end * 2) == same;
    const auto b = loadVector<Words16>(in + end * 2 + 16) == same;
    if (!allSet(reinterpret_cast<Words16>(a & b))) break;
  }
  while (end < count && load16(in + end * 2) == value) ++end;
  return end;
}

std::vector<std::uint8_t> encodePacked16(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  RunWriter out(count);
  // Runs compare whole 5-6-5 values, so neighbours differing only in green's low bit
  // start separate runs even though their pixel words are equal.
  for (std::size_t start = 0; start < count;) {
    const std::uint16_t value = load16(in + start * 2);
    const std::size_t end = runEnd(in, start, count, value);
    out.emit(value, end - start);
    start = end;
  }
  return std::move(out).finish();
}

// Applies `convert` to `count` words of `Vector`'s element type from `in` to `out`.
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

std::vector<std::uint8_t> encodeUnpacked16(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  std::vector<std::uint8_t> out(count * 2);
  convertWords<Words16>(in, out.data(), count, [](auto w) { return pixelWord16(w); });
  return out;
}

std::vector<std::uint8_t> encode18(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  std::vector<std::uint8_t> out(count * 4);
  convertWords<Words32>(in, out.data(), count, [](auto w) { return pixelWord18(w); });
  return out;
}

// Copies the leading words that are not run headers, up to `limit` words; returns how many.
// Unpacked streams are nothing but such words, so whole blocks are tested at once.
std::size_t copyPixelWords(const std::uint8_t* in, std::uint8_t* out, std::size_t limit) noexcept {
  constexpr std::uint64_t kHeaderBits = 0x0020002000200020ull;
  std::size_t done = 0;
  for (; done + 32 <= limit; done += 32) {
    const auto a = loadVector<Words16>(in + done * 2);
    const auto b = loadVector<Words16>(in + done * 2 + 16);
    const auto c = loadVector<Words16>(in + done * 2 + 32);
    const auto d = loadVector<Words16>(in + done * 2 + 48);
    const auto any = (a | b) | (c | d);
    std::uint64_t halves[2];
    std::memcpy(halves, &any, sizeof halves);
    if ((halves[0] | halves[1]) & kHeaderBits) break;
    storeVector(out + done * 2, a);
    storeVector(out + done * 2 + 16, b);
    storeVector(out + done * 2 + 32, c);
    storeVector(out + done * 2 + 48, d);
  }
  for (; done < limit; ++done) {
    const std::uint16_t word = load16(in + done * 2);
    if (isRunHeader(word)) break;
    store16(out + done * 2, word);
  }
  return done;
}

void fillWords(std::uint8_t* out, std::uint16_t word, std::size_t count) noexcept {
  const Words16 eight = Words16{} + word;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) storeVector(out + i * 2, eight);
  for (; i < count; ++i) store16(out + i * 2, word);
}

// Expands the stream into the picture; returns how many pixels it reached.
std::size_t decode16(std::span<const std::uint8_t> stream, Picture& picture) {
  const std::uint8_t* in = stream.data();
  const std::size_t words = stream.size() / 2;  // an odd final byte is no word
  std::uint8_t* out = picture.bytes().data();
  const std::size_t pixels = picture.pixelCount();
  std::size_t read = 0;
  std::size_t written = 0;
  while (read < words && written < pixels) {
    const std::size_t copied =
        copyPixelWords(in + read * 2, out + written * 2, std::min(words - read, pixels - written));
    read += copied;
    written += copied;
    if (read == words || written == pixels) break;
    const std::uint16_t header = load16(in + read * 2);
    read += 1;
    if (read == words) break;  // a header with no pixel word behind it adds nothing
    const std::uint16_t word = load16(in + read * 2);
    read += 1;
    const std::size_t repeat = std::min<std::size_t>(runCount(header), pixels - written);
    fillWords(out + written * 2, word, repeat);
    written += repeat;
  }
  return written;
}

std::size_t decode18(std::span<const std::uint8_t> stream, Picture& picture) {
  const std::uint8_t* in = stream.data();
  std::uint8_t* out = picture.bytes().data();
  const std::size_t count = std::min(stream.size() / 4, picture.pixelCount());
  convertWords<Words32>(in, out, count, [](auto w) { return bgr0FromWord18(w); });
  return count;
}

// A new picture filled by `decode`; the pixels it does not reach are white.
template <typename Decoder>
Picture decodeInto(std::span<const std::uint8_t> stream, std::uint32_t width, std::uint32_t height,
                   PixelFormat format, Decoder decode) {
  auto picture = Picture::unfilled(width, height, format);
  const std::size_t reached = decode(stream, picture);
  fillWhite(picture.bytes().data() + reached * picture.bytesPerPixel(), picture.pixelCount() - reached, format);
  return picture;
}

}  // namespace

std::optional<ByteStream> EncodeBitmap(Picture& picture, std::uint8_t bitFormat, bool pack,
                                       const CodecMessageSink& show) {
  std::vector<std::uint8_t> bytes;
  if (bitFormat == kBitFormat16) {
    picture.convertTo(PixelFormat::Rgb565);
    bytes = pack ? encodePacked16(picture) : encodeUnpacked16(picture);
  } else if (bitFormat == kBitFormat18) {
    picture.convertTo(PixelFormat::Bgr0);
    bytes = encode18(picture);
  } else {
    show(kEncodeUnknownFormat);
    return std::nullopt;
  }
  ByteStream stream(std::move(bytes));
  stream.seekToEnd();
  return stream;
}

void failOnCodecMessage(CodecMessage message) {
  throw Error(message == kEncodeUnknownFormat
                  ? "Unrecognized bitmap format: only BitFormats 16 and 18 can be encoded"
                  : "Unrecognized bitmap format: only BitFormats 16 and 18 can be decoded");
}

std::uint64_t pixelsTheStreamCanHold(std::uint64_t bytes, std::uint8_t bitFormat) {
  if (bitFormat == kBitFormat18) return bytes / 4;
  // Whole runs of the longest count, then a bare pixel word in what is left.
  return bytes / 4 * kMaxRunCount + (bytes % 4 >= 2 ? 1 : 0);
}

void checkStreamProportion(std::uint64_t bytes, std::uint8_t bitFormat, std::uint32_t width,
                           std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t capacity = pixelsTheStreamCanHold(bytes, bitFormat);
  if (pixels <= kPixelsOfAnyFile || pixels <= capacity) return;
  throw Error("Picture size " + std::to_string(width) + " x " + std::to_string(height) + " (" +
              std::to_string(pixels) + " pixels) is out of all proportion to its " + std::to_string(bytes) +
              " bytes of pixel data, which can describe at most " + std::to_string(capacity) + " pixels");
}

std::optional<Picture> DecodeBitmap(std::span<const std::uint8_t> stream, std::uint8_t bitFormat,
                                    std::uint32_t width, std::uint32_t height,
                                    const CodecMessageSink& show) {
  if (bitFormat == kBitFormat16 || bitFormat == kBitFormat18) {
    checkPictureSize(width, height);
    checkStreamProportion(stream.size(), bitFormat, width, height);
  }
  if (bitFormat == kBitFormat16) return decodeInto(stream, width, height, PixelFormat::Rgb565, decode16);
  if (bitFormat == kBitFormat18) return decodeInto(stream, width, height, PixelFormat::Bgr0, decode18);
  show(kDecodeUnknownFormat);
  return std::nullopt;
}

}  // namespace tolvane
