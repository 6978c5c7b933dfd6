/*
 * Turns an RSR file image into a table of strings and back. Reading runs one Cursor through the
 * header, the language table and the blocks in order; a block is read where the previous one
 * ended, and DataOffset serves only as the end mark of the preceding language's last string.
 * Writing first checks the whole table, then builds the front part and the blocks in two buffers,
 * computing every offset anew, and joins them. Both directions check the 32-bit size limit before
 * they narrow a position or size.
 */
#include "rsr/RsrFormat.h"

#include <algorithm>
#include <limits>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/LittleEndian.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxImageSize = std::numeric_limits<std::uint32_t>::max();

std::string languageLabel(std::size_t language) {
  return "RSR language " + std::to_string(language);
}

// Reads forward through a file image; a read past its end throws a ReadError that names
// what was cut. `describe` gives that name, built only when it is needed.
class Cursor {
public:
  explicit Cursor(std::span<const std::uint8_t> image) : image_(image) {}

  std::size_t position() const { return position_; }
  std::size_t size() const { return image_.size(); }

  template <typename Describe>
  std::span<const std::uint8_t> take(std::uint64_t count, Describe describe) {
    // position_ never passes the end of the image, so the subtraction cannot wrap. On a throw the
    // position stays where it was.
    if (count > image_.size() - position_)
      throw ReadError("Read beyond end of file: " + describe() + " needs " + std::to_string(count) +
                      " bytes at offset " + std::to_string(position_) + ", the file has " +
                      std::to_string(image_.size()) + " bytes");
    const auto bytes = image_.subspan(position_, static_cast<std::size_t>(count));
    position_ += bytes.size();
    return bytes;
  }

private:
  std::span<const std::uint8_t> image_;
  std::size_t position_ = 0;
};

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// --- header -------------------------------------------------------------------------

TRSRHeader readHeader(Cursor& in) {
  const auto bytes = in.take(TRSRHeader::kSize, [] { return std::string("the RSR header"); });
  TRSRHeader header;
  header.Version = readU32le(bytes, 0);
  header.Opaque = readU32le(bytes, 4);
  header.LangCount = readU32le(bytes, 8);
  return header;
}

void writeHeader(std::span<std::uint8_t> front, const TRSRHeader& header) {
  writeU32le(front, 0, header.Version);
  writeU32le(front, 4, header.Opaque);
  writeU32le(front, 8, header.LangCount);
}

// --- language table entry -----------------------------------------------------------

TRSRLangEntry readLangEntry(std::span<const std::uint8_t> bytes) {
  return {readU32le(bytes, 0), readU32le(bytes, 4), readU32le(bytes, 8), readU32le(bytes, 12)};
}

void writeLangEntry(std::span<std::uint8_t> front, std::size_t language, const TRSRLangEntry& entry) {
  const std::size_t at = TRSRHeader::kSize + TRSRLangEntry::kSize * language;
  writeU32le(front, at, entry.Opaque1);
  writeU32le(front, at + 4, entry.Opaque2);
  writeU32le(front, at + 8, entry.DataOffset);
  writeU32le(front, at + 12, entry.LangId);
}

// The table is sized only once the bytes for it are known to be there.
std::vector<TRSRLangEntry> readLangTable(Cursor& in, std::uint32_t langCount) {
  // The product is taken in 64 bits: 0x10000000 languages need 2^32 bytes, which in 32 bits would
  // wrap to 0 and pass the check in take.
  const auto bytes = in.take(std::uint64_t{TRSRLangEntry::kSize} * langCount, [&] {
    return "the RSR language table (" + std::to_string(langCount) + " languages)";
  });
  std::vector<TRSRLangEntry> langs;
  langs.reserve(langCount);
  for (std::size_t at = 0; at < bytes.size(); at += TRSRLangEntry::kSize)
    langs.push_back(readLangEntry(bytes.subspan(at, TRSRLangEntry::kSize)));
  return langs;
}

// --- language block -----------------------------------------------------------------

