// Picture loading by extension, cross-checked against ImageMagick: files it writes in
// every common variant must give the pixels that ImageMagick itself decodes.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "PictureFixtures.h"
#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test works in the folder of its own `folder_` member, and loadError turns a refused load
// into text that can be compared.
class PictureFolder : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }

  // A load that succeeds gives "no error", so a test that expects a refusal fails with readable
  // text. Only Error is caught; another exception type escapes and fails the test.
  std::string loadError(const fs::path& path) {
    try {
      loadPicture(path);
    } catch (const Error& e) {
      return e.what();
    }
    return "no error";
  }
  fs::path dir_;
};

TEST_F(PictureFolder, ExtensionChoosesTheReaderWithoutRegardToCase) {
  // The two bytes of each value differ, so swapped bytes would show. Comparing whole pictures also
  // requires the 16-bit format to survive.
  const auto picture = testing::pictureOf(2, 1, PixelFormat::Rgb565, {0x1234, 0xABCD});
  for (const char* name : {"a.bmp", "b.BMP", "c.Bmp"}) {
    writeWholeFile(dir_ / name, writeBmp(picture));
    EXPECT_EQ(loadPicture(dir_ / name), picture) << name;
  }
  // BMP data under a PNG name goes to the PNG reader, which refuses it.
  writeWholeFile(dir_ / "d.PNG", writeBmp(picture));
  EXPECT_EQ(loadError(dir_ / "d.PNG"), "Cannot load picture \"" + (dir_ / "d.PNG").string() +
                                           "\": PNG file has no PNG signature");
  writeWholeFile(dir_ / "e.JPEG", writeBmp(picture));
  EXPECT_EQ(loadError(dir_ / "e.JPEG"), "Cannot load picture \"" + (dir_ / "e.JPEG").string() +
                                            "\": JPEG file has no JPEG signature");
}

TEST_F(PictureFolder, OtherExtensionsAndMissingFilesAreRefusedByName) {
  writeWholeFile(dir_ / "x.gif", Bytes{'G', 'I', 'F'});
  EXPECT_EQ(loadError(dir_ / "x.gif"), "Cannot load picture \"" + (dir_ / "x.gif").string() +
                                           "\": the extension \".gif\" is none of .bmp, .jpg, .jpeg and .png");
  // This file is never written, yet the message is about the extension: the name is judged before
  // the file is opened.
  EXPECT_EQ(loadError(dir_ / "noext"), "Cannot load picture \"" + (dir_ / "noext").string() +
                                           "\": the extension \"\" is none of .bmp, .jpg, .jpeg and .png");
  EXPECT_NE(loadError(dir_ / "missing.png").find("missing.png"), std::string::npos);
}

TEST_F(PictureFolder, AnExpectedSizeIsComparedBeforeAnyPixelIsDecoded) {
  // The header says 4 x 3; the pixel rows are cut short, so a decode would fail.
  auto cut = writeBmp(Picture(4, 3, PixelFormat::Bgr0));
  // The cut comes off the end, so the header with its declared size stays whole.
  cut.resize(cut.size() - 10);
  writeWholeFile(dir_ / "cut.bmp", cut);
  try {
    loadPicture(dir_ / "cut.bmp", PictureSize{5, 3});
    // Reached only when nothing was thrown; FAIL also returns, so the rest of the test is not run.
    FAIL() << "loaded a 4 x 3 picture as 5 x 3";
  } catch (const PictureSizeMismatch& e) {
    EXPECT_EQ(e.declared, (PictureSize{4, 3}));
    EXPECT_EQ(e.expected, (PictureSize{5, 3}));
    // The std::string on the right makes this a comparison of text, not of pointers.
    EXPECT_EQ(e.what(), "The picture \"" + (dir_ / "cut.bmp").string() + "\" is 4 x 3 pixels, not 5 x 3");
  }
  // With the right size the damage is what is reported; a whole file loads.
  EXPECT_NE(loadError(dir_ / "cut.bmp").find("cut short"), std::string::npos);
  // The sizes agree now, so the load gets past the comparison and fails on the missing rows.
  EXPECT_THROW(loadPicture(dir_ / "cut.bmp", PictureSize{4, 3}), Error);
  const auto whole = testing::pictureOf(2, 1, PixelFormat::Rgb565, {0x1234, 0xABCD});
  writeWholeFile(dir_ / "whole.bmp", writeBmp(whole));
  EXPECT_EQ(loadPicture(dir_ / "whole.bmp", PictureSize{2, 1}), whole);

  // An expected size takes a run-length picture as its archive says, whatever its data.
  writeWholeFile(dir_ / "sparse.bmp", testing::rleBmp(2100, 2100, 1));
  EXPECT_EQ(loadPicture(dir_ / "sparse.bmp", PictureSize{2100, 2100}).width(), 2100u);
}

