#include "container/ContainerBuilder.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/LittleEndian.h"
#include "container/ContainerFormat.h"
#include "container/FolderListing.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;  // sizes and offsets are 32-bit
constexpr std::uint32_t kRootRecordOffset = 64;
constexpr std::size_t kTotalSizeOffset = 56;

std::uint64_t paddedLength(std::uint64_t length) { return (length + 3) / 4 * 4; }

void requireBelowLimit(std::uint64_t size, const std::filesystem::path& where) {
  if (size >= kLimit)
    throw PackRefused("The container would reach 4 GiB (" + std::to_string(size) +
                      " bytes or more): " + where.string());
}

// Appends the listed file's bytes and 0 to 3 zero bytes up to a multiple of 4 to the data
// area, reading straight into it; returns its length. A file that changed since the listing,
// or while it is read, is refused: its entry would not say what the container holds.
// `containerSize` is the size of the container so far.
std::uint32_t appendFile(const FolderReader& folder, const FolderEntry& listed, DataArea& data,
                         std::uint64_t containerSize) {
  const auto path = folder.path() / listed.name;
  if (listed.size >= kLimit)
    throw PackRefused("File too large for a container (" + std::to_string(listed.size) +
                      " bytes, at most 4294967295): " + path.string());
  requireBelowLimit(containerSize + paddedLength(listed.size), path);
  const InputFile file = folder.file(listed);
  const auto size = static_cast<std::size_t>(listed.size);
  const auto padded = static_cast<std::size_t>(paddedLength(size));
  const auto bytes = data.extend(padded);
  const std::size_t done = file.readAt(0, bytes.first(size));
  if (const auto now = file.currentSize(); done != size || now != size)
    throw Error("Cannot read \"" + path.string() + "\": it changed while it was read; it was " +
                std::to_string(size) + " bytes long when it was opened and is " + std::to_string(now) +
                " bytes now.");
  std::fill(bytes.begin() + size, bytes.end(), std::uint8_t{0});
  return static_cast<std::uint32_t>(size);
}

// Readers stop at kMaxContainerDepth levels, so nothing deeper is packed.
void requireReadableDepth(unsigned depth, const std::filesystem::path& folder) {
  if (depth > kMaxContainerDepth)
    throw PackRefused("Folders nested deeper than " + std::to_string(kMaxContainerDepth) +
                      " levels cannot be read back from a container: " + folder.string());
}

}  // namespace

namespace {

// `inside` is the folder's path relative to the packed folder.
std::uint32_t writeDirectory(const FolderReader& folder, const std::filesystem::path& inside, ByteStream& directory,
                             DataArea& data, std::uint32_t parentRecord, OffsetList& offsets, PackWalk& walk,
                             unsigned depth) {
  requireReadableDepth(depth, folder.path());
  auto listing = listFolder(folder, walk.rule);
  for (auto& leftOut : listing.leftOut)
    walk.leftOut.push_back({inside / leftOut.path, std::move(leftOut.reason)});
  const TDirRecord record{parentRecord, static_cast<std::uint32_t>(listing.folders.size()),
                          static_cast<std::uint32_t>(listing.files.size())};
  requireBelowLimit(directory.size() + TDirRecord::kSize + record.entriesSize() + data.size(),
                    folder.path());

  const auto recordOffset = static_cast<std::uint32_t>(directory.size());
  directory.seekToEnd();
  record.write(directory);
  // Room for all entries at once: they are written in place as the walk fills them in.
  directory.resize(directory.size() + static_cast<std::size_t>(record.entriesSize()));

  for (const auto& sub : listing.folders) {
    const auto slot = directory.position();
    TDirEntry entry{nameField(sub.name), 0};
    entry.RecordOffset = writeDirectory(folder.subfolder(sub.listed), inside / sub.listed.name, directory, data,
                                        recordOffset, offsets, walk, depth + 1);
    directory.seek(slot);
    entry.write(directory);
  }
  for (const auto& file : listing.files) {
    if (walk.progress) walk.progress(file.name);
    TFileEntry entry{nameField(file.name), 0, 0};
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    entry.Size = appendFile(folder, file.listed, data, directory.size() + data.size());
    entry.write(directory);
  }
  return recordOffset;
}

}  // namespace

std::uint32_t WriteDirectory(const std::filesystem::path& relative,
                             const std::filesystem::path& base, ByteStream& directory,
                             DataArea& data, std::uint32_t parentRecord, OffsetList& offsets,
                             PackWalk& walk, unsigned depth) {
  std::filesystem::path inside;  // `relative` below the packed folder's own name
  for (auto part = std::next(relative.begin()); part != relative.end(); ++part) inside /= *part;
  return writeDirectory(FolderReader::open(base / relative), inside, directory, data, parentRecord, offsets, walk,
                        depth);
}

void FixDataOffsets(ByteStream& directory, OffsetList& offsets, std::uint32_t recordOffset) {
  const auto resume = directory.position();
  directory.seek(recordOffset);
  const auto record = TDirRecord::read(directory);
  for (std::uint32_t i = 0; i < record.DirCount; ++i) {
    std::array<std::uint8_t, TDirEntry::kSize> bytes;
    directory.read(bytes);
    FixDataOffsets(directory, offsets, TDirEntry::read(bytes).RecordOffset);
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

std::uint32_t BuiltContainer::totalSize() const {
  return static_cast<std::uint32_t>(directory.size() + data.size());
}

std::vector<std::uint8_t> BuiltContainer::bytes() const {
  std::vector<std::uint8_t> all(directory.bytes().begin(), directory.bytes().end());
  const auto rest = data.bytes();
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

void BuiltContainer::save(const std::filesystem::path& path) const {
  replaceFile(path, [this](FileSink& sink) {
    sink.write(directory.bytes());
    data.writeTo(sink);
  });
}

std::filesystem::path packedFolderName(const std::filesystem::path& folder) {
  auto path = std::filesystem::absolute(folder).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename();
}

BuiltContainer buildContainer(const std::filesystem::path& folder, const PackProgress& progress, PackRule rule) {
  const auto ownName = packedFolderName(folder);
  const auto base = (std::filesystem::absolute(folder).lexically_normal() / "..").lexically_normal();
  BuiltContainer built;
  built.system = ownName.string() == "System";
  auto& directory = built.directory;
  TContainerHeader{1, built.system ? TContainerHeader::kSystemKind : TContainerHeader::kOtherKind}
      .write(directory);
  TDirEntry{nameField(containerNameFor(ownName.string(), folder)), kRootRecordOffset}.write(directory);
  directory.writeU32le(0);  // TotalSize, filled in below
  directory.writeU32le(0);  // reserved

  OffsetList offsets;
  PackWalk walk{rule, progress, {}};
  WriteDirectory(ownName, base, directory, built.data, 0, offsets, walk);
  built.leftOut = std::move(walk.leftOut);
  requireBelowLimit(directory.size() + built.data.size(), folder);
  FixDataOffsets(directory, offsets, kRootRecordOffset);
  writeU32le(directory.mutableBytes(), kTotalSizeOffset, built.totalSize());
  return built;
}

std::string sizeText(std::uint32_t totalSize) {
  return "Size:   " + std::to_string(totalSize / 1024) + "kb";
}

}  // namespace tolvane
