#include "base/Png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/SharedLibrary.h"

namespace tolvane {
namespace {

// The functions of libpng the decoder calls.
struct Libpng {
  SharedLibrary library{TOLVANE_LIBPNG, "Reading PNG pictures"};
  TOLVANE_LIBRARY_FUNCTION(library, png_create_info_struct);
  TOLVANE_LIBRARY_FUNCTION(library, png_create_read_struct);
  TOLVANE_LIBRARY_FUNCTION(library, png_destroy_read_struct);
  TOLVANE_LIBRARY_FUNCTION(library, png_error);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_bit_depth);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_channels);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_error_ptr);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_image_height);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_image_width);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_io_ptr);
  TOLVANE_LIBRARY_FUNCTION(library, png_get_rowbytes);
  TOLVANE_LIBRARY_FUNCTION(library, png_longjmp);
  TOLVANE_LIBRARY_FUNCTION(library, png_read_image);
  TOLVANE_LIBRARY_FUNCTION(library, png_read_info);
  TOLVANE_LIBRARY_FUNCTION(library, png_read_update_info);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_bgr);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_expand_gray_1_2_4_to_8);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_filler);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_gray_to_rgb);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_interlace_handling);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_longjmp_fn);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_palette_to_rgb);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_read_fn);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_scale_16);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_strip_alpha);
  TOLVANE_LIBRARY_FUNCTION(library, png_set_user_limits);
  TOLVANE_LIBRARY_FUNCTION(library, png_sig_cmp);
};

const Libpng& libpng() {
  static const Libpng functions;
  return functions;
}

// What png_jmpbuf gives: the jump point libpng's errors return to.
std::jmp_buf& jumpPoint(png_structp png) {
  return *libpng().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf));
}

// Everything a decode touches lives here, outside the frame that calls setjmp, so that a
// longjmp out of libpng leaves nothing half-destroyed.
struct PngJob {
  std::span<const std::uint8_t> file;
  std::size_t offset = 0;
  char message[200] = {};
  std::optional<Picture> picture;
  std::vector<png_bytep> rows;
};

void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(libpng().png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  libpng().png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(libpng().png_get_io_ptr(png));
  if (job->file.size() - job->offset < count) libpng().png_error(png, "file is cut short");
  std::memcpy(out, job->file.data() + job->offset, count);
  job->offset += count;
}

// Raw channels as B, G, R, 0 whatever the colour type and depth.
void requestBgr0(png_structp png) {
  const auto& lib = libpng();
  lib.png_set_palette_to_rgb(png);
  lib.png_set_expand_gray_1_2_4_to_8(png);
  lib.png_set_scale_16(png);
  lib.png_set_strip_alpha(png);
  lib.png_set_gray_to_rgb(png);
  lib.png_set_bgr(png);
  lib.png_set_filler(png, 0, PNG_FILLER_AFTER);
  lib.png_set_interlace_handling(png);
}

// Reads the chunks up to the image data. False when libpng gave up; job.message then says
// why. Each function that calls into libpng sets its own jump point.
bool readInfo(png_structp png, png_infop info, PngJob& job) {
  const auto& lib = libpng();
  if (setjmp(jumpPoint(png))) return false;
  lib.png_set_read_fn(png, &job, readBytes);
  lib.png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  lib.png_read_info(png, info);
  return true;
}

// Decodes the image after readInfo. False when libpng gave up; job.message then says why.
bool decode(png_structp png, png_infop info, PngJob& job) {
  const auto& lib = libpng();
  if (setjmp(jumpPoint(png))) return false;
  const png_uint_32 width = lib.png_get_image_width(png, info);
  const png_uint_32 height = lib.png_get_image_height(png, info);
  checkPictureSize(width, height);
  requestBgr0(png);
  lib.png_read_update_info(png, info);
  if (lib.png_get_rowbytes(png, info) != std::size_t{width} * 4) lib.png_error(png, "unexpected row layout");
  job.picture = Picture::unfilled(width, height, PixelFormat::Bgr0);  // every row is read into it
  job.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.picture->row(y).data();
  lib.png_read_image(png, job.rows.data());
  return true;
}

// Frees libpng's structures however the decode ends.
class PngReadStruct {
public:
  explicit PngReadStruct(PngJob& job)
      : png_(libpng().png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning)),
        info_(png_ ? libpng().png_create_info_struct(png_) : nullptr) {
    if (!png_ || !info_) throw Error("PNG decoder could not start");
  }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;
  ~PngReadStruct() { libpng().png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

private:
  png_structp png_;
  png_infop info_;
};

void requireSignature(std::span<const std::uint8_t> file) {
  if (file.size() < 8 || libpng().png_sig_cmp(file.data(), 0, 8) != 0)
    throw Error("PNG file has no PNG signature");
}

Error damaged(const PngJob& job) { return Error(std::string("PNG file is damaged: ") + job.message); }

}  // namespace

PictureHeader readPngHeader(std::span<const std::uint8_t> file) {
  const auto& lib = libpng();
  requireSignature(file);
  PngJob job;
  job.file = file;
  PngReadStruct reader(job);
  if (!readInfo(reader.png(), reader.info(), job)) throw damaged(job);
  const png_uint_32 width = lib.png_get_image_width(reader.png(), reader.info());
  const png_uint_32 height = lib.png_get_image_height(reader.png(), reader.info());
  checkPictureSize(width, height);
  const std::uint64_t bitsPerPixel = std::uint64_t{lib.png_get_bit_depth(reader.png(), reader.info())} *
                                     lib.png_get_channels(reader.png(), reader.info());
  // Deflate gives at most 1032 bytes of image data per byte it reads (a 258-byte match coded
  // in two bits), and every pixel takes bitsPerPixel bits of that data.
  return {{width, height}, file.size() * 1032 * 8 / std::max<std::uint64_t>(bitsPerPixel, 1)};
}

Picture readPng(std::span<const std::uint8_t> file) {
  requireSignature(file);
  PngJob job;
  job.file = file;
  PngReadStruct reader(job);
  if (!readInfo(reader.png(), reader.info(), job) || !decode(reader.png(), reader.info(), job))
    throw damaged(job);
  return std::move(*job.picture);
}

}  // namespace tolvane