TEST_F(PictureFolder, ASmallFileCannotDemandAHugePicture) {
  const auto bomb = dir_ / "bomb.bmp";
  // 470 runs of two bytes, a two-byte end mark and 62 bytes of headers and palette make 1004
  // bytes. The picture has exactly 268435456 pixels, which is the limit of Picture itself and not
  // above it, so the refusal has to come from the comparison with the file's size.
  const auto bytes = testing::rleBmp(16384, 16384, 470);  // about 1 KB
  writeWholeFile(bomb, bytes);
  ASSERT_LT(bytes.size(), 1024u);
  // Each two-byte pair counts as a full run of 255 pixels, the end mark included: (1004 - 62) / 2
  // = 471 pairs, so 120105 pixels.
  const std::uint64_t capacity = (bytes.size() - 62) / 2 * 255;  // 62: headers and palette
  EXPECT_EQ(loadError(bomb), "Cannot load picture \"" + bomb.string() +
                                 "\": it declares 16384 x 16384 pixels (268435456), out of all "
                                 "proportion to its " + std::to_string(bytes.size()) +
                                 " bytes, which can describe at most " + std::to_string(capacity) +
                                 " pixels");
  // Up to kPixelsOfAnyFile pixels load whatever the file: 2048 x 2048 from a few bytes.
  writeWholeFile(dir_ / "small.bmp", testing::rleBmp(2048, 2048, 1));
  EXPECT_EQ(loadPicture(dir_ / "small.bmp").height(), 2048u);
  // A file whose runs could fill the picture loads at any size.
  writeWholeFile(dir_ / "plain.bmp", testing::rleBmp(4096, 1100, 4096 * 1100 / 255 + 1));
  EXPECT_EQ(loadPicture(dir_ / "plain.bmp").pixel(0, 1099), 0x00FFFFFFu);  // the first run: bottom row

  // Stands after the checks of the messages, so those run on every kernel; only the memory
  // measurement below is skipped.
  if (!testing::peakCanBeReset())
    GTEST_SKIP() << "this kernel has no " << testing::kClearRefs << " to reset a process's peak memory";
  // The callback's result comes back as `report`: true when the load was refused, false when it
  // went through.
  const auto growth = testing::peakGrowthOf<bool>([&] {
    try {
      loadPicture(bomb);
    } catch (const Error&) {
      return true;
    }
    return false;
  });
  // Has to hold before `report` and `grown` mean anything, hence an assertion that ends the test.
  ASSERT_TRUE(growth.measured()) << growth.failure;
  EXPECT_TRUE(growth.report) << "refused";
  // The bound is 100 MiB. The declared picture would take 1 GiB at four bytes a pixel, or 512 MiB
  // at two, so building it before the refusal would break the bound.
  EXPECT_LT(growth.grown, 100 << 20) << "peak memory grew by " << growth.grown << " bytes";
}

// ImageMagick writes the files and reports its own decode of them as raw RGB bytes.
class ImageMagickTest : public PictureFolder {
protected:
  // Must match the -size given in SetUp. The odd width makes BMP rows need padding: 37 pixels of
  // 24 bits are 111 bytes, stored as 112, and 37 pixels of one bit are 5 bytes, stored as 8.
  static constexpr int kWidth = 37, kHeight = 23;

  void SetUp() override {
    // Required: a cross-check that skips would pass where it should fail.
    ASSERT_NE(std::string(TOLVANE_CONVERT), "")
        << "ImageMagick's convert was not found when the build was configured; scripts/setup installs it";
    // Sets `dir_`, which both conversions below need for their output paths.
    PictureFolder::SetUp();
    // The fixed seed makes the random plasma repeatable from run to run.
    convert("-seed 4 -size 37x23 plasma: -depth 8 PNG24:" + (dir_ / "source.png").string());
    // Alpha is column / width, from 0 at the left edge to 36/37 at the right, so no pixel is fully
    // opaque and a loader that blended by alpha would give other colours.
    convert((dir_ / "source.png").string() +
            " -alpha set -channel A -fx i/w +channel PNG32:" + (dir_ / "alpha.png").string());
  }

