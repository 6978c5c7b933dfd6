#pragma once

#include <cstdint>
#include <map>

#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"

// Reading a container's tree: the header at 0, the root entries from 8 on, and then only
// by RecordOffset. Entries are reported one by one as they are read, so whatever was
// read before a failure has already been reported.
namespace tolvane {

// Most entries a tree may list: every subdirectory and file entry counts each time it is
// listed, so the entries of a record reached by several entries count under each. A tree
// lists at most one entry for every kBytesPerListedEntry bytes of its container, and
// kMaxListedEntries in all. Without shared records every entry takes 48 bytes or more of
// the file, so only shared records (or a directory area above 192 MB) come near it; with
// them, 30 levels of records that each name the next one twice would list 2^31 entries.
inline constexpr std::uint64_t kMaxListedEntries = 4'000'000;
inline constexpr std::uint64_t kBytesPerListedEntry = 16;
std::uint64_t listedEntryLimit(std::uint64_t containerSize);

class ContainerVisitor {
public:
  virtual ~ContainerVisitor() = default;
  // A subdirectory entry; its contents follow, up to the matching leaveDirectory.
  virtual void enterDirectory(const TDirEntry& entry) = 0;
  virtual void leaveDirectory() = 0;
  virtual void file(const TFileEntry& entry) = 0;
};

class ContainerReader {
public:
  explicit ContainerReader(const ByteSource& source) : source_(source) {}

  TContainerHeader header() const;
  TDirEntry rootEntry(std::uint32_t index) const;

  // Reads the directory record at `recordOffset` and everything below it, depth-first:
  // its subdirectories (each read whole before the next entry), then its files.
  // A record reached by several entries is read under each of them, each path with its
  // own copy of its subtree. Refused with a FormatError: a record reached again below
  // itself (a cycle), a record that partly overlaps another one, directories nested
  // deeper than kMaxContainerDepth, and a tree that lists more entries than
  // listedEntryLimit allows (counted over every readDirectory of this reader).
  void readDirectory(std::uint32_t recordOffset, ContainerVisitor& visitor);

private:
  // A record with its entries, as far as the file holds them.
  struct Area {
    std::uint64_t end;
    bool onPath;  // the record is being read, or an ancestor of the one being read
  };

  void readDirectoryAt(std::uint32_t recordOffset, ContainerVisitor& visitor, unsigned depth);
  Area& claimArea(std::uint64_t start, std::uint64_t end);
  void countListed();

  const ByteSource& source_;
  const std::uint64_t limit_ = listedEntryLimit(source_.size());
  std::uint64_t listed_ = 0;
  std::map<std::uint64_t, Area> areas_;  // by start: every record read so far
};

// The whole tree: every root entry as a directory, read in order.
void readContainer(const ByteSource& source, ContainerVisitor& visitor);

}  // namespace tolvane
