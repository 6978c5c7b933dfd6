#include "base/IndexedColours.h"

#include <algorithm>
#include <array>

namespace tolvane {
namespace {

struct ColourCount {
  std::uint32_t colour = 0;  // 0x00RRGGBB
  std::uint64_t pixels = 0;
};

// Channel 0 red, 1 green, 2 blue.
int channelOf(std::uint32_t colour, int channel) { return int(colour >> (16 - 8 * channel)) & 0xFF; }

std::vector<std::uint32_t> coloursOf(const Picture& picture) {
  std::vector<std::uint32_t> colours;
  colours.reserve(picture.pixelCount());
  const bool rgb565 = picture.format() == PixelFormat::Rgb565;
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) {
      const auto value = picture.pixel(x, y);
      colours.push_back(rgb565 ? rgb565ToBgr0(static_cast<std::uint16_t>(value)) : value & 0x00FFFFFF);
    }
  return colours;
}

// Every colour once, in ascending order, with the number of its pixels.
std::vector<ColourCount> histogramOf(std::vector<std::uint32_t> colours) {
  std::sort(colours.begin(), colours.end());
  std::vector<ColourCount> histogram;
  for (const auto colour : colours) {
    if (histogram.empty() || histogram.back().colour != colour) histogram.push_back({colour, 0});
    ++histogram.back().pixels;
  }
  return histogram;
}

// A box of median cut: the colours [begin, end) of the histogram, and its widest channel.
struct Box {
  std::size_t begin = 0, end = 0;
  int channel = 0;
  int range = 0;
};

Box measured(const std::vector<ColourCount>& colours, std::size_t begin, std::size_t end) {
  Box box{begin, end, 0, -1};
  for (int channel = 0; channel < 3; ++channel) {
    int low = 255, high = 0;
    for (std::size_t i = begin; i < end; ++i) {
      low = std::min(low, channelOf(colours[i].colour, channel));
      high = std::max(high, channelOf(colours[i].colour, channel));
    }
    if (high - low > box.range) box.channel = channel, box.range = high - low;
  }
  return box;
}

// Splits a box of several colours along its widest channel where half of its pixels lie on
// either side; both halves keep at least one colour.
std::pair<Box, Box> split(std::vector<ColourCount>& colours, const Box& box) {
  const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
  const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
  std::sort(first, last, [&](const ColourCount& a, const ColourCount& b) {
    const int ca = channelOf(a.colour, box.channel), cb = channelOf(b.colour, box.channel);
    return ca != cb ? ca < cb : a.colour < b.colour;
  });
  std::uint64_t total = 0;
  for (auto it = first; it != last; ++it) total += it->pixels;
  std::uint64_t below = 0;
  std::size_t at = box.begin;
  while (at < box.end - 1 && (below += colours[at].pixels) * 2 < total) ++at;
  at = std::clamp(at + 1, box.begin + 1, box.end - 1);
  return {measured(colours, box.begin, at), measured(colours, at, box.end)};
}

std::uint32_t meanOf(const std::vector<ColourCount>& colours, const Box& box) {
  std::array<std::uint64_t, 3> sums{};
  std::uint64_t pixels = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int channel = 0; channel < 3; ++channel)
      sums[std::size_t(channel)] += std::uint64_t(channelOf(colours[i].colour, channel)) * colours[i].pixels;
    pixels += colours[i].pixels;
  }
  const auto mean = [&](int channel) { return static_cast<std::uint8_t>((sums[std::size_t(channel)] + pixels / 2) / pixels); };
  return packBgr0(mean(0), mean(1), mean(2));
}

std::vector<std::uint32_t> medianCut(std::vector<ColourCount> colours) {
  std::vector<Box> boxes = {measured(colours, 0, colours.size())};
  while (boxes.size() < kMaxPaletteColours) {
    const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                         [](const Box& a, const Box& b) { return a.range < b.range; });
    if (widest->range <= 0) break;  // every box holds one colour
    const auto [low, high] = split(colours, *widest);
    *widest = low;
    boxes.push_back(high);
  }
  std::vector<std::uint32_t> palette;
  for (const auto& box : boxes) palette.push_back(meanOf(colours, box));
  return palette;
}

