#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tolvane {

// Pixel words live in memory in the host's order, which is the little-endian order that
// the handset and BMP files use.
static_assert(std::endian::native == std::endian::little, "pictures assume a little-endian host");

enum class PixelFormat {
  Rgb565,  // 16 bits: red 15-11, green 10-5, blue 4-0
  Bgr0,    // 32 bits: bytes blue, green, red, 0 (the word 0x00RRGGBB)
};

// Largest picture anyone may build: sides are counted in 16 bits, and the pixel count is
// capped so that a small file cannot ask for gigabytes.
inline constexpr std::uint32_t kMaxPictureSide = 65535;
inline constexpr std::uint64_t kMaxPicturePixels = 256ull * 1024 * 1024;

// Throws Error naming the size when a picture of width x height may not be built.
void checkPictureSize(std::uint64_t width, std::uint64_t height);

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// "240 x 320".
std::string pictureSizeText(PictureSize size);

// What a picture file's header declares, read without decoding a single pixel.
struct PictureHeader {
  PictureSize size;
  // Where a small file may declare a large picture (run-length BMP, PNG, JPEG): the most
  // pixels its data can describe at the densest coding the format allows. None where the
  // reader refuses data too short for the picture before it builds the picture.
  std::optional<std::uint64_t> pixelsTheDataCanHold;
};

// A raster image, rows top-down and packed without padding (row y starts at
// y * bytesPerLine()). A new picture is all white.
class Picture {
public:
  Picture(std::uint32_t width, std::uint32_t height, PixelFormat format);
  // For decoders that write every pixel themselves: the pixels start undefined.
  static Picture unfilled(std::uint32_t width, std::uint32_t height, PixelFormat format);

  Picture(const Picture& other);
  Picture& operator=(const Picture& other);
  // A moved-from picture may only be assigned to or destroyed.
  Picture(Picture&&) noexcept = default;
  Picture& operator=(Picture&&) noexcept = default;

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  PixelFormat format() const noexcept { return format_; }
  std::size_t bytesPerPixel() const noexcept { return format_ == PixelFormat::Rgb565 ? 2 : 4; }
  std::size_t bytesPerLine() const noexcept { return bytesPerPixel() * width_; }
  std::size_t pixelCount() const noexcept { return std::size_t{width_} * height_; }

  std::span<std::uint8_t> row(std::uint32_t y) noexcept {
    return {pixels_.get() + y * bytesPerLine(), bytesPerLine()};
  }
  std::span<const std::uint8_t> row(std::uint32_t y) const noexcept {
    return {pixels_.get() + y * bytesPerLine(), bytesPerLine()};
  }
  std::span<std::uint8_t> bytes() noexcept { return {pixels_.get(), byteCount()}; }
  std::span<const std::uint8_t> bytes() const noexcept { return {pixels_.get(), byteCount()}; }

  // Pixel access in the picture's own format: a 5-6-5 word or a 0x00RRGGBB word.
  std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const noexcept;
  void setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value) noexcept;

  // Changes the pixel format in place. Fewer bits per channel keep the top bits of each
  // 8-bit channel; more bits put the 5 or 6 bits at the top with zero bits below, so
  // 5-6-5 -> 32 -> 5-6-5 gives back the same values.
  void convertTo(PixelFormat format);

  friend bool operator==(const Picture& a, const Picture& b) noexcept;

private:
  struct Unfilled {};
  Picture(std::uint32_t width, std::uint32_t height, PixelFormat format, Unfilled);
  std::size_t byteCount() const noexcept { return pixelCount() * bytesPerPixel(); }

  std::uint32_t width_;
  std::uint32_t height_;
  PixelFormat format_;
  // Not a vector: decoders must not pay for zero-filling what they overwrite.
  std::unique_ptr<std::uint8_t[]> pixels_;
};

// Sets `count` pixels from `at` to white (0xFFFF or 0x00FFFFFF).
void fillWhite(std::uint8_t* at, std::size_t count, PixelFormat format) noexcept;

// One pixel's conversions, shared by the codecs and the readers.
constexpr std::uint32_t rgb565ToBgr0(std::uint16_t v) noexcept {
  return ((v & 0xF800u) << 8) | ((v & 0x07E0u) << 5) | ((v & 0x001Fu) << 3);
}
constexpr std::uint16_t bgr0ToRgb565(std::uint32_t v) noexcept {
  return static_cast<std::uint16_t>(((v >> 8) & 0xF800u) | ((v >> 5) & 0x07E0u) | ((v >> 3) & 0x001Fu));
}
constexpr std::uint32_t packBgr0(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
  return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

}  // namespace tolvane
