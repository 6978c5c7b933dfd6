#include "container/FolderListing.h"

#include <algorithm>
#include <system_error>

#include "base/Cp1252.h"
#include "container/ContainerBuilder.h"

namespace tolvane {
namespace {

// What stands at a name that is neither a folder nor a regular file. The listing does not
// keep the kind, so it is looked up again, for the message only.
std::string otherKind(const std::filesystem::path& path) {
  std::error_code error;
  switch (std::filesystem::symlink_status(path, error).type()) {
    case std::filesystem::file_type::symlink: return "a symbolic link";
    case std::filesystem::file_type::fifo: return "a named pipe";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "neither a folder nor a regular file";
  }
}

// Why `rule` leaves the entry out; nullopt when it is packed.
std::optional<std::string> whyLeftOut(const FolderEntry& entry, PackRule rule, const std::filesystem::path& path) {
  if (entry.kind == FolderEntry::Kind::Other) return otherKind(path);
  if (rule == PackRule::All) return std::nullopt;
  if (entry.name.starts_with('.')) return std::string("hidden");
  if (entry.kind == FolderEntry::Kind::File && !entry.ownerWritable) return std::string("read-only");
  return std::nullopt;
}

template <class Entry, class Key>
void sortBy(std::vector<Entry>& entries, Key key) {
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
}

}  // namespace

std::optional<std::string> containerNameFault(std::string_view diskName) {
  const auto name = utf8ToCp1252(diskName);
  if (!name) return "Name not representable in Windows-1252";
  if (name->size() > kContainerNameSize)
    return "Name too long for a container entry (" + std::to_string(name->size()) + " bytes, at most 44)";
  return std::nullopt;
}

std::string containerNameFor(const std::string& diskName, const std::filesystem::path& where) {
  if (auto fault = containerNameFault(diskName)) throw PackRefused(*fault + ": " + where.string());
  return *utf8ToCp1252(diskName);
}

FolderListing listFolder(const FolderReader& folder, PackRule rule, FolderWatch& watch) {
  // Watching a folder costs a few system calls and spares one a file: worth it for a folder
  // of many files only.
  constexpr std::size_t kNamesWorthAWatch = 16;
  FolderListing listing;
  const auto watchIfMany = [&](std::size_t names) {
    if (names >= kNamesWorthAWatch) listing.watched = watch.add(folder);
  };
  for (auto& entry : folder.list(watchIfMany)) {
    const auto path = folder.path() / entry.name;
    if (auto reason = whyLeftOut(entry, rule, path)) {
      listing.leftOut.push_back({entry.name, std::move(*reason)});
      continue;
    }
    auto& list = entry.kind == FolderEntry::Kind::Folder ? listing.folders : listing.files;
    auto name = containerNameFor(entry.name, path);
    list.push_back({std::move(entry), std::move(name)});
  }
  const auto diskName = [](const ListedEntry& entry) -> const std::string& { return entry.listed.name; };
  sortBy(listing.folders, diskName);
  sortBy(listing.files, diskName);
  sortBy(listing.leftOut, [](const LeftOut& entry) -> const std::filesystem::path& { return entry.path; });
  return listing;
}

std::string leftOutLine(const LeftOut& entry) { return entry.path.string() + ": " + entry.reason; }

}  // namespace tolvane