// The palette entry nearest to a colour (squared distance in RGB), searched outwards from the
// entries of the nearest green: no entry further off in green alone can be nearer.
class NearestColour {
public:
  explicit NearestColour(const std::vector<std::uint32_t>& palette) : palette_(palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) byGreen_.push_back({channelOf(palette[i], 1), i});
    std::sort(byGreen_.begin(), byGreen_.end());
  }

  std::uint8_t operator()(const std::array<int, 3>& rgb) const {
    const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), std::pair{rgb[1], std::size_t{0}});
    int best = 1 << 30;
    std::size_t bestIndex = 0;
    const auto consider = [&](std::size_t index) {
      int distance = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const int d = rgb[std::size_t(channel)] - channelOf(palette_[index], channel);
        distance += d * d;
      }
      if (distance < best || (distance == best && index < bestIndex)) best = distance, bestIndex = index;
    };
    const auto greenGap = [&](auto it) { return (it->first - rgb[1]) * (it->first - rgb[1]); };
    for (auto it = start; it != byGreen_.end() && greenGap(it) <= best; ++it) consider(it->second);
    for (auto it = start; it != byGreen_.begin() && greenGap(it - 1) <= best;) consider((--it)->second);
    return static_cast<std::uint8_t>(bestIndex);
  }

private:
  const std::vector<std::uint32_t>& palette_;
  std::vector<std::pair<int, std::size_t>> byGreen_;
};

// Floyd-Steinberg, one row left to right and the next right to left: each pixel takes the
// entry nearest to its colour plus the error carried to it, and passes its own error on,
// 7/16 ahead, 3/16, 5/16 and 1/16 to the row below.
std::vector<std::uint8_t> diffuse(const std::vector<std::uint32_t>& colours, std::uint32_t width,
                                  const std::vector<std::uint32_t>& palette) {
  const NearestColour nearest(palette);
  std::vector<std::uint8_t> indices(colours.size());
  // Errors in sixteenths, one slot of margin on each side of a row.
  using Row = std::vector<std::array<int, 3>>;
  Row here(width + 2, {0, 0, 0}), below(width + 2, {0, 0, 0});
  const std::size_t height = width == 0 ? 0 : colours.size() / width;
  for (std::size_t y = 0; y < height; ++y) {
    const bool forwards = y % 2 == 0;
    for (std::uint32_t step = 0; step < width; ++step) {
      const std::uint32_t x = forwards ? step : width - 1 - step;
      const std::size_t at = y * width + x, slot = x + 1;
      std::array<int, 3> wanted{};
      for (int c = 0; c < 3; ++c)
        wanted[std::size_t(c)] = std::clamp(channelOf(colours[at], c) + here[slot][std::size_t(c)] / 16, 0, 255);
      const auto index = nearest(wanted);
      indices[at] = index;
      const std::size_t ahead = forwards ? slot + 1 : slot - 1, behind = forwards ? slot - 1 : slot + 1;
      for (int c = 0; c < 3; ++c) {
        const int error = wanted[std::size_t(c)] - channelOf(palette[index], c);
        here[ahead][std::size_t(c)] += error * 7;
        below[behind][std::size_t(c)] += error * 3;
        below[slot][std::size_t(c)] += error * 5;
        below[ahead][std::size_t(c)] += error;
      }
    }
    std::swap(here, below);
    std::fill(below.begin(), below.end(), std::array<int, 3>{0, 0, 0});
  }
  return indices;
}

}  // namespace

IndexedPicture indexColours(const Picture& picture) {
  IndexedPicture indexed{picture.width(), picture.height(), {}, {}};
  const auto colours = coloursOf(picture);
  auto histogram = histogramOf(colours);
  if (histogram.size() <= kMaxPaletteColours) {
    for (const auto& entry : histogram) indexed.palette.push_back(entry.colour);
    indexed.indices.reserve(colours.size());
    for (const auto colour : colours)
      indexed.indices.push_back(static_cast<std::uint8_t>(
          std::lower_bound(indexed.palette.begin(), indexed.palette.end(), colour) - indexed.palette.begin()));
    return indexed;
  }
  indexed.palette = medianCut(std::move(histogram));
  indexed.indices = diffuse(colours, picture.width(), indexed.palette);
  return indexed;
}

}  // namespace tolvane
