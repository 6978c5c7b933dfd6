/*
 * Checks picture sizes and builds, copies, compares and converts pictures held in one packed heap
 * block. Each allocation goes through the private constructor, which refuses a bad size first and
 * leaves the bytes undefined. The public constructor then paints them white, while copying and
 * convertTo overwrite them whole and unfilled leaves that to its caller. Pixel words pass through
 * memcpy, which needs no alignment of the byte buffer.
 */
#include "base/Picture.h"

#include <string>

#include "base/Errors.h"

namespace tolvane {

std::string pictureSizeText(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

void checkPictureSize(std::uint64_t width, std::uint64_t height) {
  const auto size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    throw Error("Picture size " + size + " is outside 1 to 65535 pixels per side");
  // The side check above has to come first: with both sides at most 65535 the product cannot
  // overflow 64 bits. 16384 x 16384 is exactly the limit and passes.
  if (width * height > kMaxPicturePixels)
    throw Error("Picture size " + size + " is above the limit of 268435456 pixels");
}

void fillWhite(std::uint8_t* at, std::size_t count, PixelFormat format) noexcept {
  // White is all ones in 5-6-5; in 32 bits the fourth byte stays 0.
  if (format == PixelFormat::Rgb565) {
    std::memset(at, 0xFF, count * 2);
    return;
  }
  constexpr std::uint32_t kWhite[4] = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) std::memcpy(at + i * 4, kWhite, 16);
  for (; i < count; ++i) std::memcpy(at + i * 4, kWhite, 4);
}

Picture::Picture(std::uint32_t width, std::uint32_t height, PixelFormat format, Unfilled)
    : width_(width), height_(height), format_(format) {
  checkPictureSize(width, height);
  // Without an initialiser the array's bytes stay unset, so whoever calls this must write them
  // before reading.
  pixels_.reset(new std::uint8_t[byteCount()]);
}

Picture::Picture(std::uint32_t width, std::uint32_t height, PixelFormat format)
    : Picture(width, height, format, Unfilled{}) {
  fillWhite(pixels_.get(), pixelCount(), format);
}

Picture Picture::unfilled(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  return Picture(width, height, format, Unfilled{});
}

Picture::Picture(const Picture& other) : Picture(other.width_, other.height_, other.format_, Unfilled{}) {
  std::memcpy(pixels_.get(), other.pixels_.get(), byteCount());
}

Picture& Picture::operator=(const Picture& other) {
  // The copy is complete before the move, so a failed allocation leaves this picture as it was.
  if (this != &other) *this = Picture(other);
  return *this;
}

bool operator==(const Picture& a, const Picture& b) noexcept {
  // The size and format tests guard memcmp: both blocks then hold a.byteCount() bytes.
  return a.width_ == b.width_ && a.height_ == b.height_ && a.format_ == b.format_ &&
         std::memcmp(a.pixels_.get(), b.pixels_.get(), a.byteCount()) == 0;
}

std::uint32_t Picture::pixel(std::uint32_t x, std::uint32_t y) const noexcept {
  // Neither coordinate is checked here; x must be below the width and y below the height.
  const auto* at = pixels_.get() + y * bytesPerLine() + x * bytesPerPixel();
  if (format_ == PixelFormat::Rgb565) {
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void Picture::setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value) noexcept {
  auto* at = pixels_.get() + y * bytesPerLine() + x * bytesPerPixel();
  if (format_ == PixelFormat::Rgb565) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &value, 4);
  }
}

void Picture::convertTo(PixelFormat format) {
  if (format == format_) return;
  Picture converted(width_, height_, format, Unfilled{});
  const std::uint8_t* in = pixels_.get();
  std::uint8_t* out = converted.pixels_.get();
  const std::size_t count = pixelCount();
  if (format == PixelFormat::Rgb565) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t v;
      std::memcpy(&v, in + i * 4, 4);
      // 0x00FF8040 becomes 0xFC08, and the other branch turns that back into 0x00F88040: red has
      // lost its low three bits.
      const std::uint16_t w = bgr0ToRgb565(v);
      std::memcpy(out + i * 2, &w, 2);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t v;
      std::memcpy(&v, in + i * 2, 2);
      const std::uint32_t w = rgb565ToBgr0(v);
      std::memcpy(out + i * 4, &w, 4);
    }
  }
  *this = std::move(converted);
}

}  // namespace tolvane
