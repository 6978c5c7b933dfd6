#include "container/ContainerBuilder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "base/LittleEndian.h"
#include "base/OrderedPool.h"
#include "container/ContainerFormat.h"
#include "container/FolderListing.h"
#include "container/PackWriter.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;  // sizes and offsets are 32-bit

void requireBelowLimit(std::uint64_t size, const std::filesystem::path& where) {
  if (size >= kLimit)
    throw PackRefused("The container would reach 4 GiB (" + std::to_string(size) +
                      " bytes or more): " + where.string());
}

// Readers stop at kMaxContainerDepth levels, so nothing deeper is packed.
void requireReadableDepth(unsigned depth, const std::filesystem::path& folder) {
  if (depth > kMaxContainerDepth)
    throw PackRefused("Folders nested deeper than " + std::to_string(kMaxContainerDepth) +
                      " levels cannot be read back from a container: " + folder.string());
}

// Gives the listed file its place in the data area; returns its length. `containerSize` is
// the size of the container so far.
std::uint32_t placeFile(const FolderReader& folder, const FolderEntry& listed, PackPlan& plan, OffsetList& offsets) {
  const auto path = folder.path() / listed.name;
  if (listed.size >= kLimit)
    throw PackRefused("File too large for a container (" + std::to_string(listed.size) +
                      " bytes, at most 4294967295): " + path.string());
  requireBelowLimit(plan.directory.size() + plan.dataSize + paddedLength(listed.size), path);
  offsets.push_back(static_cast<std::uint32_t>(plan.dataSize));
  plan.dataSize += paddedLength(listed.size);
  ++plan.fileCount;
  return static_cast<std::uint32_t>(listed.size);
}

// A folder open for reading, and what its listing found.
struct ListedFolder {
  FolderReader folder;
  FolderListing listing;
};

// Subfolders are listed ahead of the walk on two threads (a listing is mostly system calls,
// a stat each entry), in the first levels only, so that few threads wait at once, and for a
// few folders only: starting the threads costs more than listing a small folder, and a tree of
// thousands of small folders would pay it for each.
constexpr unsigned kLevelsListedAhead = 4;
constexpr std::size_t kFoldersListedAhead = 4;
constexpr unsigned kFoldersWithListingThreads = 8;

// Appends the folder's record to the directory stream, its subfolders' records after its
// own, and notes in `planned` what is packed of it; returns the offset of its record. File
// entries keep DataOffset 0: fixDataOffsets fills them in. `inside` is the folder's path
// relative to the packed folder, `depth` its level (1 for the packed folder);
// `listingThreadsLeft` how many more folders may have their subfolders listed ahead.
std::uint32_t writeDirectory(const FolderReader& folder, FolderListing listing, const std::filesystem::path& inside,
                             PlannedFolder& planned, std::uint32_t parentRecord, OffsetList& offsets, PackPlan& plan,
                             PackRule rule, unsigned depth, unsigned& listingThreadsLeft) {
  for (auto& leftOut : listing.leftOut)
    plan.leftOut.push_back({inside / leftOut.path, std::move(leftOut.reason)});
  const TDirRecord record{parentRecord, static_cast<std::uint32_t>(listing.folders.size()),
                          static_cast<std::uint32_t>(listing.files.size())};
  auto& directory = plan.directory;
  requireBelowLimit(directory.size() + TDirRecord::kSize + record.entriesSize() + plan.dataSize, folder.path());

  const auto recordOffset = static_cast<std::uint32_t>(directory.size());
  directory.seekToEnd();
  record.write(directory);
  // Room for all entries at once: they are written in place as the walk fills them in.
  directory.resize(directory.size() + static_cast<std::size_t>(record.entriesSize()));

  const auto listSubfolder = [&](std::size_t index) {
    auto sub = folder.subfolder(listing.folders[index].listed);
    requireReadableDepth(depth + 1, sub.path());
    auto subListing = listFolder(sub, rule, *plan.watch);
    return std::optional<ListedFolder>(ListedFolder{std::move(sub), std::move(subListing)});
  };
  std::optional<OrderedPool<std::optional<ListedFolder>>> ahead;
  if (depth <= kLevelsListedAhead && listing.folders.size() > 1 && listingThreadsLeft > 0) {
    --listingThreadsLeft;
    ahead.emplace(2, listing.folders.size(), kFoldersListedAhead, 1,
                  [&](std::size_t index, unsigned) { return listSubfolder(index); });
  }
  planned.folders.reserve(listing.folders.size());
  for (std::size_t i = 0; i < listing.folders.size(); ++i) {
    const auto& sub = listing.folders[i];
    auto subListed = [&] {
      if (!ahead) return listSubfolder(i);
      auto outcome = ahead->take(i);
      if (outcome.failure) std::rethrow_exception(outcome.failure);
      return std::move(outcome.result);
    }();
    const auto slot = directory.position();
    TDirEntry entry{nameField(sub.name), 0};
    auto& plannedSub = planned.folders.emplace_back(PlannedFolder{sub.listed, {}, {}, subListed->listing.watched});
    entry.RecordOffset = writeDirectory(subListed->folder, std::move(subListed->listing), inside / sub.listed.name,
                                        plannedSub, recordOffset, offsets, plan, rule, depth + 1, listingThreadsLeft);
    directory.seek(slot);
    entry.write(directory);
  }
  for (const auto& file : listing.files)
    TFileEntry{nameField(file.name), 0, placeFile(folder, file.listed, plan, offsets)}.write(directory);
  planned.files = std::move(listing.files);
  return recordOffset;
}