  // The command goes through the shell, so callers quote characters that the shell would
  // interpret. The assertion makes a non-zero exit status a fatal failure, but it returns from
  // this function only.
  void convert(const std::string& arguments) {
    const std::string command = std::string(TOLVANE_CONVERT) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // ImageMagick's pixels of a file, 0x00RRGGBB row by row from the top.
  std::vector<std::uint32_t> pixelsByImageMagick(const fs::path& file) {
    const auto raw = dir_ / "pixels.rgb";
    // Raw RGB has no header and -depth 8 fixes one byte per channel, even for 16-bit files. A 37 x
    // 23 picture therefore gives 2553 bytes, or 851 pixels; the name is reused, so each call
    // overwrites the last result.
    convert(file.string() + " -depth 8 rgb:" + raw.string());
    const auto bytes = readWholeFile(raw);
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) pixels.push_back(packBgr0(bytes[i], bytes[i + 1], bytes[i + 2]));
    return pixels;
  }
};

struct Variant {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts there, such as letters and digits.
  std::string name;
  std::string source;     // "source.png" or "alpha.png"
  std::string arguments;  // what ImageMagick does before writing
  std::string target;     // its output argument, e.g. "BMP3:x.bmp"
  PixelFormat format;     // what our loader gives
  int tolerance;          // per channel: JPEG decoders round, 16-bit channels may round the other way
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Variant's namespace.
// Failure messages then show the name instead of a dump of the object's bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class ImageMagickVariantTest : public ImageMagickTest, public ::testing::WithParamInterface<Variant> {};

// ImageMagick writes one variant, then both it and loadPicture decode that same file, and the two
// results are compared pixel by pixel.
TEST_P(ImageMagickVariantTest, LoadsTheSamePixelsAsImageMagick) {
  const auto& v = GetParam();
  // The folder has to go between the format prefix and the file name. "BMP3:rgb24.bmp" has its
  // colon at 4, giving the prefix "BMP3:" and the file rgb24.bmp in `dir_`. Without a colon the
  // whole target is the file name.
  const auto colon = v.target.find(':');
  const fs::path file = dir_ / (colon == std::string::npos ? v.target : v.target.substr(colon + 1));
  const std::string prefix = colon == std::string::npos ? "" : v.target.substr(0, colon + 1);
  convert((dir_ / v.source).string() + " " + v.arguments + " " + prefix + file.string());
  // Decodes the written file and not the source, so what JPEG coding or a reduced palette changed
  // is the same on both sides.
  const auto expected = pixelsByImageMagick(file);
  // Keeps `expected[i]` in range in the loop below; the assertions on width and height do so from
  // the loader's side.
  ASSERT_EQ(expected.size(), std::size_t{kWidth} * kHeight);

  const auto picture = loadPicture(file);
  ASSERT_EQ(picture.format(), v.format);
  ASSERT_EQ(picture.width(), std::uint32_t{kWidth});
  ASSERT_EQ(picture.height(), std::uint32_t{kHeight});
  const auto actual = testing::pixelsOf(picture);
  int worst = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // ImageMagick reports eight bits per channel, so its value is reduced to 565 first. The match
    // must then be exact; `tolerance` plays no part here.
    if (v.format == PixelFormat::Rgb565) {
      ASSERT_EQ(actual[i], bgr0ToRgb565(expected[i])) << "pixel " << i;
      continue;
    }
    // The unused top byte must be zero, so alpha from the file may not end up in it.
    ASSERT_EQ(actual[i] >> 24, 0u) << "pixel " << i;
    // The shifts pick blue, green and red in turn. `worst` keeps the largest single difference
    // over the whole picture, so one channel that is off by 3 fails a tolerance of 2.
    for (int shift : {0, 8, 16}) {
      const int ours = (actual[i] >> shift) & 0xFF, theirs = (expected[i] >> shift) & 0xFF;
      worst = std::max(worst, std::abs(ours - theirs));
    }
  }
  EXPECT_LE(worst, v.tolerance);
}

