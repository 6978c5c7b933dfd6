// BMP files: the exact exported layout, round trips, the variants editors write, damage.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

using testing::pictureOf;
using testing::pixelsOf;

using Bytes = std::vector<std::uint8_t>;
using testing::BmpRecipe;
using testing::bmpFile;
using testing::cat;
using testing::putU16;
using testing::putU32;

// Each value is appended through the fixtures' putU32, so four bytes per value; header fields,
// masks and 32-bit pixels can be written as numbers in the expected and input files.
Bytes u32s(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (auto v : values) putU32(out, v);
  return out;
}

// Palette entries B, G, R, 0 from 0x00RRGGBB values.
Bytes paletteOf(std::initializer_list<std::uint32_t> colours, int entrySize = 4) {
  // The default of four bytes suits palettes after the 40-byte and longer headers. Files with the
  // 12-byte core header must pass 3, since their entries have no fourth byte, and a wrong size
  // would shift each colour after the first.
  Bytes out;
  for (auto c : colours) {
    // The lowest byte goes first, which is blue: kRed, 0xFF0000, becomes 00 00 FF and then the
    // filler 0.
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    if (entrySize == 4) out.push_back(0);
  }
  return out;
}

// Written as 0x00RRGGBB, the form both paletteOf and VariantCase::expected take, so one name can
// stand for a palette entry and for the pixel read through it.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

TEST(BmpWriterTest, SixteenBitFileHasBitFieldMasksAndPaddedBottomUpRows) {
  // Both bytes of each pixel are equal, so this case pins row order and padding but not the byte
  // order inside a pixel; Rgb565BitFieldsStaySixteenBit covers that on the reading side.
  const auto picture = pictureOf(3, 2, PixelFormat::Rgb565, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666});
  // The pixels start at 66 = 14 (file header) + 40 (info header) + 12 (three masks). A row of 3
  // pixels takes 6 bytes, padded to 8 because BMP rows end on a multiple of 4, and two rows make
  // the 16 bytes.
  const Bytes expected = cat({
      {'B', 'M'}, u32s({66 + 16, 0, 66}),                       // file header: size, reserved, offset
      u32s({40, 3, 2}), {1, 0, 16, 0}, u32s({3, 16, 0, 0, 0, 0}),  // info: 16 bpp, bit fields, 16 bytes
      u32s({0xF800, 0x07E0, 0x001F}),                           // masks
      {0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0, 0},               // bottom row first, padded to 8
      {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0, 0},
  });
  EXPECT_EQ(writeBmp(picture), expected);
}

TEST(BmpWriterTest, ThirtyTwoBitFileIsUncompressed) {
  const auto picture = pictureOf(1, 2, PixelFormat::Bgr0, {0x00123456, 0x00ABCDEF});
  // Without masks the pixels start at 54 = 14 + 40. One 4-byte pixel per row needs no padding, so
  // the data is 8 bytes, and the lower pixel 0x00ABCDEF comes first as EF CD AB 00.
  const Bytes expected = cat({
      {'B', 'M'}, u32s({54 + 8, 0, 54}),
      u32s({40, 1, 2}), {1, 0, 32, 0}, u32s({0, 8, 0, 0, 0, 0}),
      {0xEF, 0xCD, 0xAB, 0, 0x56, 0x34, 0x12, 0},
  });
  EXPECT_EQ(writeBmp(picture), expected);
}

TEST(BmpWriterTest, WrittenFilesReadBackIdentically) {
  // The fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 random(3);
  for (const auto format : {PixelFormat::Rgb565, PixelFormat::Bgr0}) {
    for (int round = 0; round < 20; ++round) {
      // Widths run from 1 to 33 and heights from 1 to 9. Odd widths at 16 bits give rows that need
      // padding and even ones do not, so both kinds can come up.
      const auto width = 1 + random() % 33, height = 1 + random() % 9;
      Picture picture(width, height, format);
      // Random values are cut to the bits the format stores: 16 for Rgb565, 24 for Bgr0. The
      // fourth byte of a Bgr0 pixel stays 0, as it carries no colour.
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          picture.setPixel(x, y, random() & (format == PixelFormat::Rgb565 ? 0xFFFF : 0xFFFFFF));
      // A mistake shared by writer and reader would cancel out here; the two tests with exact
      // bytes above are what hold the layout itself in place.
      EXPECT_EQ(readBmp(writeBmp(picture)), picture);
    }
  }
}

