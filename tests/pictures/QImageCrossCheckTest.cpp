// Our exported BMP files read by an independent decoder, Qt's QImage.
#include <QImage>
#include <gtest/gtest.h>

#include <random>

#include "base/Bmp.h"
#include "base/Picture.h"

namespace tolvane {
namespace {

// Bytes that Qt cannot decode come back as a null image, not as an exception, so the caller has to
// test isNull() before it relies on the size or the pixels.
QImage decodeWithQt(const std::vector<std::uint8_t>& file) {
  return QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
}

Picture randomPicture(std::mt19937& random, PixelFormat format, std::uint32_t width, std::uint32_t height) {
  Picture picture(width, height, format);
  // The mask keeps the value within the format: 16 bits for Rgb565, 24 for Bgr0, whose top byte
  // stays 0.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      picture.setPixel(x, y, random() & (format == PixelFormat::Rgb565 ? 0xFFFF : 0xFFFFFF));
  return picture;
}

TEST(QImageCrossCheckTest, ExportedBitmapsShowTheSamePixelsInQt) {
  std::mt19937 random(5);
  for (const auto format : {PixelFormat::Rgb565, PixelFormat::Bgr0}) {
    // At two bytes a pixel, widths 1, 3 and 37 make rows of 2, 6 and 74 bytes, which BMP pads to a
    // multiple of four; 240 needs no padding.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 2u}, {37u, 23u}, {240u, 320u}}) {
      const auto picture = randomPicture(random, format, width, height);
      const QImage image = decodeWithQt(writeBmp(picture));
      ASSERT_FALSE(image.isNull()) << width << "x" << height;
      ASSERT_EQ(image.width(), static_cast<int>(width));
      ASSERT_EQ(image.height(), static_cast<int>(height));
      // Qt widens 5-6-5 channels with zero low bits, as our conversion to 32 bits does.
      auto wide = picture;
      wide.convertTo(PixelFormat::Bgr0);
      // image.pixel() carries alpha in its top byte; the mask leaves the three colour channels to
      // compare.
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, wide.pixel(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tolvane
