#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ByteStream.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/FolderWatch.h"
#include "container/FolderListing.h"

// Packing a folder from disk into a new container in two steps. Planning lists the folder
// and lays out the directory stream (header, root entry, TotalSize, reserved word, every
// directory record with its entries, every DataOffset final), which is all that is held in
// memory. Writing (PackWriter.h) puts that stream into the file, then each file's bytes in
// the order of the entries' DataOffsets (post-order), each at a multiple of 4 behind 0 to 3
// zero bytes of the file before.
namespace tolvane {

// A folder that cannot be packed: a name longer than 44 bytes or not representable in
// Windows-1252, a file of 4 GiB or more, a container that would reach 4 GiB, folders nested
// deeper than a reader follows.
class PackRefused : public Error {
public:
  using Error::Error;
};

// Data-stream positions of the packed files, in the order their bytes are written.
using OffsetList = std::deque<std::uint32_t>;

// Called with each file's name (Windows-1252) when it is packed.
using PackProgress = std::function<void(std::string_view name)>;

// A folder as its listing found it, with what is packed of it.
struct PlannedFolder {
  FolderEntry listed;  // as its parent's listing found it; unused for the packed folder
  std::vector<PlannedFolder> folders;
  std::vector<ListedEntry> files;
  std::optional<std::size_t> watched;  // its number in the plan's FolderWatch
};

// A container laid out but not yet written: its directory stream, and the folders and
// files whose bytes go behind it, as their listings found them.
struct PackPlan {
  ByteStream directory;
  bool system = false;           // packed from a folder named exactly "System"
  std::vector<LeftOut> leftOut;  // relative to the packed folder, in packing order
  FolderReader folder;           // the packed folder, open since it was listed
  PlannedFolder root;
  std::uint64_t fileCount = 0;
  std::uint64_t dataSize = 0;    // the files' bytes with their padding
  // Watches the folders of many entries from before their entries are looked at, so that the
  // writer looks again only at the names of theirs that changed since.
  std::unique_ptr<FolderWatch> watch = std::make_unique<FolderWatch>();

  std::uint32_t totalSize() const;
};

// Lists `folder` and everything below it that `rule` packs and lays the container out.
// Nothing but the listings is read. PackRefused for what cannot be packed (FolderListing.h,
// and names, sizes and depths the format cannot hold); an Error naming a folder that cannot
// be listed or that changes while it is listed.
PackPlan planContainer(const std::filesystem::path& folder, PackRule rule = PackRule::Usual);

// A container built whole in memory (tests, fuzzing, small trees): planned and written as
// `container pack` writes one.
struct BuiltContainer {
  ByteStream directory;
  bool system = false;
  std::vector<LeftOut> leftOut;
  std::vector<std::uint8_t> whole;

  std::uint32_t totalSize() const { return static_cast<std::uint32_t>(whole.size()); }
  std::vector<std::uint8_t> bytes() const { return whole; }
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
