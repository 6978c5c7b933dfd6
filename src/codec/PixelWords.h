#pragma once

// The words of a device pixel stream (see ImageUtils.h), one helper each. The conversions
// are templates so that the codecs run the same formula on whole vectors of words.

#include <cstdint>

namespace tolvane {

constexpr bool isRunHeader(std::uint16_t word) noexcept { return (word & 0x0020) != 0; }
constexpr std::uint16_t runCount(std::uint16_t header) noexcept { return header >> 6; }
constexpr std::uint16_t runHeader(std::uint16_t count) noexcept {
  return static_cast<std::uint16_t>((count << 6) | 0x0020);
}
template <typename Word>
constexpr Word pixelWord16(Word rgb565) noexcept {
  return rgb565 & 0xFFDF;
}
template <typename Word>
constexpr Word pixelWord18(Word bgr0) noexcept {
  return (((bgr0 >> 18) & 0x3F) << 12) | (((bgr0 >> 10) & 0x3F) << 6) | ((bgr0 >> 2) & 0x3F);
}
template <typename Word>
constexpr Word bgr0FromWord18(Word word) noexcept {
  return ((word & 0x3F000) << 6) | ((word & 0xFC0) << 4) | ((word & 0x3F) << 2);
}

inline constexpr std::uint16_t kMaxRunCount = 1023;

}  // namespace tolvane
