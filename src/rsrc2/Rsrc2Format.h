#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

// RSRC2 startup resources (.cnt). All integers are 32-bit little-endian; every offset is
// absolute from the start of the file. Layout:
//   prefix (32768 bytes, never interpreted) | header (72) | table (1568) | data area
// The data area holds the pixel data of the two still pictures and of the frames of four
// animations (BitFormat 16 device pixel streams), and two MMF sounds, each where its record
// says. The rewrite rules rely on this order of the picture data: internal picture,
// external picture, then the frames of animations 0 to 3 in playing order.
namespace tolvane {

inline constexpr std::size_t kRSRC2HeaderOffset = 0x8000;
inline constexpr std::size_t kRSRC2TableOffset = 0x8048;
inline constexpr std::size_t kRSRC2DataOffset = 0x8668;  // also the smallest file
inline constexpr std::uint32_t kRSRC2Magic = 0x5A5B5C5D;
inline constexpr std::size_t kRSRC2FrameSlots = 32;

struct TRSRC2Header {
  static constexpr std::size_t kSize = 72;
  std::uint32_t Magic = kRSRC2Magic;
  std::uint32_t Opaque4 = 0;  // not interpreted; written back unchanged
  std::uint32_t InternalOffset = 0;
  std::uint32_t InternalSize = 0;
  std::uint32_t ExternalOffset = 0;
  std::uint32_t ExternalSize = 0;
  std::uint32_t FollowsInternal = 0;  // moves with every length change of the internal picture
  std::uint32_t FollowsAll = 0;       // moves with every length change of any picture or frame
  std::uint32_t Opaque32 = 0;  // not interpreted
  std::uint32_t Opaque36 = 0;
  std::uint32_t InternalWidth = 0;   // of the internal picture and animations 0 and 2
  std::uint32_t InternalHeight = 0;
  std::uint32_t ExternalWidth = 0;   // of the external picture and animations 1 and 3
  std::uint32_t ExternalHeight = 0;
  std::uint32_t Opaque56 = 0;  // not interpreted
  std::uint32_t Opaque60 = 0;
  std::uint32_t HasInternal = 0;  // 1: the file has an internal picture
  std::uint32_t HasExternal = 0;  // 1: the file has an external picture

  static TRSRC2Header read(std::span<const std::uint8_t> bytes);  // kSize bytes
  void write(std::span<std::uint8_t> out) const;                 // kSize bytes
  friend bool operator==(const TRSRC2Header&, const TRSRC2Header&) = default;
};

struct TRSRC2Frame {
  static constexpr std::size_t kSize = 12;
  std::uint32_t Offset = 0;
  std::uint32_t Size = 0;
  std::uint32_t Duration = 0;  // milliseconds on the display

  static TRSRC2Frame read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRSRC2Frame&, const TRSRC2Frame&) = default;
};

using TRSRC2Frames = std::array<TRSRC2Frame, kRSRC2FrameSlots>;

// One half of the table: the startup or the shutdown sound and animations. Slots at and
// beyond a count are not part of the animation but are kept as read.
struct TRSRC2Section {
  static constexpr std::size_t kSize = 784;
  std::uint32_t SoundSize = 0;  // size before offset, the reverse of a frame record
  std::uint32_t SoundOffset = 0;
  std::uint32_t InternalCount = 0;
  TRSRC2Frames InternalFrames{};
  std::uint32_t ExternalCount = 0;
  TRSRC2Frames ExternalFrames{};

  static TRSRC2Section read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRSRC2Section&, const TRSRC2Section&) = default;
};

inline constexpr int kRSRC2Startup = 0;
inline constexpr int kRSRC2Shutdown = 1;

struct TRSRC2Table {
  static constexpr std::size_t kSize = 2 * TRSRC2Section::kSize;
  std::array<TRSRC2Section, 2> Sections{};  // kRSRC2Startup, kRSRC2Shutdown

  static TRSRC2Table read(std::span<const std::uint8_t> bytes);
  void write(std::span<std::uint8_t> out) const;
  friend bool operator==(const TRSRC2Table&, const TRSRC2Table&) = default;
};

// An open RSRC2 file: the whole file, and the copies of its header and table that the
// program reads and changes until StoreRSRC2Tables puts them back into the image.
struct RSRC2File {
  std::vector<std::uint8_t> image;
  TRSRC2Header header;
  TRSRC2Table table;
};

// The first bytes of a file that decide whether it is an RSRC2 file: up to its magic word.
inline constexpr std::size_t kRSRC2MagicEnd = kRSRC2HeaderOffset + 4;

// Why a file of `fileSize` bytes that starts with `head` is not an RSRC2 file ("it has 12
// bytes, fewer than ..."), or nothing when it is one: it reaches the end of its header and
// table and holds the magic word at 0x8000. `head` holds at least the first kRSRC2MagicEnd
// bytes of the file, or all of a shorter one. The window's placement of a file and every
// reader go by it.
std::optional<std::string> RSRC2Mismatch(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// Takes the header and table copies from an image; nothing but length and magic is checked.
// Throws FormatError with RSRC2Mismatch's reason.
RSRC2File ParseRSRC2(std::vector<std::uint8_t> image);

// Reads the file whole and parses it. Throws FormatError "<path>: not an RSRC2 file: ..."
// or the file layer's error when the file cannot be read.
RSRC2File LoadRSRC2(const std::filesystem::path& path);

// Throws ReadError naming `what` when `size` bytes from `offset` on reach beyond the end of an
// image of `imageSize` bytes.
void CheckRSRC2ItemBounds(std::uint64_t imageSize, std::uint32_t offset, std::uint32_t size, std::string_view what);

// The `size` bytes of the image from `offset` on (none for size 0). Throws ReadError
// naming `what` when they reach beyond the end of the image.
std::span<const std::uint8_t> ReadRSRC2Item(std::span<const std::uint8_t> image, std::uint32_t offset,
                                            std::uint32_t size, std::string_view what);

// Writes the header copy at 0x8000 and the table copy at 0x8048, in place.
void StoreRSRC2Tables(std::span<std::uint8_t> image, const TRSRC2Header& header, const TRSRC2Table& table);

// The image with the `oldSize` bytes at `offset` replaced by `newBytes`: what lies before
// the offset, the new bytes, then what lay from the old end to the end of the image
// (nothing when the old end is at or beyond it). Throws ReadError when the offset lies
// beyond the end of the image.
std::vector<std::uint8_t> SpliceRSRC2(std::span<const std::uint8_t> image, std::uint32_t offset,
                                      std::uint32_t oldSize, std::span<const std::uint8_t> newBytes);

}  // namespace tolvane