// Block header and offset table; the end mark is left for the caller to set.
TRSROffsets readOffsets(Cursor& in, std::size_t language) {
  const auto head =
      in.take(TRSROffsets::kHeaderSize, [&] { return "the block header of " + languageLabel(language); });
  TRSROffsets block;
  block.Count = readU32le(head, 0);
  block.DataSize = readU32le(head, 4);
  block.LangId = readU32le(head, 8);
  // Taking the table before reserving bounds Count by the file's size, so a false count ends in a
  // ReadError and not in a huge allocation.
  const auto table = in.take(std::uint64_t{4} * block.Count, [&] {
    return "the offset table of " + languageLabel(language) + " (" + std::to_string(block.Count) +
           " strings)";
  });
  block.Offsets.reserve(std::size_t{block.Count} + 1);
  for (std::size_t at = 0; at < table.size(); at += 4) block.Offsets.push_back(readU32le(table, at));
  // Holds the place of the end mark at index Count, which lets readStrings use Offsets[j + 1] for
  // the last string too.
  block.Offsets.push_back(0);
  return block;
}

// The span's bytes up to its first zero byte, or the whole span.
std::string stringOfSpan(std::span<const std::uint8_t> span) {
  const auto end = std::find(span.begin(), span.end(), std::uint8_t{0});
  return std::string(span.begin(), end);
}

// Strings follow the offset table directly: string 0 starts where the reader stands, so
// Offsets[0] plays no part, and every later string starts where the previous one ended.
std::vector<std::string> readStrings(Cursor& in, const TRSROffsets& block, std::size_t language) {
  std::vector<std::string> strings;
  strings.reserve(block.Count);
  for (std::size_t j = 0; j < block.Count; ++j) {
    const std::uint64_t start = in.position();
    const std::uint64_t end = block.Offsets[j + 1];
    const auto what = [&] { return "string " + std::to_string(j) + " of " + languageLabel(language); };
    // Without this check end - start would wrap to a huge unsigned count. An end equal to the
    // start is allowed and gives an empty string; an end beyond the file is caught by take.
    if (end < start)
      throw ReadError("Offsets out of order: " + what() + " ends at offset " + std::to_string(end) +
                      ", before its start at offset " + std::to_string(start));
    // take moves the reader to end even when a zero byte comes earlier, so the bytes behind that
    // zero are skipped and the next string starts at its proper place.
    strings.push_back(stringOfSpan(in.take(end - start, what)));
  }
  return strings;
}

std::uint32_t blockEndMark(const TRSRHeader& header, std::size_t language, std::size_t imageSize) {
  if (language + 1 < header.Langs.size()) return header.Langs[language + 1].DataOffset;
  // The narrowing is exact because ReadRSR has already refused larger images.
  return static_cast<std::uint32_t>(imageSize);
}

// --- writer checks ------------------------------------------------------------------

std::uint64_t stringAreaSize(const std::vector<std::string>& strings) {
  std::uint64_t size = 0;
  for (const auto& s : strings) size += s.size() + 1;
  return size;
}

// Every field is checked before the first byte is built; gives the image's size.
std::uint64_t checkWritable(const RSRTable& table) {
  const auto& header = table.Header;
  // WriteRSR runs i up to LangCount and indexes both Langs and RSRStrings with it, so the three
  // counts must agree.
  if (header.Langs.size() != header.LangCount || table.RSRStrings.size() != header.LangCount)
    throw Error("The RSR table is inconsistent: LangCount " + std::to_string(header.LangCount) +
                ", " + std::to_string(header.Langs.size()) + " language entries, " +
                std::to_string(table.RSRStrings.size()) + " string lists");
  // One language with the strings "ab" and "c" takes 12 + 16 bytes here, then 12 + 8 + 5 for its
  // block, 53 in all.
  std::uint64_t size = TRSRHeader::kSize + std::uint64_t{TRSRLangEntry::kSize} * header.LangCount;
  for (std::size_t i = 0; i < table.RSRStrings.size(); ++i) {
    const auto& strings = table.RSRStrings[i];
    for (std::size_t j = 0; j < strings.size(); ++j)
      if (strings[j].find('\0') != std::string::npos)
        throw Error("String " + std::to_string(j) + " of " + languageLabel(i) +
                    " holds a zero byte, which would end it when the file is read");
    size += TRSROffsets::kHeaderSize + std::uint64_t{4} * strings.size() + stringAreaSize(strings);
    if (size > kMaxImageSize)
      throw Error("The RSR table is too large for 32-bit offsets (more than " +
                  std::to_string(kMaxImageSize) + " bytes)");
  }
  return size;
}

}  // namespace

