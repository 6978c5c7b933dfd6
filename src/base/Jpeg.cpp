#include "base/Jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <optional>
#include <string>

#include "base/Errors.h"
#include "base/SharedLibrary.h"

namespace tolvane {
namespace {

// The functions of libjpeg the decoder calls.
struct Libjpeg {
  SharedLibrary library{TOLVANE_LIBJPEG, "Reading JPEG pictures"};
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_CreateDecompress);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_destroy_decompress);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_mem_src);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_read_header);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_read_scanlines);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_start_decompress);
  TOLVANE_LIBRARY_FUNCTION(library, jpeg_std_error);
};

const Libjpeg& libjpeg() {
  static const Libjpeg functions;
  return functions;
}

// More scans than any real progressive file has; a crafted file with thousands of
// tiny scans would otherwise take minutes.
constexpr long kMaxScans = 500;
constexpr long kMaxDecoderMemory = 1024L * 1024 * 1024;

// Everything a decode touches lives here, outside the frame that calls setjmp.
struct JpegJob {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  std::optional<Picture> picture;
};

JpegJob& jobOf(j_common_ptr cinfo) { return *static_cast<JpegJob*>(cinfo->client_data); }

[[noreturn]] void onError(j_common_ptr cinfo) {
  auto& job = jobOf(cinfo);
  cinfo->err->format_message(cinfo, job.message);
  std::longjmp(job.jump, 1);
}

// Warnings are ignored, except a scan's data ending early, at the end of the file or at a
// marker (an end-of-image marker in the middle of a scan): the rest of the picture would be
// grey.
void onMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) onError(cinfo);
}

void onProgress(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) {
    std::snprintf(jobOf(cinfo).message, JMSG_LENGTH_MAX, "more than %ld scans", kMaxScans);
    std::longjmp(jobOf(cinfo).jump, 1);
  }
}

// Reads the markers up to the first scan. False when libjpeg gave up; job.message then
// says why.
bool readHeader(JpegJob& job, std::span<const std::uint8_t> file) {
  const auto& lib = libjpeg();
  if (setjmp(job.jump)) return false;
  lib.jpeg_mem_src(&job.cinfo, file.data(), static_cast<unsigned long>(file.size()));
  lib.jpeg_read_header(&job.cinfo, TRUE);
  return true;
}

// False when libjpeg gave up; job.message then says why.
bool decode(JpegJob& job, std::span<const std::uint8_t> file) {
  const auto& lib = libjpeg();
  auto& cinfo = job.cinfo;
  if (setjmp(job.jump)) return false;
  lib.jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  lib.jpeg_read_header(&cinfo, TRUE);
  checkPictureSize(cinfo.image_width, cinfo.image_height);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
    throw Error("JPEG file uses CMYK colours, which are not supported");
  cinfo.out_color_space = JCS_EXT_BGRX;
  lib.jpeg_start_decompress(&cinfo);
  job.picture = Picture::unfilled(cinfo.output_width, cinfo.output_height, PixelFormat::Bgr0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = job.picture->row(cinfo.output_scanline).data();
    lib.jpeg_read_scanlines(&cinfo, &row, 1);
  }
  return true;
}

// The decoder fills the fourth byte with 0xFF; pictures keep it at 0.
void clearFourthBytes(Picture& picture) {
  auto bytes = picture.bytes();
  for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
}

// Frees libjpeg's state however the decode ends.
class Decompressor {
public:
  explicit Decompressor(JpegJob& job) : job_(job) {
    const auto& lib = libjpeg();
    job.cinfo.err = lib.jpeg_std_error(&job.errors);
    job.errors.error_exit = onError;
    job.errors.emit_message = onMessage;
    lib.jpeg_CreateDecompress(&job.cinfo, JPEG_LIB_VERSION, sizeof job.cinfo);
    job.cinfo.client_data = &job;
    job.progress.progress_monitor = onProgress;
    job.cinfo.progress = &job.progress;
    job.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { libjpeg().jpeg_destroy_decompress(&job_.cinfo); }

private:
  JpegJob& job_;
};

void requireSignature(std::span<const std::uint8_t> file) {
  if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8 || file[2] != 0xFF)
    throw Error("JPEG file has no JPEG signature");
}

Error damaged(const JpegJob& job) { return Error(std::string("JPEG file is damaged: ") + job.message); }

}  // namespace

PictureHeader readJpegHeader(std::span<const std::uint8_t> file) {
  requireSignature(file);
  JpegJob job;
  Decompressor decompressor(job);
  if (!readHeader(job, file)) throw damaged(job);
  checkPictureSize(job.cinfo.image_width, job.cinfo.image_height);
  // Every 8 x 8 block of the full-resolution component takes at least one bit of a scan.
  return {{job.cinfo.image_width, job.cinfo.image_height}, std::uint64_t{file.size()} * 8 * 64};
}

Picture readJpeg(std::span<const std::uint8_t> file) {
  requireSignature(file);
  JpegJob job;
  Decompressor decompressor(job);
  if (!decode(job, file)) throw damaged(job);
  clearFourthBytes(*job.picture);
  return std::move(*job.picture);
}

}  // namespace tolvane
