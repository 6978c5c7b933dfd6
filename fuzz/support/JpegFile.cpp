#include "JpegFile.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <csetjmp>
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

[[noreturn]] void onError(j_common_ptr cinfo) {
  std::longjmp(static_cast<WriteJob*>(cinfo->client_data)->jump, 1);
}

void configure(WriteJob& job, const JpegSpec& spec) {
  auto& cinfo = job.cinfo;
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  cinfo.input_components = spec.grey ? 1 : 3;
  cinfo.in_color_space = spec.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = spec.lumaH;
  cinfo.comp_info[0].v_samp_factor = spec.lumaV;
  cinfo.arith_code = spec.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = spec.restartRows;
  if (spec.progressive) jpeg_simple_progression(&cinfo);
}

bool write(WriteJob& job, const JpegSpec& spec) {
  if (setjmp(job.jump)) return false;
  auto& cinfo = job.cinfo;
  jpeg_mem_dest(&cinfo, &job.buffer, &job.length);
  configure(job, spec);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t rowLength = std::size_t{spec.width} * cinfo.input_components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + cinfo.next_scanline * rowLength);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> jpegFile(const JpegSpec& spec) {
  WriteJob job;
  job.cinfo.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = onError;
  jpeg_create_compress(&job.cinfo);
  job.cinfo.client_data = &job;
  const bool written = write(job, spec);
  jpeg_destroy_compress(&job.cinfo);
  std::vector<std::uint8_t> out;
  if (written) out.assign(job.buffer, job.buffer + job.length);
  std::free(job.buffer);
  if (!written) throw std::runtime_error("libjpeg refused the JPEG spec");
  return out;
}

}  // namespace tolvane::fuzz
