// The shared picture type: new pictures, sizes, format conversion.
#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "base/Errors.h"
#include "base/Picture.h"

namespace tolvane {
namespace {

TEST(PictureTest, NewPicturesAreWhiteWithAZeroFourthByte) {
  const Picture p16(3, 2, PixelFormat::Rgb565);
  const Picture p32(3, 2, PixelFormat::Bgr0);
  EXPECT_EQ(testing::pixelsOf(p16), std::vector<std::uint32_t>(6, 0xFFFF));
  EXPECT_EQ(testing::pixelsOf(p32), std::vector<std::uint32_t>(6, 0x00FFFFFF));
  // Three pixels of four bytes, without padding at the row's end.
  EXPECT_EQ(p32.row(1).size(), 12u);
  EXPECT_EQ(p32.row(1)[3], 0);
  EXPECT_EQ(p16.bytes().size(), 12u);
}

TEST(PictureTest, SizesAreLimited) {
  EXPECT_THROW(Picture(0, 5, PixelFormat::Bgr0), Error);
  // One more than the longest side allowed, 65535, which the last check accepts.
  EXPECT_THROW(Picture(5, 65536, PixelFormat::Bgr0), Error);
  // Both sides allowed, but the pixel count is above the limit: refused before allocating.
  try {
    Picture(65535, 65535, PixelFormat::Bgr0);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Picture size 65535 x 65535 is above the limit of 268435456 pixels");
  }
  EXPECT_NO_THROW(Picture(65535, 1, PixelFormat::Rgb565));
}

TEST(PictureTest, Every565ValueSurvivesTheTripThrough32Bits) {
  Picture picture(256, 256, PixelFormat::Rgb565);
  // The low byte is the column and the high byte the row, so each of the 65536 values appears
  // exactly once.
  for (std::uint32_t v = 0; v < 65536; ++v) picture.setPixel(v % 256, v / 256, v);
  const auto before = picture;
  picture.convertTo(PixelFormat::Bgr0);
  // This pixel held 0xFFFF: five, six and five set bits move to the top of their bytes, giving F8,
  // FC and F8.
  EXPECT_EQ(picture.pixel(0xFF, 0xFF), 0x00F8FCF8u);  // top bits in place, zeros below
  picture.convertTo(PixelFormat::Rgb565);
  EXPECT_EQ(picture, before);
}

TEST(PictureTest, ConvertingTo565KeepsTheTopBitsOfEachChannel) {
  // 07, 03 and 07 lie wholly in the bits that are dropped, so the second pixel turns black. In the
  // third, F8 gives 31 while 04 and 08 give 1 each: 0xF800 + 0x20 + 0x01 = 0xF821.
  auto picture = testing::pictureOf(3, 1, PixelFormat::Bgr0, {0x00FFFFFF, 0x00070307, 0x00F80408});
  picture.convertTo(PixelFormat::Rgb565);
  EXPECT_EQ(testing::pixelsOf(picture), (std::vector<std::uint32_t>{0xFFFF, 0x0000, 0xF821}));
}

}  // namespace
}  // namespace tolvane
