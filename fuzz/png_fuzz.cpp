// The PNG loader. An input that starts with the PNG signature is taken as a file: it loads
// as a picture that keeps every promise of a loaded picture and has no more pixels than its
// data can describe, or fails with an Error. Any
// other input chooses a file that libpng writes (colour type, depth, size, interlacing,
// filters, palette, transparency and samples), so that every path of the loader is reached
// with data that passes libpng's checks: that file must load with exactly the colours of its
// samples, and cut anywhere before its end chunk it must fail with an Error.
#include <fuzzer/FuzzedDataProvider.h>

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Png.h"
#include "support/PictureChecks.h"
#include "support/PngFile.h"

namespace {

using namespace tolvane;
using namespace tolvane::fuzz;

PngRecipe chooseRecipe(FuzzedDataProvider& in) {
  static constexpr int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE,
                                        PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA};
  PngRecipe recipe;
  recipe.colorType = in.PickValueInArray(kColorTypes);
  if (recipe.colorType == PNG_COLOR_TYPE_GRAY)
    recipe.bitDepth = in.PickValueInArray({1, 2, 4, 8, 16});
  else if (recipe.colorType == PNG_COLOR_TYPE_PALETTE)
    recipe.bitDepth = in.PickValueInArray({1, 2, 4, 8});
  else
    recipe.bitDepth = in.PickValueInArray({8, 16});
  recipe.width = in.ConsumeIntegralInRange<std::uint32_t>(1, 40);
  recipe.height = in.ConsumeIntegralInRange<std::uint32_t>(1, 40);
  recipe.interlaced = in.ConsumeBool();
  recipe.filters = in.ConsumeIntegral<std::uint8_t>() & 0xF8;
  recipe.transparency = in.ConsumeBool();
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
    const auto entries = in.ConsumeIntegralInRange<std::size_t>(1, std::size_t{1} << recipe.bitDepth);
    for (std::size_t i = 0; i < entries; ++i)
      recipe.palette.push_back({in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                              in.ConsumeIntegral<std::uint8_t>()});
  }
  const std::size_t count = std::size_t{recipe.width} * recipe.height * pngChannels(recipe.colorType);
  const unsigned limit = recipe.colorType == PNG_COLOR_TYPE_PALETTE
                             ? static_cast<unsigned>(recipe.palette.size())
                             : 1u << recipe.bitDepth;
  for (std::size_t i = 0; i < count; ++i)
    recipe.samples.push_back(static_cast<std::uint16_t>(in.ConsumeIntegral<std::uint16_t>() % limit));
  return recipe;
}

// A channel sample as 8 bits: small depths scaled up to the full range, 16 bits rounded.
std::uint8_t to8(std::uint16_t sample, int bitDepth) {
  if (bitDepth == 16) return static_cast<std::uint8_t>((sample * 255u + 32767u) / 65535u);
  return static_cast<std::uint8_t>(sample * 255u / ((1u << bitDepth) - 1));
}

std::uint32_t expectedPixel(const PngRecipe& recipe, std::size_t index) {
  const int channels = pngChannels(recipe.colorType);
  const std::uint16_t* s = recipe.samples.data() + index * channels;
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
    const auto& [r, g, b] = recipe.palette[s[0]];
    return packBgr0(r, g, b);
  }
  if (channels <= 2) {
    const auto grey = to8(s[0], recipe.bitDepth);
    return packBgr0(grey, grey, grey);
  }
  return packBgr0(to8(s[0], recipe.bitDepth), to8(s[1], recipe.bitDepth), to8(s[2], recipe.bitDepth));
}

void checkWrittenFile(FuzzedDataProvider& in) {
  const auto recipe = chooseRecipe(in);
  const auto file = pngFile(recipe);
  const auto picture = readPng(file);
  const auto header = readPngHeader(file);
  checkLoadedPicture(picture, header);
  require(picture.pixelCount() <= *header.pixelsTheDataCanHold);
  for (std::uint32_t y = 0; y < recipe.height; ++y)
    for (std::uint32_t x = 0; x < recipe.width; ++x)
      require(picture.pixel(x, y) == expectedPixel(recipe, std::size_t{y} * recipe.width + x));

  constexpr std::size_t kEndChunk = 12;
  const auto cut = in.ConsumeIntegralInRange<std::size_t>(0, file.size() - kEndChunk - 1);
  requireRefused(std::span(file).first(cut), readPng);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    FuzzedDataProvider in(data, size);
    checkWrittenFile(in);
    return 0;
  }
  // Deflate cannot make more image data than the header reader allows for the file's size.
  if (const auto loaded = checkAnyFile({data, size}, readPng, readPngHeader))
    require(loaded->first.pixelCount() <= *loaded->second.pixelsTheDataCanHold);
  return 0;
}
