// The JPEG loader. An input that starts with the JPEG signature is taken as a file: it loads
// as a picture that keeps every promise of a loaded picture, or fails with an Error. Any
// other input chooses a file that libjpeg-turbo writes (size, grey or colour, sampling,
// quality, Huffman or arithmetic coding, baseline or progressive, restart markers, samples),
// so that every path of the loader is reached with valid data: that file must load at its
// size, grey files with three equal channels, and cut before its last scan begins it must
// fail with an Error.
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

JpegSpec chooseSpec(FuzzedDataProvider& in) {
  JpegSpec spec;
  spec.width = in.ConsumeIntegralInRange<std::uint32_t>(1, 48);
  spec.height = in.ConsumeIntegralInRange<std::uint32_t>(1, 48);
  spec.grey = in.ConsumeBool();
  spec.progressive = in.ConsumeBool();
  spec.arithmetic = in.ConsumeBool();
  spec.quality = in.ConsumeIntegralInRange(1, 100);
  spec.restartRows = in.ConsumeIntegralInRange(0, 3);
  spec.lumaH = in.ConsumeIntegralInRange(1, 2);
  spec.lumaV = in.ConsumeIntegralInRange(1, 2);
  spec.samples = in.ConsumeBytes<std::uint8_t>(std::size_t{spec.width} * spec.height * (spec.grey ? 1 : 3));
  spec.samples.resize(std::size_t{spec.width} * spec.height * (spec.grey ? 1 : 3), 0x80);
  return spec;
}

// Where the last start-of-scan marker (FF DA) begins.
std::size_t lastScanStart(const std::vector<std::uint8_t>& file) {
  static constexpr std::uint8_t kSos[] = {0xFF, 0xDA};
  const auto at = std::find_end(file.begin(), file.end(), std::begin(kSos), std::end(kSos));
  require(at != file.end());
  return static_cast<std::size_t>(at - file.begin());
}

void checkWrittenFile(FuzzedDataProvider& in) {
  const auto spec = chooseSpec(in);
  const auto file = jpegFile(spec);
  const auto picture = readJpeg(file);
  checkLoadedPicture(picture, readJpegHeader(file));
  require(picture.width() == spec.width && picture.height() == spec.height);
  if (spec.grey)
    for (std::uint32_t y = 0; y < spec.height; ++y)
      for (std::uint32_t x = 0; x < spec.width; ++x) {
        const auto pixel = picture.pixel(x, y);
        require((pixel & 0xFF) == (pixel >> 8 & 0xFF) && (pixel & 0xFF) == (pixel >> 16 & 0xFF));
      }

  const auto cut = in.ConsumeIntegralInRange<std::size_t>(0, lastScanStart(file));
  requireRefused(std::span(file).first(cut), readJpeg);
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
