/*
 * Walks a container's directory tree depth first and reports it to a visitor, refusing malformed
 * trees with an exception on the way. The visitor may therefore have received part of the tree
 * before a refusal. A reader keeps the areas of the records it has met and a running count of
 * listed entries; these catch cycles, overlaps and trees that grow too large through shared
 * records, while a depth limit bounds the recursion.
 */
#include "container/ContainerReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/Errors.h"

namespace tolvane {
namespace {

std::string offsetText(std::uint64_t offset) { return std::to_string(offset); }

ReadError cutShort(const std::string& what, std::uint64_t count, std::uint64_t offset,
                   std::uint64_t fileSize) {
  return ReadError(what + " needs " + std::to_string(count) + " bytes at offset " +
                   offsetText(offset) + ", the file has " + std::to_string(fileSize) + " bytes");
}

// Reads `out` at `offset`; when the file ends first, the ReadError says what was read
// (`describe()`, called only then), how much and where.
template <class Describe>
void readPart(const ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out,
              Describe describe) {
  // The offset is checked first so that the subtraction cannot wrap; adding offset and length
  // instead could overflow.
  if (offset > source.size() || source.size() - offset < out.size())
    throw cutShort(describe(), out.size(), offset, source.size());
  source.readAt(offset, out);
}

// Marks a record as on the path being read for as long as its subtree is read.
class OnPath {
public:
  explicit OnPath(bool& flag) : flag_(flag) { flag_ = true; }
  // Runs on exceptions too, so the mark is cleared however the subtree's reading ends. A later
  // entry may then name the same record without being taken for a cycle.
  ~OnPath() { flag_ = false; }
  OnPath(const OnPath&) = delete;
  OnPath& operator=(const OnPath&) = delete;

private:
  bool& flag_;
};

}  // namespace

std::uint64_t listedEntryLimit(std::uint64_t containerSize) {
  return std::min(kMaxListedEntries, containerSize / kBytesPerListedEntry);
}

TContainerHeader ContainerReader::header() const {
  std::array<std::uint8_t, TContainerHeader::kSize> bytes;
  readPart(source_, 0, bytes, [] { return std::string("the header"); });
  return TContainerHeader::read(bytes);
}

TDirEntry ContainerReader::rootEntry(std::uint32_t index) const {
  std::array<std::uint8_t, TDirEntry::kSize> bytes;
  // The index is widened first, since a root count from the file can push the product past 32
  // bits.
  readPart(source_, TContainerHeader::kSize + std::uint64_t{index} * TDirEntry::kSize, bytes,
           [index] { return "root entry " + std::to_string(index); });
  return TDirEntry::read(bytes);
}

void ContainerReader::readDirectory(std::uint32_t recordOffset, ContainerVisitor& visitor) {
  readDirectoryAt(recordOffset, visitor, 1);
}

// Registers the bytes from `start` up to but not including `end` as one directory record, or
// returns the area already registered at that start.
ContainerReader::Area& ContainerReader::claimArea(std::uint64_t start, std::uint64_t end) {
  auto next = areas_.lower_bound(start);
  if (next != areas_.end() && next->first == start) {
    // The same record again: shared by several entries, unless it is its own ancestor.
    if (next->second.onPath)
      throw FormatError("Directory record at offset " + offsetText(start) +
                        " is reached again below itself (a cycle)");
    return next->second;
  }
  // Registered areas never overlap, so checking the two neighbours is enough. A record without
  // entries at 200 covers 200 to 212: another may start at 212, but one at 208 is refused.
  const bool overlapsNext = next != areas_.end() && next->first < end;
  const bool overlapsPrevious = next != areas_.begin() && std::prev(next)->second.end > start;
  if (overlapsNext || overlapsPrevious)
    throw FormatError("Directory record at offset " + offsetText(start) +
                      " overlaps another directory record");
  return areas_.emplace_hint(next, start, Area{end, false})->second;
}

void ContainerReader::countListed() {
  // Reaching the limit exactly is allowed; the next entry throws before the visitor sees it.
  if (++listed_ > limit_)
    throw FormatError("The tree lists more than " + std::to_string(limit_) +
                      " entries, the most a container of " + std::to_string(source_.size()) +
                      " bytes may list (one for every " + std::to_string(kBytesPerListedEntry) +
                      " bytes, " + std::to_string(kMaxListedEntries) +
                      " at most; the entries of a directory record reached by several entries "
                      "count under each)");
}

void ContainerReader::readDirectoryAt(std::uint32_t recordOffset, ContainerVisitor& visitor,
                                      unsigned depth) {
  // Checked before anything is read, so the recursion stops here even when the records themselves
  // are well formed.
  if (depth > kMaxContainerDepth)
    throw FormatError("Directories nested deeper than " + std::to_string(kMaxContainerDepth) +
                      " levels (record at offset " + offsetText(recordOffset) + ")");
  std::array<std::uint8_t, TDirRecord::kSize> head;
  readPart(source_, recordOffset, head, [] { return std::string("the directory record"); });
  const auto record = TDirRecord::read(head);

  // The entries are read in one piece, cut to what the file holds: a count larger than
  // the file allows fails at the first entry that is missing, after the ones before it.
  const std::uint64_t entriesStart = std::uint64_t{recordOffset} + TDirRecord::kSize;
  // The subtraction cannot wrap, because reading the head has shown that the file reaches at least
  // to `entriesStart`.
  const std::uint64_t present = std::min(record.entriesSize(), source_.size() - entriesStart);
  // The mark is set only after the claim, which would otherwise report the record as its own
  // ancestor. The reference is held while the subtree claims more areas, so `areas_` must keep
  // references valid on insertion.
  Area& area = claimArea(recordOffset, entriesStart + present);
  const OnPath onPath(area.onPath);
  const auto entries = source_.bytesAt(entriesStart, present);
  const std::span<const std::uint8_t> all(entries);

  std::uint64_t position = 0;
  auto take = [&](std::size_t size, const char* kind, std::uint32_t index) {
    // With two subdirectory entries declared (96 bytes) but 60 present, the first is delivered
    // with its subtree; the second finds 12 bytes left and throws.
    if (all.size() - position < size)
      throw cutShort(kind + std::to_string(index) + " of the directory record at offset " +
                         offsetText(recordOffset),
                     size, entriesStart + position, source_.size());
    const auto bytes = all.subspan(static_cast<std::size_t>(position), size);
    position += size;
    return bytes;
  };
  for (std::uint32_t i = 0; i < record.DirCount; ++i) {
    const auto entry = TDirEntry::read(take(TDirEntry::kSize, "subdirectory entry ", i));
    countListed();
    visitor.enterDirectory(entry);
    // The subtree is read between enter and leave, so visitor calls nest properly. A directory's
    // own files follow after its subdirectories have been left.
    readDirectoryAt(entry.RecordOffset, visitor, depth + 1);
    visitor.leaveDirectory();
  }
  for (std::uint32_t i = 0; i < record.FileCount; ++i) {
    const auto entry = TFileEntry::read(take(TFileEntry::kSize, "file entry ", i));
    countListed();
    visitor.file(entry);
  }
}

void readContainer(const ByteSource& source, ContainerVisitor& visitor) {
  // One reader serves all roots, so overlaps between their trees are found and the entry limit
  // applies to the container as a whole. The root entries themselves are not counted.
  ContainerReader reader(source);
  const auto header = reader.header();
  for (std::uint32_t i = 0; i < header.RootCount; ++i) {
    const auto root = reader.rootEntry(i);
    visitor.enterDirectory(root);
    reader.readDirectory(root.RecordOffset, visitor);
    visitor.leaveDirectory();
  }
}

}  // namespace tolvane