// Gives every file entry below the record its final DataOffset, taking the offsets in the
// order writeDirectory placed the bytes.
void fixDataOffsets(ByteStream& directory, OffsetList& offsets, std::uint32_t recordOffset) {
  const auto resume = directory.position();
  directory.seek(recordOffset);
  const auto record = TDirRecord::read(directory);
  for (std::uint32_t i = 0; i < record.DirCount; ++i) {
    std::array<std::uint8_t, TDirEntry::kSize> bytes;
    directory.read(bytes);
    fixDataOffsets(directory, offsets, TDirEntry::read(bytes).RecordOffset);
  }
  for (std::uint32_t i = 0; i < record.FileCount; ++i) {
    const auto slot = directory.position();
    auto entry = TFileEntry::read(directory);
    entry.DataOffset = offsets.front() + static_cast<std::uint32_t>(directory.size());
    offsets.pop_front();
    directory.seek(slot);
    entry.write(directory);
  }
  directory.seek(resume);
}

// An unnamed file in memory, for a container built there by the writer that writes files.
FileDescriptor memoryFile(const std::filesystem::path& folder) {
  FileDescriptor fd(::memfd_create("container", MFD_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;  // before the text's allocations
    throw Error("Cannot pack " + folder.string() + " in memory. " + std::strerror(error));
  }
  return fd;
}

std::vector<std::uint8_t> readBack(const FileDescriptor& fd, std::uint64_t size, const std::filesystem::path& folder) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw Error("Cannot pack " + folder.string() + " in memory. " + std::strerror(got < 0 ? errno : EIO));
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

std::uint32_t PackPlan::totalSize() const {
  return static_cast<std::uint32_t>(directory.size() + dataSize);
}

std::filesystem::path packedFolderName(const std::filesystem::path& folder) {
  auto path = std::filesystem::absolute(folder).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename();
}

PackPlan planContainer(const std::filesystem::path& folder, PackRule rule) {
  const auto ownName = packedFolderName(folder);
  const auto base = (std::filesystem::absolute(folder).lexically_normal() / "..").lexically_normal();
  PackPlan plan{{}, ownName.string() == "System", {}, FolderReader::open(base / ownName), {}, 0, 0};
  auto& directory = plan.directory;
  TContainerHeader{1, plan.system ? TContainerHeader::kSystemKind : TContainerHeader::kOtherKind}.write(directory);
  TDirEntry{nameField(containerNameFor(ownName.string(), folder)), kBuiltRootRecordOffset}.write(directory);
  directory.writeU32le(0);  // TotalSize, filled in below
  directory.writeU32le(0);  // reserved

  OffsetList offsets;
  unsigned listingThreadsLeft = kFoldersWithListingThreads;
  auto listing = listFolder(plan.folder, rule, *plan.watch);
  plan.root.watched = listing.watched;
  writeDirectory(plan.folder, std::move(listing), {}, plan.root, 0, offsets, plan, rule, 1, listingThreadsLeft);
  requireBelowLimit(directory.size() + plan.dataSize, folder);
  fixDataOffsets(directory, offsets, kBuiltRootRecordOffset);
  writeU32le(directory.mutableBytes(), kBuiltTotalSizeOffset, plan.totalSize());
  return plan;
}

void BuiltContainer::save(const std::filesystem::path& path) const { replaceFile(path, whole); }

BuiltContainer buildContainer(const std::filesystem::path& folder, const PackProgress& progress, PackRule rule) {
  auto plan = planContainer(folder, rule);
  const auto memory = memoryFile(folder);
  FileSink sink(memory.get(), folder);
  writeContainer(plan, sink, progress);
  auto whole = readBack(memory, plan.totalSize(), folder);
  return {std::move(plan.directory), plan.system, std::move(plan.leftOut), std::move(whole)};
}

std::string sizeText(std::uint32_t totalSize) {
  return "Size:   " + std::to_string(totalSize / 1024) + "kb";
}

}  // namespace tolvane