struct VariantCase {
  std::string name;
  Bytes file;
  // The size the picture reports, not the header's fields: a top-down file with a header height of
  // -2 is expected to have height 2.
  std::uint32_t width, height;
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB, rows from the top
};
// GoogleTest finds this through the argument's namespace, so it must stay beside the type. Without
// it a failing case would be printed as raw bytes of the struct.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }


class BmpVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(BmpVariantTest, ReadsThePixels) {
  const auto& c = GetParam();
  const auto picture = readBmp(c.file);
  // Each variant in this suite must come out as Bgr0, whatever its bit depth. A file that keeps 16
  // bits cannot be added here and has its own test below.
  EXPECT_EQ(picture.format(), PixelFormat::Bgr0);
  EXPECT_EQ(picture.width(), c.width);
  EXPECT_EQ(picture.height(), c.height);
  EXPECT_EQ(pixelsOf(picture), c.expected);
}

// In Palette1Bit the first stored row, 011, is the lower one: red, blue, blue. The ten-bit
// channels 0x3FF, 0x200 and 4 become 0xFF, 0x80 and 1, their top eight bits. In Rle8 the run fills
// two of the four columns, so the literal's third pixel falls past the row end and is dropped;
// after the delta the blue pixel lands in column 1 of the upper row. In Rle4 the run of 5 starts
// at the end of a full row and draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BmpVariantTest,
    ::testing::Values(
        // 1 bit: row bits MSB first, rows bottom-up, each row padded to 4 bytes.
        VariantCase{"Palette1Bit",
                    bmpFile({.width = 3, .height = 2, .bitCount = 1, .palette = paletteOf({kRed, kBlue}),
                             .pixels = {0b01100000, 0, 0, 0, 0b10100000, 0, 0, 0}}),
                    3, 2, {kBlue, kRed, kBlue, kRed, kBlue, kBlue}},
        // 4 bits, top-down rows, a palette of three used colours; index 3 has no entry: black.
        VariantCase{"Palette4BitTopDownShortPalette",
                    bmpFile({.width = 3, .height = -2, .bitCount = 4, .colorsUsed = 3,
                             .palette = paletteOf({kRed, kGreen, kBlue}),
                             .pixels = {0x01, 0x20, 0, 0, 0x33, 0x10, 0, 0}}),
                    3, 2, {kRed, kGreen, kBlue, 0, 0, kGreen}},
        VariantCase{"Palette8BitCoreHeader",
                    bmpFile({.headerSize = 12, .width = 2, .height = 1, .bitCount = 8,
                             .palette = paletteOf({kRed, kGreen, kBlue, kGrey}, 3), .pixels = {3, 1, 0, 0}}),
                    2, 1, {kGrey, kGreen}},
        VariantCase{"Rgb24CoreHeader",
                    bmpFile({.headerSize = 12, .width = 1, .height = 2, .bitCount = 24,
                             .pixels = {0x01, 0x02, 0x03, 0, 0x0A, 0x0B, 0x0C, 0}}),
                    1, 2, {0x0C0B0A, 0x030201}},
        // 5-5-5: bits repeat downwards, so 31 is 255 and 16 is 132.
        VariantCase{"Rgb555Default", bmpFile({.width = 2, .height = 1, .bitCount = 16, .pixels = {0xFF, 0x7F, 0x10, 0x00}}),
                    2, 1, {0xFFFFFF, 0x000084}},
        VariantCase{"Bitfields32TenBitChannelsInV5Header",
                    bmpFile({.headerSize = 124, .width = 1, .height = 1, .bitCount = 32, .compression = 3,
                             .inHeader = u32s({0x3FF00000, 0x000FFC00, 0x000003FF}),
                             .pixels = u32s({(0x3FFu << 20) | (0x200u << 10) | 0x004})}),
                    1, 1, {0xFF8001}},
        VariantCase{"Rgb32IgnoresFourthByte",
                    bmpFile({.headerSize = 108, .width = 1, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 0x80}}),
                    1, 1, {0x030201}},
        // RLE8: run of 2, literal of 3 (padded), end of row, delta (1, 0), run of 1, end of bitmap.
        // Pixels the data skips keep palette colour 0.
        VariantCase{"Rle8",
                    bmpFile({.width = 4, .height = 2, .bitCount = 8, .compression = 1,
                             .palette = paletteOf({kGrey, kRed, kGreen, kBlue}),
                             .pixels = {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1}}),
                    4, 2, {kGrey, kBlue, kGrey, kGrey, kRed, kRed, kGreen, kBlue}},
        // RLE4: run of 3 alternating 1,2; literal of 3 (2 bytes, padded); runs past the row end are dropped.
        VariantCase{"Rle4",
                    bmpFile({.width = 3, .height = 2, .bitCount = 4, .compression = 2,
                             .palette = paletteOf({kGrey, kRed, kGreen, kBlue}),
                             .pixels = {3, 0x12, 0, 0, 0, 3, 0x32, 0x10, 5, 0x33, 0, 1}}),
                    3, 2, {kBlue, kGreen, kRed, kRed, kGreen, kRed}}),
    [](const auto& info) { return info.param.name; });

