#pragma once

// The handset's device pixel codecs. A device pixel stream is a bare sequence of pixels,
// row by row from the top, left to right, rows not padded, in one of two BitFormats:
//   16: 16-bit words, red 15-11, green 10-6 (top 5 of 6 bits), bit 5 = 0, blue 4-0, with
//       optional run headers (count in bits 15-6, bit 5 = 1) each followed by one pixel word;
//   18: 32-bit words, red 17-12, green 11-6, blue 5-0 (6 bits each), bits 31-18 = 0.
// The codecs run on AVX2 or SSE2 vectors, the same bytes either way (see CodecPath.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/ByteStream.h"
#include "base/Picture.h"
#include "codec/PixelWords.h"

namespace tolvane {

// Which message a codec asks its caller to show. The codecs only name it: the window
// (ui/CodecMessages) shows its text and caption in a box without an owner.
enum CodecMessage : std::uint8_t { kEncodeUnknownFormat, kDecodeUnknownFormat };

using CodecMessageSink = std::function<void(CodecMessage)>;

// For callers that have ruled every message out beforehand (a BitFormat checked, or one the
// codecs always take): a message that comes all the same is an Error.
[[noreturn]] void failOnCodecMessage(CodecMessage message);

inline constexpr std::uint8_t kBitFormat16 = 16;
inline constexpr std::uint8_t kBitFormat18 = 18;

// The whole picture as a device pixel stream, positioned at its end. The picture is first
// converted in place to 5-6-5 (BitFormat 16) or 32 bits (18). `pack` asks for run-length
// packing (16 only): runs go across row ends and are split into chunks of at most 1023.
// Any other BitFormat shows kEncodeUnknownFormat, leaves the picture alone and gives nothing.
std::optional<ByteStream> EncodeBitmap(Picture& picture, std::uint8_t bitFormat, bool pack,
                                       const CodecMessageSink& show);

// A new width x height picture (5-6-5 for 16, 32 bits for 18) filled from the stream's first
// byte to its end. Pixels the stream does not reach stay white; surplus pixels are ignored;
// a run header with no pixel word behind it and a trailing partial word add nothing.
// Any other BitFormat shows kDecodeUnknownFormat and gives nothing. A size outside
// 1 to 65535 per side (or above the picture limit) throws Error, and so does a picture of
// more than kPixelsOfAnyFile pixels that the stream cannot describe (see
// checkStreamProportion), before its pixels are built.
std::optional<Picture> DecodeBitmap(std::span<const std::uint8_t> stream, std::uint8_t bitFormat,
                                    std::uint32_t width, std::uint32_t height,
                                    const CodecMessageSink& show);

// The most pixels a stream of `bytes` can describe at the BitFormat's densest coding: 1023
// pixels in 4 bytes (a run header and its pixel word) at 16, a 4-byte word a pixel at 18.
std::uint64_t pixelsTheStreamCanHold(std::uint64_t bytes, std::uint8_t bitFormat);

// Throws Error when a width x height picture of more than kPixelsOfAnyFile pixels is more
// than a stream of `bytes` can describe at its BitFormat: a few bytes of a file may not
// demand a picture of a gigabyte, most of it the white of pixels never reached.
void checkStreamProportion(std::uint64_t bytes, std::uint8_t bitFormat, std::uint32_t width,
                           std::uint32_t height);

}  // namespace tolvane
