#include "base/Picture.h"

#include <string>

#include "base/Errors.h"

namespace tolvane {

void checkPictureSize(std::uint64_t width, std::uint64_t height) {
  const auto size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    throw Error("Picture size " + size + " is outside 1 to 65535 pixels per side");
  if (width * height > kMaxPicturePixels)
    throw Error("Picture size " + size + " is above the limit of 268435456 pixels");
}

Picture::Picture(std::uint32_t width, std::uint32_t height, PixelFormat format)
    : width_(width), height_(height), format_(format) {
  checkPictureSize(width, height);
  // White is all ones in 5-6-5; in 32 bits the fourth byte stays 0.
  if (format == PixelFormat::Rgb565) {
    pixels_.assign(pixelCount() * 2, 0xFF);
  } else {
    pixels_.resize(pixelCount() * 4);
    const std::uint32_t white = 0x00FFFFFF;
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(pixels_.data() + i, &white, 4);
  }
}

std::uint32_t Picture::pixel(std::uint32_t x, std::uint32_t y) const noexcept {
  const auto* at = pixels_.data() + y * bytesPerLine() + x * bytesPerPixel();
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
  auto* at = pixels_.data() + y * bytesPerLine() + x * bytesPerPixel();
  if (format_ == PixelFormat::Rgb565) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &value, 4);
  }
}

void Picture::convertTo(PixelFormat format) {
  if (format == format_) return;
  const std::size_t count = pixelCount();
  std::vector<std::uint8_t> converted(count * (format == PixelFormat::Rgb565 ? 2 : 4));
  if (format == PixelFormat::Rgb565) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t v;
      std::memcpy(&v, pixels_.data() + i * 4, 4);
      const std::uint16_t w = bgr0ToRgb565(v);
      std::memcpy(converted.data() + i * 2, &w, 2);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t v;
      std::memcpy(&v, pixels_.data() + i * 2, 2);
      const std::uint32_t w = rgb565ToBgr0(v);
      std::memcpy(converted.data() + i * 4, &w, 4);
    }
  }
  pixels_ = std::move(converted);
  format_ = format;
}

}  // namespace tolvane
