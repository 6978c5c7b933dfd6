/*
 * Turns pictures into device pixel streams and back, leaving the work on each pixel to the loop
 * table that activeLoops returns. Encoding converts the picture to the format the loop reads, runs
 * the loop and wraps the bytes in a ByteStream. Decoding checks the size against the stream before
 * it allocates, lets a loop fill the front of the picture and paints the rest white. The loops get
 * bare pointers and counts, so the sizes worked out here must match the buffers.
 */
#include "codec/ImageUtils.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/PictureLoader.h"
#include "codec/CodecLoops.h"

namespace tolvane {
namespace {

// The picture's pixels put through `loop`, into a stream of `bytesPerPixel` per pixel.
template <typename Loop>
std::vector<std::uint8_t> encodeWords(const Picture& picture, std::size_t bytesPerPixel, Loop loop) {
  std::vector<std::uint8_t> out(picture.pixelCount() * bytesPerPixel);
  loop(picture.bytes().data(), out.data(), picture.pixelCount());
  return out;
}

// Packed output is built in a buffer of the worst case, 2 bytes a pixel, left unfilled:
// a photo fills it, an animation frame a small part.
std::vector<std::uint8_t> encodePacked16(const Picture& picture) {
  const std::size_t count = picture.pixelCount();
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(count * 2);
  const std::size_t used = codec::activeLoops().pack16(picture.bytes().data(), count, buffer.get());
  // Copies only the bytes pack16 reports as used; those behind them were never set and must not be
  // read.
  return {buffer.get(), buffer.get() + used};
}

std::size_t decode16(std::span<const std::uint8_t> stream, Picture& picture) {
  // An odd final byte is no word.
  return codec::activeLoops().decode16(stream.data(), stream.size() / 2, picture.bytes().data(),
                                       picture.pixelCount());
}

std::size_t decode18(std::span<const std::uint8_t> stream, Picture& picture) {
  // The smaller count bounds both sides: the loop neither reads past the stream nor writes past
  // the picture. The division drops a partial last word.
  const std::size_t count = std::min(stream.size() / 4, picture.pixelCount());
  codec::activeLoops().decode18(stream.data(), picture.bytes().data(), count);
  return count;
}

// A new picture filled by `decode`; the pixels it does not reach are white.
template <typename Decoder>
Picture decodeInto(std::span<const std::uint8_t> stream, std::uint32_t width, std::uint32_t height,
                   PixelFormat format, Decoder decode) {
  auto picture = Picture::unfilled(width, height, format);
  const std::size_t reached = decode(stream, picture);
  // `reached` must not exceed the pixel count, or the subtraction would wrap. For a 10 x 10
  // picture at BitFormat 18 and a 100-byte stream, 25 pixels are decoded and the other 75 are
  // filled from byte 25 * 4 = 100 on.
  fillWhite(picture.bytes().data() + reached * picture.bytesPerPixel(), picture.pixelCount() - reached, format);
  return picture;
}

}  // namespace

std::optional<ByteStream> EncodeBitmap(Picture& picture, std::uint8_t bitFormat, bool pack,
                                       const CodecMessageSink& show) {
  std::vector<std::uint8_t> bytes;
  if (bitFormat == kBitFormat16) {
    // Has to precede either encoder, since both read the picture's bytes as 2-byte 5-6-5 pixels.
    picture.convertTo(PixelFormat::Rgb565);
    bytes = pack ? encodePacked16(picture) : encodeWords(picture, 2, codec::activeLoops().encode16);
  } else if (bitFormat == kBitFormat18) {
    picture.convertTo(PixelFormat::Bgr0);
    bytes = encodeWords(picture, 4, codec::activeLoops().encode18);
  } else {
    show(kEncodeUnknownFormat);
    return std::nullopt;
  }
  ByteStream stream(std::move(bytes));
  stream.seekToEnd();
  return stream;
}

// Given as the `show` sink, this throws out of EncodeBitmap or DecodeBitmap, so their empty result
// is never returned.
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
  // Widened before multiplying, so that two 32-bit sides cannot overflow the product.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t capacity = pixelsTheStreamCanHold(bytes, bitFormat);
  // A picture up to kPixelsOfAnyFile passes whatever the stream's length, so a short or empty
  // stream still decodes to a partly or wholly white picture.
  if (pixels <= kPixelsOfAnyFile || pixels <= capacity) return;
  throw Error("Picture size " + std::to_string(width) + " x " + std::to_string(height) + " (" +
              std::to_string(pixels) + " pixels) is out of all proportion to its " + std::to_string(bytes) +
              " bytes of pixel data, which can describe at most " + std::to_string(capacity) + " pixels");
}

std::optional<Picture> DecodeBitmap(std::span<const std::uint8_t> stream, std::uint8_t bitFormat,
                                    std::uint32_t width, std::uint32_t height,
                                    const CodecMessageSink& show) {
  // Other BitFormats skip the checks, so they end in the message below and not in an Error about
  // size.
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
