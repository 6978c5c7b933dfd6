/*
 * Converts pictures to BMP bytes and BMP bytes back to pictures. A read parses both headers, lets
 * layoutOf check the size and settle the row order, and then picks a row reader by compression and
 * bit count. The readers of uncompressed rows rely on requireRows to prove that the pixel data is
 * present, while the RLE reader checks its input as it goes. A write fills one buffer of
 * precomputed size, headers first and then the rows bottom-up. Defects found here are thrown as
 * Errors built by badBmp.
 */
#include "base/Bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "base/Errors.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

constexpr std::uint32_t kRgb565Masks[3] = {0xF800, 0x07E0, 0x001F};

Error badBmp(const std::string& what) { return Error("BMP file " + what); }

// Keeps the stored bits and reads them as two's complement, so 0xFFFFFFFF becomes -1. The sign
// matters for the height, where it gives the row order.
std::int32_t readI32le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int32_t>(readU32le(bytes, offset));
}

}  // namespace

BmpFileHeader BmpFileHeader::read(std::span<const std::uint8_t> file) {
  // The size test has to come first: it keeps the two signature reads, and the fields up to byte
  // 14, inside the file.
  if (file.size() < kSize || file[0] != 'B' || file[1] != 'M')
    throw badBmp("has no \"BM\" signature");
  // The declared file size is only passed on; the readers below measure against file.size()
  // instead.
  return {readU32le(file, 2), readU32le(file, 10)};
}

// Indexes out directly, so the caller must supply at least kSize bytes.
void BmpFileHeader::write(std::span<std::uint8_t> out) const {
  out[0] = 'B';
  out[1] = 'M';
  writeU32le(out, 2, fileSize);
  writeU32le(out, 6, 0);
  writeU32le(out, 10, pixelOffset);
}

BmpInfoHeader BmpInfoHeader::read(std::span<const std::uint8_t> file) {
  constexpr std::size_t at = BmpFileHeader::kSize;
  BmpInfoHeader h;
  h.headerSize = readU32le(file, at);
  // The core header stores its sides as unsigned 16-bit values, so its height is never negative
  // and its rows are bottom-up. The fields it lacks keep their defaults: compression 0 means plain
  // rows, and colorsUsed 0 means a full colour table.
  if (h.headerSize == kCoreSize) {
    h.width = readU16le(file, at + 4);
    h.height = readU16le(file, at + 6);
    h.planes = readU16le(file, at + 8);
    h.bitCount = readU16le(file, at + 10);
    return h;
  }
  // 40 bytes, and the V2 (52), V3 (56), V4 (108) and V5 (124) headers that extend it.
  if (h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize != 108 &&
      h.headerSize != 124)
    throw badBmp("has an unsupported header size of " + std::to_string(h.headerSize) + " bytes");
  // The first 40 bytes are laid out alike in all the accepted sizes. What the longer headers add
  // is not read here; masksOf fetches the masks itself.
  h.width = readI32le(file, at + 4);
  h.height = readI32le(file, at + 8);
  h.planes = readU16le(file, at + 12);
  h.bitCount = readU16le(file, at + 14);
  h.compression = readU32le(file, at + 16);
  h.imageSize = readU32le(file, at + 20);
  h.xPelsPerMeter = readI32le(file, at + 24);
  h.yPelsPerMeter = readI32le(file, at + 28);
  h.colorsUsed = readU32le(file, at + 32);
  h.colorsImportant = readU32le(file, at + 36);
  return h;
}

void BmpInfoHeader::write(std::span<std::uint8_t> out) const {
  constexpr std::size_t at = BmpFileHeader::kSize;
  // Writes kInfoSize and not headerSize, so a header that was read in a longer form goes out in
  // the 40-byte form.
  writeU32le(out, at, kInfoSize);
  writeU32le(out, at + 4, static_cast<std::uint32_t>(width));
  writeU32le(out, at + 8, static_cast<std::uint32_t>(height));
  writeU16le(out, at + 12, planes);
  writeU16le(out, at + 14, bitCount);
  writeU32le(out, at + 16, compression);
  writeU32le(out, at + 20, imageSize);
  writeU32le(out, at + 24, static_cast<std::uint32_t>(xPelsPerMeter));
  writeU32le(out, at + 28, static_cast<std::uint32_t>(yPelsPerMeter));
  writeU32le(out, at + 32, colorsUsed);
  writeU32le(out, at + 36, colorsImportant);
}

