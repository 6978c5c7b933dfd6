/*
 * Turns a recipe of samples into PNG bytes in memory through libpng. pngFile first has packRows
 * lay the samples out as PNG rows, then write hands the header, palette, transparency and rows to
 * libpng, whose output append gathers in the shared WriteJob. A libpng error inside write jumps
 * back to its setjmp and comes out as false, and pngFile throws once the libpng structs are
 * destroyed.
 */
#include "PngFile.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace tolvane::fuzz {
namespace {

struct WriteJob {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> rowBytes;  // every row packed as libpng wants it
  std::vector<png_bytep> rows;
};

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
  job->out.insert(job->out.end(), data, data + length);
}

// The output is already in memory, so there is nothing to flush. Passing null instead would select
// libpng's default, which takes the io pointer for a FILE.
void flush(png_structp) {}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Samples packed big-endian into rows of whole bytes, as the file stores them.
void packRows(const PngRecipe& recipe, WriteJob& job) {
  const std::size_t perRow = std::size_t{recipe.width} * pngChannels(recipe.colorType);
  // Rounds up to whole bytes: 3 grey pixels of 2 bits are 6 bits, and (6 + 7) / 8 gives 1 byte.
  const std::size_t rowLength = (perRow * recipe.bitDepth + 7) / 8;
  job.rowBytes.assign(rowLength * recipe.height, 0);
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    std::uint8_t* row = job.rowBytes.data() + y * rowLength;
    for (std::size_t i = 0; i < perRow; ++i) {
      const std::uint16_t sample = recipe.samples[y * perRow + i];
      if (recipe.bitDepth == 16) {
        row[2 * i] = static_cast<std::uint8_t>(sample >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(sample);
      } else {
        const std::size_t bit = i * recipe.bitDepth;
        // The first sample takes the highest bits: at depth 2, sample 1 starts at bit 2 and shifts
        // left by 8 - 2 - 2 = 4. The OR needs the zero fill above and samples below 2^bitDepth.
        row[bit / 8] |= static_cast<std::uint8_t>(sample << (8 - recipe.bitDepth - bit % 8));
      }
    }
    // Points into rowBytes, which must not be resized until libpng has written the image.
    job.rows.push_back(row);
  }
}

void setTransparency(png_structp png, png_infop info, const PngRecipe& recipe) {
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_byte> alphas(recipe.palette.size());
    // The cast wraps modulo 256, so entry 6 gets 222 and entry 7 gets 259 - 256 = 3. As 37 is odd,
    // up to 256 entries all get different alphas.
    for (std::size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<png_byte>(i * 37);
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  } else if (recipe.colorType == PNG_COLOR_TYPE_GRAY || recipe.colorType == PNG_COLOR_TYPE_RGB) {
    png_color_16 key{};
    // The key is the first pixel's colour, so at least that pixel matches it and the recipe needs
    // one.
    key.gray = recipe.samples[0];
    if (recipe.colorType == PNG_COLOR_TYPE_RGB) {
      key.red = recipe.samples[0];
      key.green = recipe.samples[1];
      key.blue = recipe.samples[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
}

bool write(png_structp png, png_infop info, const PngRecipe& recipe, WriteJob& job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &job, append, flush);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& [r, g, b] : recipe.palette) palette.push_back({r, g, b});
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (recipe.transparency) setTransparency(png, info, recipe);
  // Passing 0 on would ask for filter type none instead of leaving the choice to libpng.
  if (recipe.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, recipe.filters);
  png_write_info(png, info);
  // png_write_image makes the Adam7 passes itself, so the rows are full width even when
  // interlaced.
  png_write_image(png, job.rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

int pngChannels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

std::vector<std::uint8_t> pngFile(const PngRecipe& recipe) {
  WriteJob job;
  packRows(recipe, job);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = info && write(png, info, recipe, job);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written) throw std::runtime_error("libpng refused the PNG recipe");
  return std::move(job.out);
}

}  // namespace tolvane::fuzz
