#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/ByteStream.h"

// The records of a resource container. Every number is an unsigned 32-bit little-endian
// integer and every offset is absolute from the start of the container. Names are
// Windows-1252 bytes in a 44-byte field padded with NULs (a 44-byte name has no NUL).
namespace tolvane {

inline constexpr std::size_t kContainerNameSize = 44;

// Deepest nesting of directories, a root's directory being level 1: readers refuse what is
// deeper and the builder packs nothing deeper. Every level costs a record and an entry, so
// a crafted container could otherwise nest deep enough to exhaust the stack of any
// recursive walk over the tree.
inline constexpr unsigned kMaxContainerDepth = 1024;
using ContainerName = std::array<std::uint8_t, kContainerNameSize>;

// A name field read as its bytes up to the first NUL, without leading and trailing
// blanks and control characters (0x00 to 0x20): the form in which names are shown,
// joined and compared.
std::string trimmedName(const ContainerName& field);
// The field for `name` (Windows-1252 bytes), NUL-padded. Throws Error naming the limit
// when the name has more than 44 bytes.
ContainerName nameField(std::string_view name);

// At offset 0. ContainerKind is 1 for a container packed from a folder named "System",
// 377 otherwise; readers make no use of it.
struct TContainerHeader {
  static constexpr std::size_t kSize = 8;
  static constexpr std::uint32_t kSystemKind = 1;
  static constexpr std::uint32_t kOtherKind = 377;
  std::uint32_t RootCount = 0;
  std::uint32_t ContainerKind = 0;

  static TContainerHeader read(std::span<const std::uint8_t> bytes);
  void write(ByteStream& out) const;
};

// Names one directory: the root entries from offset 8 on, and the subdirectory entries
// of a directory record.
struct TDirEntry {
  static constexpr std::size_t kSize = 48;
  ContainerName Name{};
  std::uint32_t RecordOffset = 0;

  std::string name() const { return trimmedName(Name); }
  static TDirEntry read(std::span<const std::uint8_t> bytes);
  void write(ByteStream& out) const;
};

// Heads a directory's entries: DirCount TDirEntry records, then FileCount TFileEntry
// records, directly behind it. ParentOffset is 0 for a root's directory; readers make no
// use of it.
struct TDirRecord {
  static constexpr std::size_t kSize = 12;
  std::uint32_t ParentOffset = 0;
  std::uint32_t DirCount = 0;
  std::uint32_t FileCount = 0;

  // Bytes of the entries that follow the record, in 64 bits: the counts are taken whole.
  std::uint64_t entriesSize() const;
  static TDirRecord read(std::span<const std::uint8_t> bytes);
  static TDirRecord read(ByteStream& in);
  void write(ByteStream& out) const;
};

// Names one file: its bytes are the Size bytes at DataOffset.
struct TFileEntry {
  static constexpr std::size_t kSize = 52;
  ContainerName Name{};
  std::uint32_t DataOffset = 0;
  std::uint32_t Size = 0;

  std::string name() const { return trimmedName(Name); }
  // True when the file's bytes lie inside a container of `containerSize` bytes.
  bool fitsIn(std::uint64_t containerSize) const;
  // Why it does not: "its bytes run past the end of the container (offset 172, 10 bytes,
  // container 176 bytes)".
  std::string pastEndText(std::uint64_t containerSize) const;
  static TFileEntry read(std::span<const std::uint8_t> bytes);
  static TFileEntry read(ByteStream& in);
  void write(ByteStream& out) const;
};

}  // namespace tolvane