std::optional<RSRTable> ReadRSR(std::span<const std::uint8_t> image) {
  if (image.size() > kMaxImageSize)
    throw ReadError("An RSR file cannot exceed " + std::to_string(kMaxImageSize) + " bytes");
  // Only the low byte of Version is tested, which little-endian order puts first. An empty image
  // goes on to readHeader, which throws, so nullopt means there was at least one byte.
  if (!image.empty() && image[0] != 1) return std::nullopt;

  Cursor in(image);
  RSRTable table;
  table.Header = readHeader(in);
  table.Header.Langs = readLangTable(in, table.Header.LangCount);
  table.RSRStrings.reserve(table.Header.LangCount);
  for (std::size_t i = 0; i < table.Header.LangCount; ++i) {
    auto block = readOffsets(in, i);
    // Must be set before readStrings runs: with the 0 left by readOffsets, the last string would
    // seem to end before its start and be refused.
    block.Offsets[block.Count] = blockEndMark(table.Header, i, image.size());
    table.RSRStrings.push_back(readStrings(in, block, i));
  }
  return table;
}

RSRStorableText RSRTextOf(std::string_view utf8) {
  auto bytes = utf8ToCp1252(utf8);
  if (!bytes) return {{}, RSRTextRefusal::NotWindows1252};
  // checkWritable would refuse the whole table over such a string, so it is turned down before it
  // gets in.
  if (bytes->find('\0') != std::string::npos) return {{}, RSRTextRefusal::ZeroByte};
  return {std::move(*bytes), RSRTextRefusal::None};
}

RSRTable LoadRSR(const std::filesystem::path& path) {
  const auto image = readWholeFile(path);
  return inFile(path, "an RSR string table", [&] {
    auto table = ReadRSR(image);
    // image[0] exists here, since ReadRSR returns nullopt only for an image that is not empty.
    if (!table) throw FormatError("its version byte is " + std::to_string(image[0]) + ", not 1");
    return std::move(*table);
  });
}

std::vector<std::uint8_t> WriteRSR(const RSRTable& table) {
  // The narrowing casts below lose nothing, as checkWritable has bounded the whole image.
  const auto imageSize = static_cast<std::size_t>(checkWritable(table));
  const auto& header = table.Header;
  const std::size_t frontSize = TRSRHeader::kSize + TRSRLangEntry::kSize * header.LangCount;
  std::vector<std::uint8_t> front(frontSize);
  // Leaves room for the blocks, so that joining them at the end needs no reallocation.
  front.reserve(imageSize);
  std::vector<std::uint8_t> blocks;
  blocks.reserve(imageSize - frontSize);
  std::vector<std::uint8_t> stringArea;
  writeHeader(front, header);

  for (std::size_t i = 0; i < header.LangCount; ++i) {
    const auto& strings = table.RSRStrings[i];
    auto entry = header.Langs[i];
    // The blocks follow the front part, so the position is frontSize plus what blocks holds so
    // far. The DataOffset found in the table is ignored, and since entry is a copy the caller's
    // table does not change.
    entry.DataOffset = static_cast<std::uint32_t>(frontSize + blocks.size());
    writeLangEntry(front, i, entry);

    putU32(blocks, static_cast<std::uint32_t>(strings.size()));
    putU32(blocks, static_cast<std::uint32_t>(stringAreaSize(strings)));
    putU32(blocks, entry.LangId);
    const std::size_t offsetTable = blocks.size();
    // The offset table gets its full size before the loop, so blocks.size() is the start of the
    // string area and stays fixed while the strings gather in stringArea.
    blocks.resize(offsetTable + 4 * strings.size());
    stringArea.clear();
    for (std::size_t j = 0; j < strings.size(); ++j) {
      // With frontSize 28 and the strings "ab" and "c", blocks holds 12 + 8 = 20 bytes, so the
      // offsets are 28 + 20 + 0 = 48 and 28 + 20 + 3 = 51.
      writeU32le(blocks, offsetTable + 4 * j,
                 static_cast<std::uint32_t>(frontSize + blocks.size() + stringArea.size()));
      stringArea.insert(stringArea.end(), strings[j].begin(), strings[j].end());
      stringArea.push_back(0);
    }
    blocks.insert(blocks.end(), stringArea.begin(), stringArea.end());
  }

  front.insert(front.end(), blocks.begin(), blocks.end());
  return front;
}

}  // namespace tolvane
