/*
 * Compresses a small synthetic picture into a JPEG held in memory and returns its bytes. The
 * spec's two colour spaces set what the compressor is fed and what it stores, and its scan list,
 * when not empty, replaces the single baseline pass. The order of the libjpeg calls matters: error
 * handler, create, destination, picture fields, defaults, overrides, start.
 */
#pragma once

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// JPEG files written in code by libjpeg's own compressor.
namespace tolvane::testing {

struct JpegSpec {
  int width = 8, height = 8;
  J_COLOR_SPACE input = JCS_RGB;      // what the rows hold
  J_COLOR_SPACE stored = JCS_YCbCr;   // what the file holds
  std::vector<jpeg_scan_info> scans = {};  // a progressive file's scans; none: baseline
};

inline int componentsOf(J_COLOR_SPACE space) { return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3; }

inline std::vector<std::uint8_t> jpegFile(const JpegSpec& spec) {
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
  // Comes after jpeg_set_defaults, which picks a stored colour space from the input one and clears
  // the scan script, so either override set earlier would be lost.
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
  // jpeg_mem_dest allocated this buffer with malloc, so it is copied out and then freed here.
  std::vector<std::uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

}  // namespace tolvane::testing