// Each row runs as a test of its own. Lossless variants allow no difference, 16-bit PNG channels
// allow 1 and JPEG allows 2. Targets with capital letters in the extension also cover the choice
// of reader without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageMagickVariantTest,
    ::testing::Values(
        Variant{"Bmp24", "source.png", "", "BMP3:rgb24.bmp", PixelFormat::Bgr0, 0},
        Variant{"Bmp24V5Header", "source.png", "", "BMP:v5.bmp", PixelFormat::Bgr0, 0},
        Variant{"Palette8", "source.png", "-type palette", "BMP3:p8.bmp", PixelFormat::Bgr0, 0},
        Variant{"Palette4", "source.png", "-colors 16 -type palette", "BMP3:p4.bmp", PixelFormat::Bgr0, 0},
        Variant{"Palette1", "source.png", "-monochrome", "BMP3:p1.bmp", PixelFormat::Bgr0, 0},
        Variant{"Rle8", "source.png", "-type palette -compress RLE", "BMP3:rle8.bmp", PixelFormat::Bgr0, 0},
        Variant{"Rle8FewColours", "source.png", "-colors 5 -type palette -compress RLE", "BMP3:rle5.bmp",
                PixelFormat::Bgr0, 0},
        Variant{"Rgb565", "source.png", "-define bmp:subtype=RGB565", "BMP:rgb565.bmp", PixelFormat::Rgb565, 0},
        Variant{"Rgb555", "source.png", "-define bmp:subtype=RGB555", "BMP:rgb555.bmp", PixelFormat::Bgr0, 0},
        Variant{"Argb8888", "alpha.png", "-define bmp:subtype=ARGB8888", "BMP:argb.bmp", PixelFormat::Bgr0, 0},
        Variant{"Bmp32WithAlpha", "alpha.png", "", "BMP:alpha.bmp", PixelFormat::Bgr0, 0},
        Variant{"Os2Core24", "source.png", "", "BMP2:os2.bmp", PixelFormat::Bgr0, 0},
        Variant{"Os2CorePalette", "source.png", "-type palette", "BMP2:os2p.bmp", PixelFormat::Bgr0, 0},
        Variant{"UpperCaseName", "source.png", "", "BMP3:UPPER.BMP", PixelFormat::Bgr0, 0},
        Variant{"PngRgb8", "source.png", "", "PNG24:rgb8.png", PixelFormat::Bgr0, 0},
        Variant{"PngRgba8", "alpha.png", "", "PNG32:rgba8.png", PixelFormat::Bgr0, 0},
        Variant{"PngRgb16", "source.png", "-depth 16", "PNG48:rgb16.png", PixelFormat::Bgr0, 1},
        Variant{"PngRgba16", "alpha.png", "-depth 16", "PNG64:rgba16.png", PixelFormat::Bgr0, 1},
        Variant{"PngPalette", "source.png", "", "PNG8:p8.png", PixelFormat::Bgr0, 0},
        Variant{"PngPaletteTransparent", "alpha.png", "", "PNG8:p8t.png", PixelFormat::Bgr0, 0},
        Variant{"PngGrey8", "source.png", "-type Grayscale -depth 8", "PNG:g8.png", PixelFormat::Bgr0, 0},
        Variant{"PngGrey16", "source.png", "-type Grayscale -depth 16", "PNG:g16.png", PixelFormat::Bgr0, 1},
        Variant{"PngGrey2", "source.png", "-type Grayscale -colors 4 -depth 2", "PNG:g2.png", PixelFormat::Bgr0, 0},
        Variant{"PngGrey1", "source.png", "-monochrome", "PNG:g1.png", PixelFormat::Bgr0, 0},
        Variant{"PngGreyAlpha", "alpha.png", "-type GrayscaleAlpha -depth 8", "PNG:ga.png", PixelFormat::Bgr0, 0},
        Variant{"PngInterlaced", "source.png", "-interlace PNG", "PNG24:i.png", PixelFormat::Bgr0, 0},
        Variant{"PngUpperCaseName", "source.png", "", "PNG24:UPPER.Png", PixelFormat::Bgr0, 0},
        Variant{"JpegBaseline", "source.png", "-quality 90", "JPEG:base.jpg", PixelFormat::Bgr0, 2},
        Variant{"JpegProgressive", "source.png", "-quality 90 -interlace JPEG", "JPEG:prog.jpeg",
                PixelFormat::Bgr0, 2},
        Variant{"JpegGrey", "source.png", "-type Grayscale", "JPEG:grey.JPG", PixelFormat::Bgr0, 2},
        Variant{"JpegSubsampled", "source.png", "-sampling-factor 2x2 -quality 75", "JPEG:sub.jpg",
                PixelFormat::Bgr0, 2}),
    [](const auto& info) { return info.param.name; });