std::vector<std::uint8_t> writeBmp(const Picture& picture) {
  const bool is16 = picture.format() == PixelFormat::Rgb565;
  const std::size_t rowBytes = picture.bytesPerLine();
  // Rounds up to a multiple of 4: three 16-bit pixels take 6 bytes, and (6 + 3) with the low two
  // bits cleared gives 8.
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  const std::size_t masksSize = is16 ? 12 : 0;
  // 14 + 40 = 54 for 32-bit pictures, and 66 when the three 4-byte masks stand between the header
  // and the rows.
  const std::size_t pixelOffset = BmpFileHeader::kSize + BmpInfoHeader::kInfoSize + masksSize;
  const std::size_t imageSize = stride * picture.height();

  // The vector starts out zeroed, which is what fills the row padding later on.
  std::vector<std::uint8_t> out(pixelOffset + imageSize);
  BmpFileHeader{static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(pixelOffset)}
      .write(out);
  BmpInfoHeader info;
  info.width = static_cast<std::int32_t>(picture.width());
  info.height = static_cast<std::int32_t>(picture.height());
  info.bitCount = is16 ? 16 : 32;
  info.compression = is16 ? kBiBitfields : kBiRgb;
  info.imageSize = static_cast<std::uint32_t>(imageSize);
  info.write(out);
  if (is16) {
    for (int i = 0; i < 3; ++i)
      writeU32le(out, BmpFileHeader::kSize + BmpInfoHeader::kInfoSize + 4 * i, kRgb565Masks[i]);
  }
  // Bottom-up: the picture's last row comes first; padding bytes stay 0.
  for (std::uint32_t y = 0; y < picture.height(); ++y) {
    // Here y counts stored rows: in a picture of height 3, stored row 0 is taken from picture row
    // 2.
    const auto row = picture.row(picture.height() - 1 - y);
    std::memcpy(out.data() + pixelOffset + y * stride, row.data(), rowBytes);
  }
  return out;
}

namespace {

// One colour channel of a bit-field mask, widened or narrowed to 8 bits. Narrow channels
// repeat their bits downwards so that full intensity stays 255.
class Channel {
public:
  // For the mask 0x07E0 the shift is 5 and the rest, 0x3F, is 6 bits wide. A zero mask is handled
  // apart because countr_zero would give 32, and shifting a 32-bit value by 32 is undefined.
  explicit Channel(std::uint32_t mask)
      : mask_(mask),
        shift_(mask ? std::countr_zero(mask) : 0),
        bits_(mask ? std::bit_width(mask >> shift_) : 0) {}

