/*
 * Converts pictures to the codec's pixel streams and back. The 16-bit format holds one word per
 * pixel, or a header and one word for a run of equal pixels; the 18-bit format holds four bytes
 * per pixel and has no runs. EncodeBitmap first converts the picture to the layout its encoder
 * reads, and DecodeBitmap creates a picture of that same layout for its decoder to fill. An
 * unknown format is reported through the message sink and gives no result.
 */
#include "ImageUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tolvane {
namespace {

// These helpers go through memcpy because a byte pointer need not be aligned for a wider load.
// Values are in the machine's own byte order.
std::uint16_t load16(const std::uint8_t* at) noexcept {
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
void store16(std::uint8_t* at, std::uint16_t v) noexcept { std::memcpy(at, &v, 2); }
std::uint32_t load32(const std::uint8_t* at) noexcept {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
void store32(std::uint8_t* at, std::uint32_t v) noexcept { std::memcpy(at, &v, 4); }

// Packed output, sized for the worst case up front: a bare word per pixel, or one header
// and one word per chunk of at least two pixels, is never more than 2 bytes per pixel.
class RunWriter {
public:
  explicit RunWriter(std::size_t pixels) : out_(pixels * 2) {}

  // A single pixel becomes a bare word; longer runs are split into chunks of at most kMaxRunCount,
  // each with its own header. A last chunk of one pixel still gets a header. put checks no bounds,
  // so the counts of all calls together must not exceed the pixels given to the constructor.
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
  // Callable on an rvalue only, since it moves the buffer out and leaves the writer spent. The
  // resize cuts off the unused worst-case space.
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

// Pixels A A A B become a header for 3, the word of A and the bare word of B: 6 bytes instead of
// 8.
std::vector<std::uint8_t> encodePacked16(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  RunWriter out(count);
  // Runs compare whole 5-6-5 values, so neighbours differing only in green's low bit
  // start separate runs even though their pixel words are equal.
  std::size_t start = 0;
  while (start < count) {
    const std::uint16_t value = load16(in + start * 2);
    std::size_t end = start + 1;
    while (end < count && load16(in + end * 2) == value) ++end;
    out.emit(value, end - start);
    start = end;
  }
  return std::move(out).finish();
}

std::vector<std::uint8_t> encodeUnpacked16(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  std::vector<std::uint8_t> out(count * 2);
  for (std::size_t i = 0; i < count; ++i) store16(out.data() + i * 2, pixelWord16(load16(in + i * 2)));
  return out;
}

std::vector<std::uint8_t> encode18(const Picture& picture) {
  const std::uint8_t* in = picture.bytes().data();
  const std::size_t count = picture.pixelCount();
  std::vector<std::uint8_t> out(count * 4);
  for (std::size_t i = 0; i < count; ++i) store32(out.data() + i * 4, pixelWord18(load32(in + i * 4)));
  return out;
}

// Copies the leading words that are not run headers, up to `limit` words; returns how many.
// Four words are tested at a time, since unpacked streams are nothing but such words.
std::size_t copyPixelWords(const std::uint8_t* in, std::uint8_t* out, std::size_t limit) noexcept {
  // Bit 5 of each of the four words. The pattern is the same in every word, so the test does not
  // depend on byte order.
  constexpr std::uint64_t kHeaderBits = 0x0020002000200020ull;
  std::size_t done = 0;
  while (done + 4 <= limit) {
    std::uint64_t four;
    std::memcpy(&four, in + done * 2, 8);
    if (four & kHeaderBits) break;
    std::memcpy(out + done * 2, &four, 8);
    done += 4;
  }
  // Takes the words left over when fewer than four remain, or those in front of a header found in
  // the last group: with a header in third place it copies two and stops.
  while (done < limit) {
    const std::uint16_t word = load16(in + done * 2);
    if (isRunHeader(word)) break;
    store16(out + done * 2, word);
    ++done;
  }
  return done;
}

// Alternates between stretches of bare words and single runs until the stream or the picture is
// used up. Surplus words are ignored, and a short stream leaves the remaining pixels as the
// Picture constructor made them.
void decode16(std::span<const std::uint8_t> stream, Picture& picture) {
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
    // copyPixelWords stopped before either limit, so this word must be a run header.
    const std::uint16_t header = load16(in + read * 2);
    read += 1;
    if (read == words) break;  // a header with no pixel word behind it adds nothing
    const std::uint16_t word = load16(in + read * 2);
    read += 1;
    // Clipped to the space left, so a run of 10 with 4 pixels to go writes 4. The word behind a
    // header is stored as it is, without a header test.
    const std::size_t repeat = std::min<std::size_t>(runCount(header), pixels - written);
    for (std::size_t i = 0; i < repeat; ++i) store16(out + (written + i) * 2, word);
    written += repeat;
  }
}

void decode18(std::span<const std::uint8_t> stream, Picture& picture) {
  const std::uint8_t* in = stream.data();
  std::uint8_t* out = picture.bytes().data();
  // Whole words only, and no more than the picture holds: 10 bytes fill at most 2 pixels.
  const std::size_t count = std::min(stream.size() / 4, picture.pixelCount());
  for (std::size_t i = 0; i < count; ++i) store32(out + i * 4, bgr0FromWord18(load32(in + i * 4)));
}

}  // namespace

// Converts the caller's picture in place, so its pixel format may differ afterwards; an unknown
// format leaves it untouched. pack has no effect on the 18-bit format.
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
  // The stream is handed back positioned at its end, not its start.
  stream.seekToEnd();
  return stream;
}

// The picture's size comes from width and height alone. A stream of another length is no error
// here, as the decoders stop at whichever ends first.
std::optional<Picture> DecodeBitmap(std::span<const std::uint8_t> stream, std::uint8_t bitFormat,
                                    std::uint32_t width, std::uint32_t height,
                                    const CodecMessageSink& show) {
  if (bitFormat == kBitFormat16) {
    Picture picture(width, height, PixelFormat::Rgb565);
    decode16(stream, picture);
    return picture;
  }
  if (bitFormat == kBitFormat18) {
    Picture picture(width, height, PixelFormat::Bgr0);
    decode18(stream, picture);
    return picture;
  }
  show(kDecodeUnknownFormat);
  return std::nullopt;
}

}  // namespace tolvane
