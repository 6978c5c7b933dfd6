// JPEG files the reader refuses: CMYK colours, and more scans than a real file has. The
// files are written here by libjpeg's own compressor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JpegFixtures.h"
#include "base/Errors.h"
#include "base/Jpeg.h"

namespace tolvane {
namespace {

using testing::jpegFile;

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

std::string readError(const std::vector<std::uint8_t>& file) {
  try {
    readJpeg(file);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(JpegReaderTest, CmykFilesAreRefused) {
  for (const auto stored : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(stored == JCS_CMYK ? "CMYK" : "YCCK");
    const auto file = jpegFile({.input = JCS_CMYK, .stored = stored});
    EXPECT_EQ(readError(file), "JPEG file uses CMYK colours, which are not supported");
    EXPECT_EQ(readJpegHeader(file).size, (PictureSize{8, 8})) << "the header alone reads";
  }
  const auto rgb = readJpeg(jpegFile({}));
  EXPECT_EQ(rgb.width(), 8u);
}

TEST(JpegReaderTest, AFileOfMoreThan500ScansIsRefused) {
  const auto greyscale = [](std::vector<jpeg_scan_info> scans) {
    return jpegFile({.input = JCS_GRAYSCALE, .stored = JCS_GRAYSCALE, .scans = std::move(scans)});
  };
  EXPECT_EQ(readError(greyscale(bitByBitScans(7))), "JPEG file is damaged: more than 500 scans");  // 512
  EXPECT_EQ(readJpeg(greyscale(bitByBitScans(6))).width(), 8u);  // 448 scans
}

}  // namespace
}  // namespace tolvane