  std::uint8_t extract(std::uint32_t value) const noexcept {
    // A channel without a mask reads as 0. The early return is also needed for the loop below,
    // which would never end with a step of 0.
    if (bits_ == 0) return 0;
    const std::uint32_t c = (value & mask_) >> shift_;
    // Wide channels keep their top 8 bits: the 10-bit value 1023 becomes 1023 >> 2 = 255.
    if (bits_ >= 8) return static_cast<std::uint8_t>(c >> (bits_ - 8));
    std::uint32_t wide = c << (8 - bits_);
    // Each pass copies the bits already in place further down. The 5-bit value 10110 starts as
    // 10110000 and becomes 10110101 after one pass; a 1-bit channel needs seven passes to turn
    // 10000000 into 255.
    for (int filled = bits_; filled < 8; filled += bits_) wide |= wide >> bits_;
    return static_cast<std::uint8_t>(wide);
  }

private:
  std::uint32_t mask_;
  // Members are initialised in the order of their declaration and bits_ is computed from shift_,
  // so shift_ must stay above it.
  int shift_;
  int bits_;
};

struct Masks {
  std::uint32_t red, green, blue;
};

// Where the rows are and how to walk them.
struct Layout {
  std::uint32_t width;
  std::uint32_t height;
  bool topDown;
  // Needs storedRow below height, or the unsigned subtraction wraps. With height 4 and bottom-up
  // rows, stored row 0 is picture row 3.
  std::uint32_t pictureRow(std::uint32_t storedRow) const noexcept {
    return topDown ? storedRow : height - 1 - storedRow;
  }
};

// Turns the signed header sides into checked unsigned ones. The readers depend on the result
// having at least one row and one column.
Layout layoutOf(const BmpInfoHeader& info) {
  if (info.width <= 0) throw badBmp("has a width of " + std::to_string(info.width));
  if (info.height == 0) throw badBmp("has a height of 0");
  // Widened before the negation, because -2147483648 has no positive counterpart in 32 bits.
  const std::int64_t height = info.height;
  const std::uint64_t rows = height < 0 ? static_cast<std::uint64_t>(-height) : height;
  checkPictureSize(static_cast<std::uint64_t>(info.width), rows);
  return {static_cast<std::uint32_t>(info.width), static_cast<std::uint32_t>(rows), height < 0};
}

// The masks that tell where each colour sits in a 16-bit or 32-bit pixel. A fourth mask for alpha
// is not read, as alpha is dropped.
Masks masksOf(std::span<const std::uint8_t> file, const BmpInfoHeader& info) {
  if (info.compression == kBiBitfields || info.compression == kBiAlphaBitfields) {
    // After a 40-byte header the masks follow it; the longer headers hold them at the same place.
    constexpr std::size_t at = BmpFileHeader::kSize + BmpInfoHeader::kInfoSize;
    return {readU32le(file, at), readU32le(file, at + 4), readU32le(file, at + 8)};
  }
  // Without stored masks, 16-bit pixels are 5-5-5 with the top bit ignored, and 32-bit pixels
  // ignore their top byte.
  if (info.bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0xFF0000, 0x00FF00, 0x0000FF};
}

// The colour table, 3-byte entries after the core header and 4-byte ones otherwise. It ends
// at the pixel data or the end of the file, whichever comes first; missing entries are black.
std::vector<std::uint32_t> paletteOf(std::span<const std::uint8_t> file, const BmpInfoHeader& info,
                                     std::size_t pixelOffset) {
  const std::size_t start = BmpFileHeader::kSize + info.headerSize;
  const std::size_t entrySize = info.headerSize == BmpInfoHeader::kCoreSize ? 3 : 4;
  const std::size_t end = std::min(pixelOffset, file.size());
  // Guards the unsigned subtraction when the pixel offset lies inside the headers. With a 40-byte
  // header the table starts at 54, so a pixel offset of 118 leaves room for 64 / 4 = 16 entries.
  const std::size_t room = end > start ? (end - start) / entrySize : 0;
  const std::size_t full = std::size_t{1} << info.bitCount;
  // A count of 0 stands for the full table, and a count above it is cut down so that the loop
  // stays inside the palette.
  const std::size_t wanted = info.colorsUsed ? std::min<std::size_t>(info.colorsUsed, full) : full;
  // Sized by the bit count and not by the entries present, so that each index a pixel can hold is
  // in range: 16 entries for 4 bits, even if the file brings only 3.
  std::vector<std::uint32_t> palette(full, 0);
  for (std::size_t i = 0; i < std::min(wanted, room); ++i) {
    const auto* entry = file.data() + start + i * entrySize;
    // Entries are stored blue, green, red.
    palette[i] = packBgr0(entry[2], entry[1], entry[0]);
  }
  return palette;
}

// The leftmost pixel sits in the highest bits of its byte. At 1 bit, pixel 10 is in byte 1 and is
// shifted down by 5; at 4 bits, pixel 3 is the low half of byte 1.
std::uint8_t indexAt(const std::uint8_t* row, std::uint32_t x, std::uint16_t bitCount) noexcept {
  switch (bitCount) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    default: return row[x];
  }
}

// Uncompressed rows: every stored row is padded to a multiple of 4 bytes, except that the
// last one may end at its last pixel.
std::size_t requireRows(std::span<const std::uint8_t> file, std::size_t pixelOffset,
                        const Layout& layout, std::uint16_t bitCount) {
  // Computed in 64 bits, as width times bit count can exceed 32.
  const std::uint64_t rowBits = std::uint64_t{layout.width} * bitCount;
  // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
  // bytes. Two such rows need 16 + 15 = 31 bytes, as the last one may lack its padding. The height
  // is at least 1 after layoutOf, so height - 1 cannot wrap.
  const std::uint64_t stride = (rowBits + 31) / 32 * 4;
  const std::uint64_t needed = stride * (layout.height - 1) + (rowBits + 7) / 8;
  // The offset is tested first because the subtraction after it would wrap for an offset beyond
  // the end.
  if (pixelOffset > file.size() || file.size() - pixelOffset < needed)
    throw badBmp("is cut short: its pixel rows need " + std::to_string(needed) +
                 " bytes from offset " + std::to_string(pixelOffset) + ", the file has " +
                 std::to_string(file.size()) + " bytes");
  return static_cast<std::size_t>(stride);
}

