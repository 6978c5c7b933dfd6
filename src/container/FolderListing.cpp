#include "container/FolderListing.h"

#include <algorithm>

#include "base/Cp1252.h"
#include "container/ContainerBuilder.h"

namespace tolvane {
namespace {

// Whether the builder packs the entry: plain folders, and visible files their owner may write.
bool packed(const FolderEntry& entry) {
  if (entry.name.starts_with('.')) return false;
  return entry.kind == FolderEntry::Kind::Folder || (entry.kind == FolderEntry::Kind::File && entry.ownerWritable);
}

void sortByDiskName(std::vector<ListedEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.listed.name < b.listed.name; });
}

}  // namespace

std::string containerNameFor(const std::string& diskName, const std::filesystem::path& where) {
  const auto name = utf8ToCp1252(diskName);
  if (!name) throw PackRefused("Name not representable in Windows-1252: " + where.string());
  if (name->size() > kContainerNameSize)
    throw PackRefused("Name too long for a container entry (" + std::to_string(name->size()) +
                      " bytes, at most 44): " + where.string());
  return *name;
}

FolderListing listFolder(const FolderReader& folder) {
  FolderListing listing;
  for (auto& entry : folder.list()) {
    if (!packed(entry)) continue;
    auto& list = entry.kind == FolderEntry::Kind::Folder ? listing.folders : listing.files;
    auto name = containerNameFor(entry.name, folder.path() / entry.name);
    list.push_back({std::move(entry), std::move(name)});
  }
  sortByDiskName(listing.folders);
  sortByDiskName(listing.files);
  return listing;
}

}  // namespace tolvane
