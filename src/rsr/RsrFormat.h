#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// RSR string tables (.rsr): one list of strings per language, every list in the same
// order. All integers are 32-bit little-endian; every offset is absolute from the start
// of the file. Layout, without gaps:
//   header (12 bytes) | language table (16 x LangCount) | one block per language
// and a block is: Count, DataSize, LangId | Offsets (4 x Count) | string area, each
// string as its bytes and one zero byte.
namespace tolvane {

// One entry of the language table.
struct TRSRLangEntry {
  static constexpr std::size_t kSize = 16;
  std::uint32_t Opaque1 = 0;     // not interpreted; written back unchanged
  std::uint32_t Opaque2 = 0;     // not interpreted; written back unchanged
  std::uint32_t DataOffset = 0;  // position of the language's block
  std::uint32_t LangId = 0;      // row of LanguageNames (1 = first row)

  friend bool operator==(const TRSRLangEntry&, const TRSRLangEntry&) = default;
};

// The file header and the language table. Version is accepted when its low byte is 1;
// its other bytes are kept as read.
struct TRSRHeader {
  static constexpr std::size_t kSize = 12;
  std::uint32_t Version = 0;
  std::uint32_t Opaque = 0;  // not interpreted; written back unchanged
  std::uint32_t LangCount = 0;
  std::vector<TRSRLangEntry> Langs;  // LangCount entries, in table order

  friend bool operator==(const TRSRHeader&, const TRSRHeader&) = default;
};

// The reader's working record for one language block. Offsets has Count + 1 elements:
// the last is the end mark of the last string, the next language's DataOffset or, for the
// last language, the file size.
struct TRSROffsets {
  static constexpr std::size_t kHeaderSize = 12;
  std::uint32_t Count = 0;
  std::uint32_t DataSize = 0;  // not used by the reader
  std::uint32_t LangId = 0;    // not used by the reader
  std::vector<std::uint32_t> Offsets;
};

// A whole table in memory. Strings are Windows-1252 bytes, without their zero byte.
struct RSRTable {
  TRSRHeader Header;
  std::vector<std::vector<std::string>> RSRStrings;  // list i belongs to Header.Langs[i]

  friend bool operator==(const RSRTable&, const RSRTable&) = default;
};

// Whether a string can be stored as the user typed it, and its bytes: a string is held as
// Windows-1252 bytes and ended by a zero byte when the file is read. The editor and the
// command line both go by it.
enum class RSRTextRefusal { None, NotWindows1252, ZeroByte };
struct RSRStorableText {
  std::string bytes;  // Windows-1252, when refusal is None
  RSRTextRefusal refusal = RSRTextRefusal::None;
};
RSRStorableText RSRTextOf(std::string_view utf8);

// Reads a whole file image strictly in sequence. nullopt: the version byte is not 1 and
// nothing was read. Throws ReadError when the image ends before what its tables announce
// or when a string would end before it starts. A string's span runs from where the
// previous one ended (for string 0: the end of the offset table) to the next offset; the
// last string of a language ends at the next language's DataOffset, the last language's
// at the end of the file. The string is the span up to its first zero byte.
std::optional<RSRTable> ReadRSR(std::span<const std::uint8_t> image);

// Reads the file whole and ReadRSR's it. A rejected file, or one that ends before what its
// tables announce, throws FormatError "<path>: not an RSR string table: its version byte is
// 0, not 1" (or what was cut); a file that cannot be read, the file layer's error.
RSRTable LoadRSR(const std::filesystem::path& path);

// The file image of a table: blocks in table order right after the language table, the
// strings of a block right after its offset table, each with exactly one zero byte. Every
// DataOffset and offset written is the true position. Throws Error, before anything is
// built, when the table's counts disagree, a string holds a zero byte or the image would
// not fit 32-bit offsets.
std::vector<std::uint8_t> WriteRSR(const RSRTable& table);

}  // namespace tolvane
