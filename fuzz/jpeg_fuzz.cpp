// The JPEG loader. An input that starts with the JPEG signature is taken as a file: it loads
// as a picture that keeps every promise of a loaded picture, or fails with an Error. Any
// other input chooses a file that libjpeg-turbo writes (size, grey or colour, sampling,
// quality, Huffman or arithmetic coding, baseline or progressive, restart markers, samples),
// so that every path of the loader is reached with valid data: that file must load at its
// size, grey files with three equal channels, and fail with an Error when cut before its
// last scan begins, or when a baseline Huffman-coded file loses half its scan data to an
// end-of-image marker.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/Jpeg.h"
#include "support/JpegFile.h"
#include "support/PictureChecks.h"

namespace {

using namespace tolvane;
using namespace tolvane::fuzz;

JpegRecipe chooseRecipe(FuzzedDataProvider& in) {
  JpegRecipe recipe;
  recipe.width = in.ConsumeIntegralInRange<std::uint32_t>(1, 48);
  recipe.height = in.ConsumeIntegralInRange<std::uint32_t>(1, 48);
  recipe.colours = in.ConsumeBool() ? JpegColours::grey : JpegColours::rgb;
  recipe.progressive = in.ConsumeBool();
  recipe.arithmetic = in.ConsumeBool();
  recipe.quality = in.ConsumeIntegralInRange(1, 100);
  recipe.restartRows = in.ConsumeIntegralInRange(0, 3);
  recipe.lumaH = in.ConsumeIntegralInRange(1, 2);
  recipe.lumaV = in.ConsumeIntegralInRange(1, 2);
  const std::size_t samples = std::size_t{recipe.width} * recipe.height * samplesPerPixel(recipe.colours);
  recipe.samples = in.ConsumeBytes<std::uint8_t>(samples);
  recipe.samples.resize(samples, 0x80);
  return recipe;
}

// Where the last start-of-scan marker (FF DA) begins. Entropy-coded data holds no FF DA (an
// FF there is followed by 00 or a restart marker), and no table follows the last scan.
std::size_t lastScanStart(const std::vector<std::uint8_t>& file) {
  static constexpr std::uint8_t kSos[] = {0xFF, 0xDA};
  const auto at = std::find_end(file.begin(), file.end(), std::begin(kSos), std::end(kSos));
  require(at != file.end());
  return static_cast<std::size_t>(at - file.begin());
}

// The one scan of a baseline file, its second half replaced by an end-of-image marker: the
// Huffman decoder runs into the marker with blocks still to decode. (Arithmetic coding may
// legally end its data at a marker, and a restart boundary is a place where data may end
// without the decoder noticing within the interval, so those files are left out.)
void checkScanCutByMarker(const JpegRecipe& recipe, const std::vector<std::uint8_t>& file) {
  if (recipe.progressive || recipe.arithmetic || recipe.restartRows != 0) return;
  const std::size_t sos = lastScanStart(file);
  const std::size_t data = sos + 2 + (std::size_t{file[sos + 2]} << 8 | file[sos + 3]);
  const std::size_t length = file.size() - 2 - data;  // up to the end-of-image marker
  if (length < 16) return;  // a short scan may end in bytes of padding alone
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(data + length / 2));
  cut.insert(cut.end(), {0xFF, 0xD9});
  requireRefused(cut, readJpeg);
}

void checkWrittenFile(FuzzedDataProvider& in) {
  const auto recipe = chooseRecipe(in);
  const auto file = jpegFile(recipe);
  const auto picture = readJpeg(file);
  checkLoadedPicture(picture, readJpegHeader(file));
  require(picture.width() == recipe.width && picture.height() == recipe.height);
  if (recipe.colours == JpegColours::grey)
    for (std::uint32_t y = 0; y < recipe.height; ++y)
      for (std::uint32_t x = 0; x < recipe.width; ++x) {
        const auto pixel = picture.pixel(x, y);
        require((pixel & 0xFF) == (pixel >> 8 & 0xFF) && (pixel & 0xFF) == (pixel >> 16 & 0xFF));
      }

  const auto cut = in.ConsumeIntegralInRange<std::size_t>(0, lastScanStart(file));
  requireRefused(std::span(file).first(cut), readJpeg);
  checkScanCutByMarker(recipe, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    FuzzedDataProvider in(data, size);
    checkWrittenFile(in);
    return 0;
  }
  checkAnyFile({data, size}, readJpeg, readJpegHeader);
  return 0;
}
