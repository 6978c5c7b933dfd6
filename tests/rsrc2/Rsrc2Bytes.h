#pragma once

#include <array>
#include <map>
#include <set>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Writes RSRC2 files byte by byte at the absolute positions of the format, without the
// program's own records, so that tests can check the reader and writer against it.
namespace tolvane::testing {

namespace rsrc2 {
constexpr std::size_t kHeader = 0x8000;
constexpr std::size_t kSections[2] = {0x8048, 0x8358};
constexpr std::size_t kData = 0x8668;
// Positions in a section.
constexpr std::size_t kSoundSize = 0, kSoundOffset = 4, kInternalCount = 8, kInternalSlots = 12,
                      kExternalCount = 396, kExternalSlots = 400;
}  // namespace rsrc2

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
  return value;
}
inline void append16(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word));
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

// Where the count and the slots of animation 0-3 sit in the file.
inline std::size_t countPosition(int animation) {
  return rsrc2::kSections[animation / 2] + (animation % 2 ? rsrc2::kExternalCount : rsrc2::kInternalCount);
}
inline std::size_t slotPosition(int animation, std::uint32_t slot) {
  return rsrc2::kSections[animation / 2] + (animation % 2 ? rsrc2::kExternalSlots : rsrc2::kInternalSlots) +
         12 * slot;
}

// A 5-6-5 colour whose pixel word is the same value (bit 5 clear).
constexpr std::uint16_t colour565(unsigned red5, unsigned green5, unsigned blue5) {
  return static_cast<std::uint16_t>(((red5 & 31) << 11) | ((green5 & 31) << 6) | (blue5 & 31));
}
// Every frame has a colour of its own and starts with markers of another colour.
constexpr std::uint16_t frameColour(int animation, std::uint32_t slot) {
  return colour565(unsigned(animation) * 7 + 3, slot, 31 - slot);
}
constexpr std::uint16_t frameMarker(int animation, std::uint32_t slot) {
  return colour565(slot, unsigned(animation) * 5 + 1, 17);
}
constexpr std::uint32_t frameMarkers(std::uint32_t slot) { return 1 + slot % 3; }
// The still pictures vary pixel by pixel.
constexpr std::uint16_t pictureColour(bool external, std::uint32_t x, std::uint32_t y) {
  return colour565(external ? 30 - x : x + 2, y * 3 + 1, external ? 9 : 20);
}

struct FrameRecord {
  std::uint32_t offset, size, duration;
};

// What the builder put where.
struct Rsrc2Layout {
  std::uint32_t internalOffset = 0, internalSize = 0, externalOffset = 0, externalSize = 0;
  std::array<std::vector<FrameRecord>, 4> frames;
  std::array<std::uint32_t, 2> soundOffset{}, soundSize{};
};

struct Rsrc2Recipe {
  std::uint32_t internalWidth = 4, internalHeight = 3, externalWidth = 3, externalHeight = 2;
  std::array<std::vector<std::uint32_t>, 4> durations = {
      {{100, 2000, 0}, {50}, {500, 500}, {4294967295u, 7}}};
  std::array<std::string, 2> sounds = {"MMMD startup", "MMMD shutdown sound"};
  std::uint32_t hasInternal = 1, hasExternal = 1;
  std::uint32_t followsInternal = 0x11110000, followsAll = 0x22220000;
};

struct Rsrc2Built {
  std::vector<std::uint8_t> bytes;
  Rsrc2Layout layout;
};