Picture readIndexed(std::span<const std::uint8_t> file, std::size_t pixelOffset,
                    const BmpInfoHeader& info, const Layout& layout) {
  // Runs before the picture is created, so a file that is cut short fails without that allocation.
  const auto stride = requireRows(file, pixelOffset, layout, info.bitCount);
  const auto palette = paletteOf(file, info, pixelOffset);
  // The pixels start out unset. That is fine only because the loops visit each stored row once and
  // pictureRow maps each to a different picture row.
  auto picture = Picture::unfilled(layout.width, layout.height, PixelFormat::Bgr0);
  for (std::uint32_t s = 0; s < layout.height; ++s) {
    const std::uint8_t* row = file.data() + pixelOffset + s * stride;
    const std::uint32_t y = layout.pictureRow(s);
    for (std::uint32_t x = 0; x < layout.width; ++x)
      picture.setPixel(x, y, palette[indexAt(row, x, info.bitCount)]);
  }
  return picture;
}

Picture read24(std::span<const std::uint8_t> file, std::size_t pixelOffset, const Layout& layout) {
  const auto stride = requireRows(file, pixelOffset, layout, 24);
  auto picture = Picture::unfilled(layout.width, layout.height, PixelFormat::Bgr0);
  for (std::uint32_t s = 0; s < layout.height; ++s) {
    const std::uint8_t* row = file.data() + pixelOffset + s * stride;
    const std::uint32_t y = layout.pictureRow(s);
    // The bytes of a pixel are stored blue, green, red, so the offsets run backwards here.
    for (std::uint32_t x = 0; x < layout.width; ++x)
      picture.setPixel(x, y, packBgr0(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return picture;
}

Picture readMasked(std::span<const std::uint8_t> file, std::size_t pixelOffset,
                   const BmpInfoHeader& info, const Layout& layout) {
  const auto stride = requireRows(file, pixelOffset, layout, info.bitCount);
  const Masks masks = masksOf(file, info);
  const std::size_t bytes = info.bitCount / 8;
  // Pixels already in 5-6-5 are copied unchanged, so a 16-bit picture from writeBmp comes back in
  // the same format with the same values.
  const bool keep565 = bytes == 2 && masks.red == kRgb565Masks[0] &&
                       masks.green == kRgb565Masks[1] && masks.blue == kRgb565Masks[2];
  auto picture = Picture::unfilled(layout.width, layout.height, keep565 ? PixelFormat::Rgb565 : PixelFormat::Bgr0);
  const Channel red(masks.red), green(masks.green), blue(masks.blue);
  for (std::uint32_t s = 0; s < layout.height; ++s) {
    const std::span<const std::uint8_t> row = file.subspan(pixelOffset + s * stride);
    const std::uint32_t y = layout.pictureRow(s);
    if (keep565) {
      // Copies the picture's line length and not the stride, since the last stored row may end
      // without padding.
      std::memcpy(picture.row(y).data(), row.data(), picture.bytesPerLine());
      continue;
    }
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      const std::uint32_t v = bytes == 2 ? readU16le(row, 2 * x) : readU32le(row, 4 * x);
      picture.setPixel(x, y, packBgr0(red.extract(v), green.extract(v), blue.extract(v)));
    }
  }
  return picture;
}

// RLE8 and RLE4: pairs (count, value) give runs; (0, 0) ends a row, (0, 1) the bitmap,
// (0, 2, dx, dy) moves the pen, (0, n) starts n literal indices padded to a whole word.
// Pixels the data never reaches keep palette colour 0; pixels past a row's end are dropped.
Picture readRle(std::span<const std::uint8_t> file, std::size_t pixelOffset,
                const BmpInfoHeader& info, const Layout& layout) {
  const bool rle4 = info.compression == kBiRle4;
  // Must precede paletteOf, which sizes its table by shifting with the bit count.
  if (info.bitCount != (rle4 ? 4 : 8))
    throw badBmp("has RLE compression at " + std::to_string(info.bitCount) + " bits per pixel");
  const auto palette = paletteOf(file, info, pixelOffset);
  auto picture = Picture::unfilled(layout.width, layout.height, PixelFormat::Bgr0);
  // Filled before decoding, because pen moves, short rows and an early end mark all leave pixels
  // that the data never sets.
  for (std::uint32_t y = 0; y < layout.height; ++y)
    for (std::uint32_t x = 0; x < layout.width; ++x) picture.setPixel(x, y, palette[0]);

  const auto cutShort = [] { return badBmp("is cut short: its RLE data has no end mark"); };
  // The pen is 64 bits wide, as runs and moves can carry x far past the width before a row ends.
  std::uint64_t x = 0;
  std::uint64_t s = 0;
  const auto put = [&](std::uint8_t index) {
    if (x < layout.width && s < layout.height)
      picture.setPixel(static_cast<std::uint32_t>(x), layout.pictureRow(static_cast<std::uint32_t>(s)),
                       palette[index]);
    // Advances even when the pixel was dropped, so the pen stays where the data says it is.
    ++x;
  };
  // Even positions take the high half of the byte: an RLE4 run of 5 with value 0x12 gives 1, 2, 1,
  // 2, 1.
  const auto nibble = [](std::uint8_t byte, std::size_t i) -> std::uint8_t {
    return i % 2 ? byte & 0xF : byte >> 4;
  };
  std::size_t pos = pixelOffset;
  // Data that has passed the last row needs no end mark.
  while (s < layout.height) {
    // The position can stand one byte past the end, when the padding of an odd literal block is
    // missing, so it is compared before the subtraction.
    if (pos > file.size() || file.size() - pos < 2) throw cutShort();
    const std::uint8_t count = file[pos];
    const std::uint8_t value = file[pos + 1];
    pos += 2;
    if (count > 0) {
      for (std::size_t i = 0; i < count; ++i) put(rle4 ? nibble(value, i) : value);
    } else if (value == 0) {
      x = 0;
      ++s;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // The two code bytes were just consumed inside the file, so this subtraction cannot wrap.
      if (file.size() - pos < 2) throw cutShort();
      // Both distances are unsigned: the pen moves only right and on to later stored rows.
      x += file[pos];
      s += file[pos + 1];
      pos += 2;
    } else {
      // RLE4 packs two indices into a byte, rounded up: 5 indices take 3 bytes, and the position
      // then advances by 4 to stay on a whole word.
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      if (file.size() - pos < bytes) throw cutShort();
      for (std::size_t i = 0; i < value; ++i) put(rle4 ? nibble(file[pos + i / 2], i) : file[pos + i]);
      pos += bytes + bytes % 2;
    }
  }
  return picture;
}

}  // namespace

// Decodes no pixels and does not judge the bit count or compression, so a header accepted here can
// still be refused by readBmp.
PictureHeader readBmpHeader(std::span<const std::uint8_t> file) {
  const auto fileHeader = BmpFileHeader::read(file);
  const auto info = BmpInfoHeader::read(file);
  const Layout layout = layoutOf(info);
  PictureHeader header{{layout.width, layout.height}, std::nullopt};
  if (info.compression == kBiRle8 || info.compression == kBiRle4) {
    // An offset beyond the file counts as no data. Ten bytes of data allow 10 / 2 * 255 = 1275
    // pixels; for uncompressed files the field stays empty.
    const std::uint64_t data = fileHeader.pixelOffset < file.size() ? file.size() - fileHeader.pixelOffset : 0;
    // A run code of two bytes gives at most 255 pixels.
    header.pixelsTheDataCanHold = data / 2 * 255;
  }
  return header;
}

Picture readBmp(std::span<const std::uint8_t> file) {
  const auto fileHeader = BmpFileHeader::read(file);
  const auto info = BmpInfoHeader::read(file);
  const Layout layout = layoutOf(info);
  const std::size_t pixelOffset = fileHeader.pixelOffset;
  // RLE branches off first, as its rows have no fixed stride and the checks below do not fit it.
  switch (info.compression) {
    case kBiRgb:
    case kBiBitfields:
    case kBiAlphaBitfields:
      break;
    case kBiRle8:
    case kBiRle4:
      return readRle(file, pixelOffset, info, layout);
    default:
      throw badBmp("uses compression " + std::to_string(info.compression) +
                   ", which is not supported");
  }
  // Whatever is not kBiRgb at this point carries masks, which readMasked can apply only to 2-byte
  // and 4-byte pixels.
  if (info.compression != kBiRgb && info.bitCount != 16 && info.bitCount != 32)
    throw badBmp("has bit-field masks at " + std::to_string(info.bitCount) + " bits per pixel");
  switch (info.bitCount) {
    case 1:
    case 4:
    case 8:
      return readIndexed(file, pixelOffset, info, layout);
    case 24:
      return read24(file, pixelOffset, layout);
    case 16:
    case 32:
      return readMasked(file, pixelOffset, info, layout);
    default:
      throw badBmp("has " + std::to_string(info.bitCount) + " bits per pixel, which is not supported");
  }
}

}  // namespace tolvane
