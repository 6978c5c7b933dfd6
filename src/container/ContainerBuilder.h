#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/ByteStream.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "container/DataArea.h"
#include "container/FolderListing.h"

// Packing a folder from disk into a new container, assembled in memory in two parts: the
// directory stream (header, root entry, TotalSize, reserved word, every directory record
// with its entries) and the data area (the files' bytes, each starting at a multiple of 4).
namespace tolvane {

// A folder that cannot be packed: a name longer than 44 bytes or not representable in
// Windows-1252, a file of 4 GiB or more, a container that would reach 4 GiB, folders nested
// deeper than a reader follows.
class PackRefused : public Error {
public:
  using Error::Error;
};

// Data-stream positions of the packed files, in the order their bytes were appended.
using OffsetList = std::deque<std::uint32_t>;

// Called with each file's name (Windows-1252) before it is packed.
using PackProgress = std::function<void(std::string_view name)>;

// How a build walks the folder: which entries it packs, whom it tells of each file, and
// where it notes the entries it leaves out.
struct PackWalk {
  PackRule rule = PackRule::Usual;
  PackProgress progress;  // may be empty
  std::vector<LeftOut> leftOut;  // paths relative to the packed folder, in packing order
};

// Packs base / relative at the end of the directory stream, its subfolders' records after
// its own; returns the offset of the TDirRecord it wrote. `relative` starts with the packed
// folder's own name. File entries keep DataOffset 0: FixDataOffsets fills them in. What
// walk.rule leaves out is added to walk.leftOut. `depth` is the folder's level, 1 for the packed folder;
// a folder below kMaxContainerDepth levels is refused (PackRefused). Folders and files are
// read through the folders they were listed in (FolderReader): one that is removed,
// replaced, turned into a link or changes its length while the folder is packed ends the
// build with an Error naming it.
std::uint32_t WriteDirectory(const std::filesystem::path& relative,
                             const std::filesystem::path& base, ByteStream& directory,
                             DataArea& data, std::uint32_t parentRecord, OffsetList& offsets,
                             PackWalk& walk, unsigned depth = 1);

// Gives every file entry below the record its final DataOffset, taking the offsets in the
// order WriteDirectory appended the bytes.
void FixDataOffsets(ByteStream& directory, OffsetList& offsets, std::uint32_t recordOffset);

struct BuiltContainer {
  ByteStream directory;
  DataArea data;
  bool system = false;  // packed from a folder named exactly "System"
  std::vector<LeftOut> leftOut;  // relative to the packed folder, in packing order

  std::uint32_t totalSize() const;
  std::vector<std::uint8_t> bytes() const;
  // Replaces the file atomically with the container.
  void save(const std::filesystem::path& path) const;
};

// The packed folder's own name: the last component of its path.
std::filesystem::path packedFolderName(const std::filesystem::path& folder);

BuiltContainer buildContainer(const std::filesystem::path& folder, const PackProgress& progress,
                              PackRule rule = PackRule::Usual);

// "Size:   <kilobytes>kb", the size of a built container rounded down.
std::string sizeText(std::uint32_t totalSize);

}  // namespace tolvane
