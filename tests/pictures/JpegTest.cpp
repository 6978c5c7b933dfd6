// JPEG files the reader refuses: CMYK colours, and more scans than a real file has. The
// files are written here by libjpeg's own compressor.
#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Jpeg.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct JpegSpec {
  int width = 8, height = 8;
  J_COLOR_SPACE input = JCS_RGB;      // what the rows hold
  J_COLOR_SPACE stored = JCS_YCbCr;   // what the file holds
  std::vector<jpeg_scan_info> scans = {};  // a progressive file's scans; none: baseline
};

int componentsOf(J_COLOR_SPACE space) { return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3; }

Bytes jpegFile(const JpegSpec& spec) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(spec.width);
  cinfo.image_height = static_cast<JDIMENSION>(spec.height);
  cinfo.input_components = componentsOf(spec.input);
  cinfo.in_color_space = spec.input;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, spec.stored);
  if (!spec.scans.empty()) {
    cinfo.scan_info = spec.scans.data();
    cinfo.num_scans = static_cast<int>(spec.scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(spec.width * cinfo.input_components));
  for (int y = 0; y < spec.height; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<JSAMPLE>(i * 37 + y * 11);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes file(out, out + size);
  std::free(out);
  return file;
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

std::string readError(const Bytes& file) {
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
