#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The records of an RBM image archive (.rbm). Every number is an unsigned 32-bit
// little-endian integer and every offset is absolute from the start of the file:
//   header (12 bytes) | index (16 x ImageCount) | image records anywhere after,
// each record a 40-byte image header followed by ImageDataSize bytes of device pixels.
namespace tolvane {

inline constexpr std::uint32_t kRbmMarker = 256;    // HeaderMarker and EntryMarker
inline constexpr std::uint32_t kRbmUnknown3 = 28;   // Unknown3 of every image header

// At offset 0.
struct TRBMHeader {
  static constexpr std::size_t kSize = 12;
  std::uint32_t HeaderZero = 0;
  std::uint32_t HeaderMarker = 0;
  std::uint32_t ImageCount = 0;

  // The open check: HeaderZero 0 and HeaderMarker 256.
  bool passesCheck() const { return HeaderZero == 0 && HeaderMarker == kRbmMarker; }
  // Where the image records may start: behind the index.
  std::uint64_t indexEnd() const;

  static TRBMHeader read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRBMHeader&, const TRBMHeader&) = default;
};

// Entry i of the index, at 12 + 16 x i. RecordSize (40 + ImageDataSize) is not read; it
// is set anew when a replacement changes the image's data size.
struct TRBMIndexEntry {
  static constexpr std::size_t kSize = 16;
  std::uint32_t EntryMarker = 0;
  std::uint32_t EntrySpare = 0;  // not interpreted; kept unchanged
  std::uint32_t ImageOffset = 0;
  std::uint32_t RecordSize = 0;

  // The first check before an image is shown: EntryMarker 256.
  bool passesCheck() const { return EntryMarker == kRbmMarker; }

  static TRBMIndexEntry read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRBMIndexEntry&, const TRBMIndexEntry&) = default;
};

// At an entry's ImageOffset; the image's device pixel stream follows at ImageOffset + 40.
struct TRBMImageHeader {
  static constexpr std::size_t kSize = 40;
  std::uint32_t ID = 0;
  std::uint32_t Num = 0;
  std::uint32_t ImageDataSize = 0;
  std::uint32_t Compressed = 0;   // shown only: the decoder reads packed and unpacked alike
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t BitFormat = 0;    // the codecs are given its low 8 bits
  std::uint32_t Transparent = 0;  // shown only
  std::uint32_t HeaderSpare = 0;  // not interpreted; kept unchanged
  std::uint32_t Unknown3 = 0;

  // The second check before an image is shown: Unknown3 28.
  bool passesCheck() const { return Unknown3 == kRbmUnknown3; }
  std::uint8_t codecBitFormat() const { return static_cast<std::uint8_t>(BitFormat); }
  // Whether the codecs take the BitFormat: 16 or 18 in its low 8 bits.
  bool hasCodecBitFormat() const;

  static TRBMImageHeader read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRBMImageHeader&, const TRBMImageHeader&) = default;
};

// "RBM image 3" for the image at index position 2: images are numbered from 1.
std::string rbmImageLabel(std::size_t index);

// The end of the name an image is exported under, after the archive's name without its
// extension: "3.BMP" for the image at index position 2 (icons.rbm gives icons3.BMP).
std::string rbmExportSuffix(std::size_t index);
// The image number N (from 1) that such an end stands for, taking any picture the loader
// reads: N in decimal without leading zeros and .bmp, .png, .jpg or .jpeg in any case
// ("12.BMP", "12.png"). nullopt for an end of any other form. "0.BMP" gives 0, which names
// no image; a number beyond 64 bits gives the largest 64-bit number.
std::optional<std::uint64_t> rbmExportNumber(std::string_view suffix);

}  // namespace tolvane
