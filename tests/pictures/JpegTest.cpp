// JPEG files written in code through libjpeg-turbo, then refused for what they hold (CMYK
// colours, more scans than a real file has) or damaged where the loader must notice it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Jpeg.h"
#include "support/JpegFile.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz::JpegColours;

// A file of a varied picture, so that its scans have data to lose.
Bytes jpegOf(std::uint32_t side, JpegColours colours, std::vector<jpeg_scan_info> scans = {}) {
  fuzz::JpegRecipe recipe;
  recipe.width = recipe.height = side;
  recipe.colours = colours;
  recipe.quality = 90;
  recipe.scans = std::move(scans);
  const std::size_t samples = std::size_t{side} * side * fuzz::samplesPerPixel(colours);
  for (std::size_t i = 0; i < samples; ++i) recipe.samples.push_back(static_cast<std::uint8_t>(i * 37 % 251));
  return fuzz::jpegFile(recipe);
}

std::string loadError(const Bytes& file) {
  try {
    readJpeg(file);
  } catch (const Error& error) {
    return error.what();
  }
  return "(loaded)";
}

// Where the scan's entropy-coded data starts: behind the start-of-scan marker and its header.
std::size_t scanData(const Bytes& file) {
  static constexpr std::uint8_t kSos[] = {0xFF, 0xDA};
  const auto at = std::search(file.begin(), file.end(), std::begin(kSos), std::end(kSos));
  const auto sos = static_cast<std::size_t>(at - file.begin());
  return sos + 2 + (std::size_t{file[sos + 2]} << 8 | file[sos + 3]);
}

// Without these checks the decoder fills the blocks it never got with grey and says nothing.
TEST(JpegTest, AScanWhoseDataEndsEarlyIsDamaged) {
  const auto file = jpegOf(64, JpegColours::rgb);
  ASSERT_EQ(readJpeg(file).width(), 64u);
  const std::size_t data = scanData(file);
  const std::size_t half = data + (file.size() - 2 - data) / 2;

  Bytes cutShort(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(half));
  Bytes endedByMarker = cutShort;
  endedByMarker.insert(endedByMarker.end(), {0xFF, 0xD9});  // end of image, half the scan missing

  EXPECT_THAT(loadError(cutShort), testing::StartsWith("JPEG file is damaged: "));
  EXPECT_THAT(loadError(endedByMarker), testing::StartsWith("JPEG file is damaged: "));
}

TEST(JpegTest, CmykFilesAreRefused) {
  for (const auto stored : {JpegColours::cmyk, JpegColours::ycck}) {
    SCOPED_TRACE(stored == JpegColours::cmyk ? "CMYK" : "YCCK");
    const auto file = jpegOf(8, stored);
    EXPECT_EQ(loadError(file), "JPEG file uses CMYK colours, which are not supported");
    EXPECT_EQ(readJpegHeader(file).size, (PictureSize{8, 8})) << "the header alone reads";
  }
  EXPECT_EQ(readJpeg(jpegOf(8, JpegColours::rgb)).width(), 8u);
}

// The scans of a greyscale progressive file that sends each of the 64 coefficients on its
// own, from bit `topBit` down to bit 0 by successive approximation: 64 x (topBit + 1) scans,
// each a valid step.
std::vector<jpeg_scan_info> bitByBitScans(int topBit) {
  std::vector<jpeg_scan_info> scans;
  const auto scan = [&](int ss, int se, int ah, int al) {
    jpeg_scan_info s{};
    s.comps_in_scan = 1;
    s.component_index[0] = 0;
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    scans.push_back(s);
  };
  for (int band = 0; band < 64; ++band) {
    scan(band, band, 0, topBit);
    for (int bit = topBit; bit > 0; --bit) scan(band, band, bit, bit - 1);
  }
  return scans;
}

TEST(JpegTest, AFileOfMoreThan500ScansIsRefused) {
  EXPECT_EQ(loadError(jpegOf(8, JpegColours::grey, bitByBitScans(7))), "JPEG file is damaged: more than 500 scans");  // 512
  EXPECT_EQ(readJpeg(jpegOf(8, JpegColours::grey, bitByBitScans(6))).width(), 8u);  // 448 scans
}

}  // namespace
}  // namespace tolvane
