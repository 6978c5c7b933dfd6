/*
 * Turns a recipe of samples and coding choices into JPEG bytes in memory through libjpeg. jpegFile
 * sets up the compressor and its error handler, write configures it and feeds it rows, and
 * jpegFile then copies out the bytes. They share one WriteJob, which the error handler finds
 * through client_data. A libjpeg error during write makes it return false, and jpegFile throws
 * after the cleanup.
 */
#include "JpegFile.h"

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>

namespace tolvane::fuzz {
namespace {

struct WriteJob {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
};

// libjpeg does not expect error_exit to return, so this jumps to the setjmp in write, whose frame
// must still be live.
[[noreturn]] void onError(j_common_ptr cinfo) {
  std::longjmp(static_cast<WriteJob*>(cinfo->client_data)->jump, 1);
}

J_COLOR_SPACE samplesSpace(JpegColours colours) {
  switch (colours) {
    case JpegColours::grey: return JCS_GRAYSCALE;
    case JpegColours::cmyk:
    case JpegColours::ycck: return JCS_CMYK;
    default: return JCS_RGB;
  }
}

// Order matters: jpeg_set_defaults goes by in_color_space and resets the coding fields, and
// jpeg_set_colorspace resets the sampling factors, so the recipe's own values follow both.
void configure(WriteJob& job, const JpegRecipe& recipe) {
  auto& cinfo = job.cinfo;
  cinfo.image_width = recipe.width;
  cinfo.image_height = recipe.height;
  cinfo.input_components = samplesPerPixel(recipe.colours);
  cinfo.in_color_space = samplesSpace(recipe.colours);
  jpeg_set_defaults(&cinfo);
  if (recipe.colours == JpegColours::ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, recipe.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = recipe.lumaH;
  cinfo.comp_info[0].v_samp_factor = recipe.lumaV;
  cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = recipe.restartRows;
  if (!recipe.scans.empty()) {
    // libjpeg keeps this pointer, not a copy, so recipe.scans must stay unchanged until
    // compression ends.
    cinfo.scan_info = recipe.scans.data();
    cinfo.num_scans = static_cast<int>(recipe.scans.size());
  } else if (recipe.progressive) {
    jpeg_simple_progression(&cinfo);
  }
}

bool write(WriteJob& job, const JpegRecipe& recipe) {
  if (setjmp(job.jump)) return false;
  auto& cinfo = job.cinfo;
  jpeg_mem_dest(&cinfo, &job.buffer, &job.length);
  configure(job, recipe);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t rowLength = std::size_t{recipe.width} * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    // jpeg_write_scanlines advances next_scanline. The samples must cover every row: 5 by 2 CMYK
    // pixels take 2 rows of 20 bytes.
    JSAMPROW row = const_cast<JSAMPROW>(recipe.samples.data() + cinfo.next_scanline * rowLength);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

int samplesPerPixel(JpegColours colours) {
  switch (colours) {
    case JpegColours::grey: return 1;
    case JpegColours::cmyk:
    case JpegColours::ycck: return 4;
    default: return 3;
  }
}

std::vector<std::uint8_t> jpegFile(const JpegRecipe& recipe) {
  WriteJob job;
  job.cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = onError;
  jpeg_create_compress(&job.cinfo);
  job.cinfo.client_data = &job;
  const bool written = write(job, recipe);
  jpeg_destroy_compress(&job.cinfo);
  std::vector<std::uint8_t> out;
  if (written) out.assign(job.buffer, job.buffer + job.length);
  std::free(job.buffer);
  if (!written) throw std::runtime_error("libjpeg refused the JPEG recipe");
  return out;
}

}  // namespace tolvane::fuzz
