#include "container/ContainerReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/Errors.h"

namespace tolvane {
namespace {

std::string offsetText(std::uint64_t offset) { return std::to_string(offset); }

}  // namespace

TContainerHeader ContainerReader::header() const {
  std::array<std::uint8_t, TContainerHeader::kSize> bytes;
  source_.readAt(0, bytes);
  return TContainerHeader::read(bytes);
}

TDirEntry ContainerReader::rootEntry(std::uint32_t index) const {
  std::array<std::uint8_t, TDirEntry::kSize> bytes;
  source_.readAt(TContainerHeader::kSize + std::uint64_t{index} * TDirEntry::kSize, bytes);
  return TDirEntry::read(bytes);
}

void ContainerReader::readDirectory(std::uint32_t recordOffset, ContainerVisitor& visitor) {
  readDirectoryAt(recordOffset, visitor, 1);
}

void ContainerReader::claimArea(std::uint64_t start, std::uint64_t end) {
  auto next = areas_.lower_bound(start);
  const bool overlapsNext = next != areas_.end() && next->first < end;
  const bool overlapsPrevious = next != areas_.begin() && std::prev(next)->second > start;
  if (next != areas_.end() && next->first == start)
    throw Error("Directory record at offset " + offsetText(start) +
                " is reached a second time (a cycle or a shared directory)");
  if (overlapsNext || overlapsPrevious)
    throw Error("Directory record at offset " + offsetText(start) +
                " overlaps another directory record");
  areas_.emplace_hint(next, start, end);
}

void ContainerReader::readDirectoryAt(std::uint32_t recordOffset, ContainerVisitor& visitor,
                                      unsigned depth) {
  if (depth > kMaxContainerDepth)
    throw Error("Directories nested deeper than " + std::to_string(kMaxContainerDepth) +
                " levels (record at offset " + offsetText(recordOffset) + ")");
  std::array<std::uint8_t, TDirRecord::kSize> head;
  source_.readAt(recordOffset, head);
  const auto record = TDirRecord::read(head);

  // The entries are read in one piece, cut to what the file holds: a count larger than
  // the file allows fails at the first entry that is missing, after the ones before it.
  const std::uint64_t entriesStart = std::uint64_t{recordOffset} + TDirRecord::kSize;
  const std::uint64_t present = std::min(record.entriesSize(), source_.size() - entriesStart);
  claimArea(recordOffset, entriesStart + present);
  const auto entries = source_.bytesAt(entriesStart, present);
  const std::span<const std::uint8_t> all(entries);

  std::uint64_t position = 0;
  auto take = [&](std::size_t size) {
    if (all.size() - position < size) throw ReadError();
    const auto bytes = all.subspan(static_cast<std::size_t>(position), size);
    position += size;
    return bytes;
  };
  for (std::uint32_t i = 0; i < record.DirCount; ++i) {
    const auto entry = TDirEntry::read(take(TDirEntry::kSize));
    visitor.enterDirectory(entry);
    readDirectoryAt(entry.RecordOffset, visitor, depth + 1);
    visitor.leaveDirectory();
  }
  for (std::uint32_t i = 0; i < record.FileCount; ++i)
    visitor.file(TFileEntry::read(take(TFileEntry::kSize)));
}

void readContainer(const ByteSource& source, ContainerVisitor& visitor) {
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