TEST(BmpReaderTest, Rgb565BitFieldsStaySixteenBit) {
  // These masks are exactly the Rgb565 layout, so the value passes through without widening: bytes
  // 34 12, low byte first, are pixel 0x1234.
  const auto file = bmpFile({.width = 1, .height = 1, .bitCount = 16, .compression = 3,
                             .inHeader = u32s({0xF800, 0x07E0, 0x001F}), .pixels = {0x34, 0x12, 0, 0}});
  const auto picture = readBmp(file);
  EXPECT_EQ(picture.format(), PixelFormat::Rgb565);
  EXPECT_EQ(picture.pixel(0, 0), 0x1234u);
}

struct DamageCase {
  std::string name;
  Bytes file;
  // The whole text is compared, so rewording a message in the reader means changing it here too.
  std::string message;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }


class BmpDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BmpDamageTest, ThrowsAClearError) {
  const auto& c = GetParam();
  // A plain EXPECT_THROW would not look at the text. FAIL leaves the test by returning, so the
  // handler below does not see it, and an exception of another type escapes to GoogleTest, which
  // reports it as a failure.
  try {
    readBmp(c.file);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// A row is 6 bytes padded to 8, so there are 16 bytes of pixels after the 54 of headers, 70 in
// all.
const Bytes kGood = bmpFile({.width = 2, .height = 2, .bitCount = 24, .pixels = Bytes(16, 7)});

// Takes the first bytes as a copy, leaving the source whole for the next case. The size must not
// exceed the source's, or the end iterator would run past it.
Bytes cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

// PixelsCut keeps 67 of 70 bytes, and the reader asks for only 14 of the 16 pixel bytes because
// the last row's padding may be absent. TooManyPixels has both sides under 65535, but 60000 x
// 60000 is 3600000000 pixels, so only the limit on the product stops it. RleLiteralCut announces
// four indices and holds two.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BmpDamageTest,
    ::testing::Values(
        DamageCase{"Empty", {}, "BMP file has no \"BM\" signature"},
        DamageCase{"NotBmp", Bytes(60, 'P'), "BMP file has no \"BM\" signature"},
        DamageCase{"HeaderCut", cut(kGood, 30), "Read beyond end of file"},
        DamageCase{"PixelsCut", cut(kGood, kGood.size() - 3),
                   "BMP file is cut short: its pixel rows need 14 bytes from offset 54, the file has 67 bytes"},
        DamageCase{"HeaderSize", bmpFile({.headerSize = 20, .width = 1, .height = 1}),
                   "BMP file has an unsupported header size of 20 bytes"},
        DamageCase{"ZeroWidth", bmpFile({.width = 0, .height = 1}), "BMP file has a width of 0"},
        DamageCase{"NegativeWidth", bmpFile({.width = -4, .height = 1}), "BMP file has a width of -4"},
        DamageCase{"ZeroHeight", bmpFile({.width = 1, .height = 0}), "BMP file has a height of 0"},
        DamageCase{"TooWide", bmpFile({.width = 70000, .height = 1}),
                   "Picture size 70000 x 1 is outside 1 to 65535 pixels per side"},
        DamageCase{"TooManyPixels", bmpFile({.width = 60000, .height = -60000, .bitCount = 8, .compression = 1}),
                   "Picture size 60000 x 60000 is above the limit of 268435456 pixels"},
        DamageCase{"BitCount", bmpFile({.width = 1, .height = 1, .bitCount = 2, .pixels = Bytes(4)}),
                   "BMP file has 2 bits per pixel, which is not supported"},
        DamageCase{"JpegInside", bmpFile({.width = 1, .height = 1, .compression = 4}),
                   "BMP file uses compression 4, which is not supported"},
        DamageCase{"MasksOnPalette", bmpFile({.width = 1, .height = 1, .bitCount = 8, .compression = 3}),
                   "BMP file has bit-field masks at 8 bits per pixel"},
        DamageCase{"Rle8At4Bits", bmpFile({.width = 1, .height = 1, .bitCount = 4, .compression = 1}),
                   "BMP file has RLE compression at 4 bits per pixel"},
        DamageCase{"RleWithoutEnd", bmpFile({.width = 4, .height = 2, .bitCount = 8, .compression = 1,
                                             .palette = paletteOf({kRed}), .pixels = {4, 0, 0, 0}}),
                   "BMP file is cut short: its RLE data has no end mark"},
        DamageCase{"RleLiteralCut", bmpFile({.width = 4, .height = 1, .bitCount = 8, .compression = 1,
                                             .palette = paletteOf({kRed}), .pixels = {0, 4, 0, 0}}),
                   "BMP file is cut short: its RLE data has no end mark"}),
    [](const auto& info) { return info.param.name; });

// Every prefix and every single-byte change of a few valid files. A prefix either is refused
// with a message or, having lost no more than the last row's padding, reads as the whole
// file does. A changed file either is refused with a message or reads as a picture of a
// size within the limits that is written and read again unchanged.
TEST(BmpReaderTest, CutsAndBitFlipsEndInAPictureOrAnError) {
  // The four files take different ways through the reader: plain 24-bit rows, 16-bit rows with
  // masks, RLE8 data, and a core header with a 3-byte palette.
  const std::vector<Bytes> files = {
      kGood,
      writeBmp(pictureOf(3, 2, PixelFormat::Rgb565, {1, 2, 3, 4, 5, 6})),
      bmpFile({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .palette = paletteOf({kRed, kBlue}),
               .pixels = {2, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1}}),
      bmpFile({.headerSize = 12, .width = 3, .height = 1, .bitCount = 4, .palette = paletteOf({kRed, kBlue}, 3),
               .pixels = {0x01, 0x10, 0, 0}}),
  };
  int read = 0, refused = 0;
  // The picture the bytes hold, or nullopt after checking the refusal has a message.
  const auto readOrRefuse = [&](const Bytes& bytes) -> std::optional<Picture> {
    try {
      auto picture = readBmp(bytes);
      // Reached only when readBmp has returned, so a refused file is not counted as read.
      ++read;
      return picture;
    } catch (const Error& e) {
      ++refused;
      EXPECT_NE(std::string(e.what()), "");
      return std::nullopt;
    }
  };
  for (std::size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE("file " + std::to_string(f));
    const auto& file = files[f];
    // Read outside the helper, so it does not add to the counts; if a file in the list were itself
    // refused, the exception would end the test.
    const auto whole = readBmp(file);
    for (std::size_t size = 0; size < file.size(); ++size) {
      const auto picture = readOrRefuse(cut(file, size));
      // For the first file only the cuts to 68 and 69 bytes may get here, as they lose nothing but
      // padding; shorter ones lack pixel bytes.
      if (picture) {
        EXPECT_EQ(*picture, whole) << "cut to " << size << " bytes";
      }
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
      // The lowest bit, the highest bit and all bits: a width byte of 2 becomes 3, 130 or 253.
      for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        // A fresh copy for each flip keeps the damage to a single byte.
        auto changed = file;
        changed[i] ^= flip;
        const auto picture = readOrRefuse(changed);
        // The helper has already counted the refusal and checked its message.
        if (!picture) continue;
        SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(flip));
        EXPECT_GE(picture->width(), 1u);
        EXPECT_GE(picture->height(), 1u);
        EXPECT_LE(picture->width(), kMaxPictureSide);
        EXPECT_LE(picture->height(), kMaxPictureSide);
        // Checked apart from the sides, since two sides within their limit can still multiply to
        // more pixels than are allowed.
        EXPECT_LE(picture->pixelCount(), kMaxPicturePixels);
        // The pictures are compared rather than the bytes, because a palette or RLE file is not
        // written back in its own form.
        EXPECT_EQ(readBmp(writeBmp(*picture)), *picture);
      }
    }
  }
  // Both outcomes were reached, so neither branch above went unchecked.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace tolvane
