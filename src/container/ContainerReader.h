#pragma once

#include <cstdint>
#include <map>

#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"

// Reading a container's tree: the header at 0, the root entries from 8 on, and then only
// by RecordOffset. Entries are reported one by one as they are read, so whatever was
// read before a failure has already been reported.
namespace tolvane {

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
  // A record that overlaps one read before through this reader (the same record reached
  // again through a cycle or a shared subtree) is refused with an Error, so every entry
  // is read at most once and the tree never outgrows the file.
  void readDirectory(std::uint32_t recordOffset, ContainerVisitor& visitor);

private:
  void readDirectoryAt(std::uint32_t recordOffset, ContainerVisitor& visitor, unsigned depth);
  void claimArea(std::uint64_t start, std::uint64_t end);

  const ByteSource& source_;
  std::map<std::uint64_t, std::uint64_t> areas_;  // start -> end of each record with its entries
};

// The whole tree: every root entry as a directory, read in order.
void readContainer(const ByteSource& source, ContainerVisitor& visitor);

}  // namespace tolvane
