#pragma once

// The codecs' inner loops at one vector width (VectorLoops.h), for ImageUtils.cpp to call
// on the path CodecPath.h chose. Buffers are as VectorLoops.h describes them.

#include <cstddef>
#include <cstdint>

namespace tolvane::codec {

struct CodecLoops {
  // Expands `words` 16-bit stream words into at most `pixels` 5-6-5 pixels; returns how many
  // pixels it reached.
  std::size_t (*decode16)(const std::uint8_t* in, std::size_t words, std::uint8_t* out, std::size_t pixels);
  // `count` 18-bit words to B,G,R,0 pixels.
  void (*decode18)(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
  // `count` 5-6-5 pixels to unpacked pixel words.
  void (*encode16)(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
  // `count` B,G,R,0 pixels to 18-bit words.
  void (*encode18)(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
  // `count` 5-6-5 pixels packed into `out`, which has room for 2 bytes a pixel; returns the
  // bytes used.
  std::size_t (*pack16)(const std::uint8_t* in, std::size_t count, std::uint8_t* out);
};

const CodecLoops& sse2Loops();
const CodecLoops& avx2Loops();  // only where the processor has AVX2
const CodecLoops& activeLoops();  // those of currentCodecPath()

}  // namespace tolvane::codec