// Data area, in this order: internal picture, external picture (unpacked), startup sound,
// frames of animations 0 and 1 (packed), shutdown sound, frames of animations 2 and 3, and
// five bytes that belong to no item. Prefix, opaque header words and unused slots hold
// patterns of their own.
inline Rsrc2Built buildRsrc2(const Rsrc2Recipe& recipe = {}) {
  Rsrc2Built built;
  auto& bytes = built.bytes;
  auto& layout = built.layout;
  bytes.resize(rsrc2::kData);
  for (std::size_t i = 0; i < rsrc2::kHeader; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  // Header words by their offset in the header; the item offsets and sizes come last.
  const std::pair<std::size_t, std::uint32_t> words[] = {
      {0, 0x5A5B5C5D},           {4, 0xA4A4A4A4},          {24, recipe.followsInternal},
      {28, recipe.followsAll},     {32, 0xB2B2B2B2},         {36, 0xB6B6B6B6},
      {40, recipe.internalWidth},  {44, recipe.internalHeight}, {48, recipe.externalWidth},
      {52, recipe.externalHeight}, {56, 0xC8C8C8C8},         {60, 0xCCCCCCCC},
      {64, recipe.hasInternal},    {68, recipe.hasExternal}};
  for (const auto& [at, value] : words) put32(bytes, rsrc2::kHeader + at, value);
  for (int animation = 0; animation < 4; ++animation)
    for (std::uint32_t slot = 0; slot < 32; ++slot)
      for (std::uint32_t field = 0; field < 3; ++field)
        put32(bytes, slotPosition(animation, slot) + 4 * field,
              0xE0000000u | (unsigned(animation) << 16) | (field << 8) | slot);

  const auto here = [&] { return static_cast<std::uint32_t>(bytes.size()); };
  const auto picture = [&](bool external, std::uint32_t width, std::uint32_t height) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) append16(bytes, pictureColour(external, x, y));
  };
  const auto frames = [&](int animation, std::uint32_t pixels) {
    for (std::uint32_t slot = 0; slot < recipe.durations[animation].size(); ++slot) {
      const auto start = here();
      const auto markers = frameMarkers(slot);
      for (std::uint32_t i = 0; i < markers; ++i) append16(bytes, frameMarker(animation, slot));
      append16(bytes, static_cast<std::uint16_t>(((pixels - markers) << 6) | 0x20));
      append16(bytes, frameColour(animation, slot));
      layout.frames[animation].push_back({start, here() - start, recipe.durations[animation][slot]});
    }
  };
  const auto sound = [&](int section) {
    layout.soundOffset[section] = here();
    layout.soundSize[section] = static_cast<std::uint32_t>(recipe.sounds[section].size());
    bytes.insert(bytes.end(), recipe.sounds[section].begin(), recipe.sounds[section].end());
  };

  layout.internalOffset = here();
  picture(false, recipe.internalWidth, recipe.internalHeight);
  layout.internalSize = here() - layout.internalOffset;
  layout.externalOffset = here();
  picture(true, recipe.externalWidth, recipe.externalHeight);
  layout.externalSize = here() - layout.externalOffset;
  const std::uint32_t internalPixels = recipe.internalWidth * recipe.internalHeight;
  const std::uint32_t externalPixels = recipe.externalWidth * recipe.externalHeight;
  sound(0);
  frames(0, internalPixels);
  frames(1, externalPixels);
  sound(1);
  frames(2, internalPixels);
  frames(3, externalPixels);
  for (const char c : std::string("TAIL!")) bytes.push_back(static_cast<std::uint8_t>(c));

  put32(bytes, rsrc2::kHeader + 8, layout.internalOffset);
  put32(bytes, rsrc2::kHeader + 12, layout.internalSize);
  put32(bytes, rsrc2::kHeader + 16, layout.externalOffset);
  put32(bytes, rsrc2::kHeader + 20, layout.externalSize);
  for (int section = 0; section < 2; ++section) {
    put32(bytes, rsrc2::kSections[section] + rsrc2::kSoundSize, layout.soundSize[section]);
    put32(bytes, rsrc2::kSections[section] + rsrc2::kSoundOffset, layout.soundOffset[section]);
  }
  for (int animation = 0; animation < 4; ++animation) {
    const auto& records = layout.frames[animation];
    put32(bytes, countPosition(animation), static_cast<std::uint32_t>(records.size()));
    for (std::uint32_t slot = 0; slot < records.size(); ++slot) {
      put32(bytes, slotPosition(animation, slot), records[slot].offset);
      put32(bytes, slotPosition(animation, slot) + 4, records[slot].size);
      put32(bytes, slotPosition(animation, slot) + 8, records[slot].duration);
    }
  }
  return built;
}

// An item as the raw bytes of a file locate it. `order` is its place in the order of the
// picture data (internal 0, external 1, then frame j of animation k at 2 + 32k + j); sounds
// have none.
struct RawItem {
  std::uint32_t offset, size;
  int order;
  std::size_t offsetAt = 0;  // where its offset field lies in the file
};

inline std::map<std::string, RawItem> itemsOf(const std::vector<std::uint8_t>& file) {
  std::map<std::string, RawItem> items;
  const auto h = rsrc2::kHeader;
  items["internal"] = {get32(file, h + 8), get32(file, h + 12), 0, h + 8};
  items["external"] = {get32(file, h + 16), get32(file, h + 20), 1, h + 16};
  for (int section = 0; section < 2; ++section) {
    const auto at = rsrc2::kSections[section];
    items["sound" + std::to_string(section)] = {get32(file, at + 4), get32(file, at), -1, at + 4};
  }
  for (int animation = 0; animation < 4; ++animation)
    for (std::uint32_t slot = 0; slot < get32(file, countPosition(animation)); ++slot) {
      const auto at = slotPosition(animation, slot);
      items["frame" + std::to_string(animation) + "." + std::to_string(slot)] = {
          get32(file, at), get32(file, at + 4), 2 + 32 * animation + int(slot), at};
    }
  return items;
}

inline std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& file, const RawItem& item) {
  return {file.begin() + item.offset, file.begin() + item.offset + item.size};
}

// Bytes that no rewrite may change: the prefix, the opaque header words and the frame
// slots at and beyond each count.
inline std::vector<std::uint8_t> keptBytes(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> kept(file.begin(), file.begin() + rsrc2::kHeader);
  for (const std::size_t at : {4, 32, 36, 56, 60})
    for (int i = 0; i < 4; ++i) kept.push_back(file.at(rsrc2::kHeader + at + i));
  for (int animation = 0; animation < 4; ++animation)
    for (std::uint32_t slot = get32(file, countPosition(animation)); slot < 32; ++slot)
      for (int i = 0; i < 12; ++i) kept.push_back(file.at(slotPosition(animation, slot) + i));
  return kept;
}

// The file with its items laid out anew, one behind the other from the start of the data area
// in `order` (every item of itemsOf once), their offsets changed to match.
inline std::vector<std::uint8_t> layOut(const std::vector<std::uint8_t>& file, const std::vector<std::string>& order) {
  const auto items = itemsOf(file);
  if (order.size() != items.size() || std::set<std::string>(order.begin(), order.end()).size() != items.size())
    throw std::invalid_argument("layOut: name every item once");
  std::vector<std::uint8_t> out(file.begin(), file.begin() + rsrc2::kData);
  for (const auto& name : order) {
    const RawItem& item = items.at(name);
    put32(out, item.offsetAt, static_cast<std::uint32_t>(out.size()));
    const auto bytes = bytesAt(file, item);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The sample with frame 1 of animation 4 in front of the startup sound, the rest in the usual
// order.
inline std::vector<std::uint8_t> frameOfAnimation4BeforeTheStartupSound() {
  return layOut(buildRsrc2().bytes, {"internal", "external", "frame3.0", "sound0", "frame0.0", "frame0.1", "frame0.2",
                                     "frame1.0", "sound1", "frame2.0", "frame2.1", "frame3.1"});
}

}  // namespace tolvane::testing
