// The GIF reader (our use of giflib). An input that starts with "GIF" is taken as a file: it
// reads, or fails with an Error; its screen is no larger than the file's data can describe,
// every frame is a 32-bit picture of the screen's size and there are as many as the screen
// counts (or an Error comes after the frames before a damaged one); frames of at most 256
// colours survive GifWriter and readGif unchanged, with their delays. Any other input chooses
// a file that the byte writer writes (screen, colour tables, frames at any place and of any
// size, indices beyond their table, disposals 0-7, transparency, interlacing, no trailer):
// it must read as a plain compositor shows it, and cut anywhere it must fail with an Error or
// give the frames before the cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/Errors.h"
#include "base/Gif.h"
#include "base/PictureLoader.h"
#include "support/GifFile.h"
#include "support/PictureChecks.h"

namespace {

using namespace tolvane;
using namespace tolvane::fuzz;
using Pixels = std::vector<std::uint32_t>;

constexpr std::size_t kMaxFrames = 8;

struct Frames {
  std::vector<Picture> pictures;  // kept only for screens small enough to round-trip
  std::vector<std::uint16_t> delays;
  bool refused = false;
};

Frames readFrames(std::span<const std::uint8_t> file, PictureSize size, bool keep) {
  Frames frames;
  try {
    readGif(file, kMaxFrames, [&](const Picture& picture, std::uint16_t delay) {
      require(picture.format() == PixelFormat::Bgr0);
      require(PictureSize{picture.width(), picture.height()} == size);
      if (keep) frames.pictures.push_back(picture);
      frames.delays.push_back(delay);
    });
  } catch (const Error&) {
    frames.refused = true;
  }
  return frames;
}

std::size_t colourCount(const Picture& picture) {
  Pixels colours;
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) colours.push_back(picture.pixel(x, y));
  std::sort(colours.begin(), colours.end());
  return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

void checkWriterKeeps(const Frames& frames, PictureSize size) {
  if (frames.pictures.empty()) return;
  for (const auto& picture : frames.pictures)
    if (colourCount(picture) > 256) return;
  GifWriter writer(size);
  for (std::size_t i = 0; i < frames.pictures.size(); ++i) writer.add(frames.pictures[i], frames.delays[i]);
  const auto again = readFrames(writer.finish(), size, true);
  require(!again.refused && again.pictures == frames.pictures && again.delays == frames.delays);
}

void checkFile(std::span<const std::uint8_t> file) {
  std::optional<GifScreen> screen;
  try {
    screen = readGifScreen(file);
  } catch (const Error&) {
    requireRefused(file, [](std::span<const std::uint8_t> f) { readGif(f, kMaxFrames, [](const Picture&, std::uint16_t) {}); });
    return;
  }
  require(screen->frames >= 1);
  const std::uint64_t pixels = std::uint64_t{screen->size.width} * screen->size.height;
  require(pixels <= kPixelsOfAnyFile || pixels <= file.size() * kGifPixelsPerByte);
  const bool small = pixels <= kRoundTripPixels;
  const auto frames = readFrames(file, screen->size, small);
  if (screen->frames > kMaxFrames) return require(frames.refused && frames.delays.empty());
  if (frames.refused) return require(frames.delays.size() < screen->frames);
  require(frames.delays.size() == screen->frames);
  checkWriterKeeps(frames, screen->size);
}

// ---- chosen files ----------------------------------------------------------------------

std::vector<std::uint32_t> chooseTable(FuzzedDataProvider& in) {
  std::vector<std::uint32_t> table(in.ConsumeIntegralInRange<std::size_t>(1, 9));
  for (auto& colour : table) colour = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
  return table;
}

GifFileBytes chooseFile(FuzzedDataProvider& in) {
  GifFileBytes file;
  file.width = in.ConsumeIntegralInRange<std::uint16_t>(1, 20);
  file.height = in.ConsumeIntegralInRange<std::uint16_t>(1, 20);
  if (in.ConsumeBool()) file.globalTable = chooseTable(in);
  const auto images = in.ConsumeIntegralInRange<std::size_t>(1, 6);
  for (std::size_t i = 0; i < images; ++i) {
    GifImageBytes image;
    image.left = in.ConsumeIntegralInRange<std::uint16_t>(0, file.width + 3);
    image.top = in.ConsumeIntegralInRange<std::uint16_t>(0, file.height + 3);
    image.width = in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
    image.height = in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
    if (in.ConsumeBool()) image.localTable = chooseTable(in);
    image.interlaced = in.ConsumeBool();
    if (in.ConsumeBool()) {
      image.disposal = in.ConsumeIntegralInRange(0, 7);
      if (in.ConsumeBool()) image.transparent = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
      image.delay = in.ConsumeIntegral<std::uint16_t>();
    }
    // Indices up to what the LZW codes of the smallest code size hold: some beyond the table.
    const auto& table = image.localTable.empty() ? file.globalTable : image.localTable;
    const unsigned codes = 1u << std::max(2u, GifByteWriter::tableBits(std::max<std::size_t>(table.size(), 2)));
    image.indices.resize(std::size_t{image.width} * image.height);
    for (auto& index : image.indices) index = static_cast<std::uint8_t>(in.ConsumeIntegralInRange(0u, codes - 1));
    file.images.push_back(std::move(image));
  }
  file.trailer = in.ConsumeIntegralInRange(0, 7) != 0;
  return file;
}

// Every frame as shown: white where nothing was painted, an index beyond the table black.
std::vector<Pixels> composite(const GifFileBytes& file) {
  const std::size_t w = file.width, h = file.height;
  Pixels canvas(w * h, 0xFFFFFF);
  std::vector<Pixels> frames;
  for (const auto& image : file.images) {
    const auto& table = image.localTable.empty() ? file.globalTable : image.localTable;
    const auto inside = [&](std::size_t x, std::size_t y) { return image.left + x < w && image.top + y < h; };
    const auto at = [&](std::size_t x, std::size_t y) { return (image.top + y) * w + image.left + x; };
    const Pixels before = canvas;
    for (std::size_t y = 0; y < image.height; ++y)
      for (std::size_t x = 0; x < image.width; ++x) {
        const auto index = image.indices[y * image.width + x];
        if (!inside(x, y) || (image.disposal && image.transparent == index)) continue;
        canvas[at(x, y)] = index < table.size() ? table[index] : 0;
      }
    frames.push_back(canvas);
    for (std::size_t y = 0; y < image.height; ++y)
      for (std::size_t x = 0; x < image.width; ++x) {
        if (!inside(x, y)) continue;
        if (image.disposal == 2) canvas[at(x, y)] = 0xFFFFFF;
        if (image.disposal == 3) canvas[at(x, y)] = before[at(x, y)];
      }
  }
  return frames;
}

Pixels pixelsOf(const Picture& picture) {
  Pixels pixels;
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) pixels.push_back(picture.pixel(x, y));
  return pixels;
}

void checkChosenFile(FuzzedDataProvider& in) {
  const auto recipe = chooseFile(in);
  const auto file = gifBytes(recipe);
  const PictureSize size{recipe.width, recipe.height};
  const auto expected = composite(recipe);
  const auto frames = readFrames(file, size, true);
  require(!frames.refused || recipe.images.size() > kMaxFrames);
  require(frames.pictures.size() == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    require(pixelsOf(frames.pictures[i]) == expected[i]);
    require(frames.delays[i] == recipe.images[i].delay);
  }
  checkWriterKeeps(frames, size);
  const auto cut = in.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1);
  const auto part = readFrames(std::span(file).first(cut), size, true);
  if (part.refused) return;
  require(part.pictures.size() <= frames.pictures.size());
  require(std::equal(part.pictures.begin(), part.pictures.end(), frames.pictures.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && std::memcmp(data, "GIF", 3) == 0) {
    checkFile({data, size});
    return 0;
  }
  FuzzedDataProvider in(data, size);
  checkChosenFile(in);
  return 0;
}
