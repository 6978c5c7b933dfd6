#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// GIF files written byte by byte, without giflib, so that a fuzz target or a test can give the
// reader frames at any place with any disposal, transparency, colour tables and interlacing.
// The image data is LZW without compression: a clear code before the table would grow past
// the first code size.
namespace tolvane::fuzz {

struct GifImageBytes {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;           // rows top-down, as shown (interlaced on writing)
  std::vector<std::uint32_t> localTable;       // 0x00RRGGBB; none: the global table
  bool interlaced = false;
  std::optional<int> disposal;                 // with a graphic control extension
  std::optional<std::uint8_t> transparent;
  std::uint16_t delay = 0;
};

struct GifFileBytes {
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint32_t> globalTable;
  std::vector<GifImageBytes> images;
  bool trailer = true;
};

class GifByteWriter {
public:
  std::vector<std::uint8_t> bytes;

  void u8(unsigned value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
  void u16(unsigned value) { u8(value & 0xFF), u8(value >> 8); }
  void text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }

  // A table of 2 to 256 entries: its size field, and the entries padded with black.
  static unsigned tableBits(std::size_t entries) {
    unsigned bits = 1;
    while ((std::size_t{1} << bits) < entries) ++bits;
    return bits;
  }
  void table(const std::vector<std::uint32_t>& colours) {
    for (std::size_t i = 0; i < (std::size_t{1} << tableBits(colours.size())); ++i) {
      const std::uint32_t c = i < colours.size() ? colours[i] : 0;
      u8(c >> 16), u8((c >> 8) & 0xFF), u8(c & 0xFF);
    }
  }

  // LZW image data of `indices` with codes of one size: a clear code, at most 2^m - 3 pixel
  // codes, a clear code, ..., the end code; in sub-blocks of at most 255 bytes.
  void imageData(const std::vector<std::uint8_t>& indices, unsigned minCodeSize) {
    u8(minCodeSize);
    const unsigned clear = 1u << minCodeSize, end = clear + 1, size = minCodeSize + 1;
    const std::size_t run = std::max<std::size_t>((std::size_t{1} << minCodeSize) - 3, 1);
    std::vector<std::uint8_t> packed;
    std::uint32_t buffer = 0;
    unsigned filled = 0;
    const auto code = [&](unsigned value) {
      buffer |= value << filled;
      filled += size;
      for (; filled >= 8; filled -= 8, buffer >>= 8) packed.push_back(static_cast<std::uint8_t>(buffer));
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (i % run == 0) code(clear);
      code(indices[i]);
    }
    code(end);
    if (filled > 0) packed.push_back(static_cast<std::uint8_t>(buffer));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
      u8(static_cast<unsigned>(n));
      bytes.insert(bytes.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    u8(0);
  }
};

// The rows of an interlaced image in the order they are stored.
inline std::vector<std::uint8_t> interlace(const std::vector<std::uint8_t>& indices, std::uint16_t width,
                                           std::uint16_t height) {
  std::vector<std::uint8_t> out;
  for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int row = start; row < height; row += step)
      out.insert(out.end(), indices.begin() + row * width, indices.begin() + (row + 1) * width);
  return out;
}

inline std::vector<std::uint8_t> gifBytes(const GifFileBytes& file) {
  GifByteWriter out;
  out.text("GIF89a");
  out.u16(file.width), out.u16(file.height);
  const bool global = !file.globalTable.empty();
  out.u8((global ? 0x80 : 0) | 0x70 | (global ? GifByteWriter::tableBits(file.globalTable.size()) - 1 : 0));
  out.u8(0), out.u8(0);  // background index, aspect ratio
  if (global) out.table(file.globalTable);
  for (const auto& image : file.images) {
    if (image.disposal) {
      out.u8(0x21), out.u8(0xF9), out.u8(4);
      out.u8((*image.disposal << 2) | (image.transparent ? 1 : 0));
      out.u16(image.delay);
      out.u8(image.transparent.value_or(0)), out.u8(0);
    }
    out.u8(0x2C);
    out.u16(image.left), out.u16(image.top), out.u16(image.width), out.u16(image.height);
    const bool local = !image.localTable.empty();
    const auto& table = local ? image.localTable : file.globalTable;
    out.u8((local ? 0x80 : 0) | (image.interlaced ? 0x40 : 0) |
           (local ? GifByteWriter::tableBits(image.localTable.size()) - 1 : 0));
    if (local) out.table(image.localTable);
    const auto rows = image.interlaced ? interlace(image.indices, image.width, image.height) : image.indices;
    out.imageData(rows, std::max(2u, GifByteWriter::tableBits(std::max<std::size_t>(table.size(), 2))));
  }
  if (file.trailer) out.u8(0x3B);
  return out.bytes;
}

}  // namespace tolvane::fuzz