// Damaged files of each kind: a clear error naming the file, no crash.
TEST_F(ImageMagickTest, DamagedFilesGiveAClearError) {
  // Each file name is paired with a text that its error must contain. The extension also tells
  // ImageMagick which format to write; only rle.bmp needs extra arguments.
  const std::pair<std::string, std::string> cases[] = {{"cut.bmp", "cut short"},
                                                      {"cut.png", "cut short"},
                                                      {"cut.jpg", "Premature end of JPEG file"},
                                                      {"rle.bmp", "cut short"}};
  for (const auto& [name, reason] : cases) {
    const auto file = dir_ / name;
    convert((dir_ / "source.png").string() + (name == "rle.bmp" ? " -type palette -compress RLE BMP3:" : " ") +
            file.string());
    auto bytes = readWholeFile(file);
    // Two thirds leaves the headers readable, so the loader gets as far as the picture data before
    // it runs out.
    bytes.resize(bytes.size() * 2 / 3);
    writeWholeFile(file, bytes);
    const std::string error = loadError(file);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the file's name.
    EXPECT_EQ(error.rfind("Cannot load picture \"" + file.string() + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  // A changed byte inside the PNG's image data.
  const auto png = dir_ / "flipped.png";
  convert((dir_ / "source.png").string() + " " + png.string());
  auto bytes = readWholeFile(png);
  const std::string idat = "IDAT";
  const auto at = std::search(bytes.begin(), bytes.end(), idat.begin(), idat.end());
  ASSERT_NE(at, bytes.end());
  // `at` points to the chunk type, four bytes long, so at[10] is the seventh byte of the
  // compressed data, past the two-byte zlib header. The chunk's CRC is left as it was and no
  // longer matches.
  at[10] ^= 0x40;
  writeWholeFile(png, bytes);
  EXPECT_NE(loadError(png).find("PNG file is damaged: "), std::string::npos) << loadError(png);
}

// A small file may not ask for a huge picture: the sizes are refused before any allocation.
TEST_F(ImageMagickTest, HugeSizesInHeadersAreRefused) {
  const auto jpeg = dir_ / "huge.jpg";
  convert((dir_ / "source.png").string() + " -quality 50 " + jpeg.string());
  auto bytes = readWholeFile(jpeg);
  // The bound keeps all eight bytes after the marker's first one inside the file. Only the first
  // match is patched.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      // Both sides become 0xEA60, big-endian for 60000. Each is below the 65535 allowed for one
      // side, but their product of 3,600,000,000 is far above the pixel limit.
      bytes[i + 5] = 0xEA, bytes[i + 6] = 0x60, bytes[i + 7] = 0xEA, bytes[i + 8] = 0x60;
      break;
    }
  }
  writeWholeFile(jpeg, bytes);
  EXPECT_NE(loadError(jpeg).find("Picture size 60000 x 60000 is above the limit"), std::string::npos)
      << loadError(jpeg);

  const auto png = dir_ / "huge.png";
  convert((dir_ / "source.png").string() + " PNG24:" + png.string());
  bytes = readWholeFile(png);
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte type, so it
  // starts at byte 16. The bytes 00 01 11 70 are big-endian for 70000.
  bytes[16] = 0, bytes[17] = 0x01, bytes[18] = 0x11, bytes[19] = 0x70;  // IHDR width 70000
  writeWholeFile(png, bytes);
  EXPECT_NE(loadError(png).find("PNG file is damaged"), std::string::npos) << loadError(png);
}

// Real pictures far above kPixelsOfAnyFile still load: a photograph, and a screenshot whose
// large plain areas each format codes as densely as it can.
TEST_F(ImageMagickTest, LargePhotographsAndPlainScreenshotsStillLoad) {
  // Enlarged four times per side, the plasma is 2600 x 1960, or 5,096,000 pixels.
  convert("-seed 7 -size 650x490 plasma: -resize 400% -quality 85 " + (dir_ / "photo.jpg").string());
  // The quotes are for the shell: they keep each drawing command one argument and stop # from
  // starting a comment. The canvas has 9,437,184 pixels.
  const std::string screenshot = "-size 4096x2304 xc:white -fill \"#3060a0\" -draw \"rectangle 0,0 4095,40\" "
                                 "-fill black -draw \"rectangle 200,300 1200,1400\" ";
  convert(screenshot + "PNG24:" + (dir_ / "screen.png").string());
  convert(screenshot + "-type palette PNG8:" + (dir_ / "screen8.png").string());
  convert(screenshot + "-type palette -compress RLE BMP3:" + (dir_ / "screen.bmp").string());
  convert(screenshot + "-quality 90 " + (dir_ / "screen.jpg").string());
  convert(screenshot + "-quality 75 -interlace JPEG -type Grayscale " + (dir_ / "grey.jpg").string());
  for (const char* name : {"photo.jpg", "screen.png", "screen8.png", "screen.bmp", "screen.jpg", "grey.jpg"}) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(fs::file_size(dir_ / name)) + " bytes");
    const auto picture = loadPicture(dir_ / name);
    // Proves that each file is above the size that loads whatever the file, so its own bytes had
    // to justify it. Widening to 64 bits first keeps the product from overflowing.
    EXPECT_GT(std::uint64_t{picture.width()} * picture.height(), kPixelsOfAnyFile);
  }
}

}  // namespace
}  // namespace tolvane
