#include "container/FolderListing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Cp1252.h"
#include "container/ContainerBuilder.h"

namespace tolvane {
namespace {

enum class Kind { Folder, File, LeftOut };

Kind kindOf(const std::filesystem::path& path, const std::string& name) {
  if (name.starts_with('.')) return Kind::LeftOut;
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0)
    throw Error("Cannot read \"" + path.string() + "\". " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0) return Kind::File;
  return Kind::LeftOut;
}

void sortByDiskName(std::vector<ListedEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.diskName < b.diskName; });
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

FolderListing listFolder(const std::filesystem::path& folder) {
  std::error_code error;
  FolderListing listing;
  for (std::filesystem::directory_iterator it(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const auto& path = it->path();
    const auto diskName = path.filename().string();
    const auto kind = kindOf(path, diskName);
    if (kind == Kind::LeftOut) continue;
    auto& list = kind == Kind::Folder ? listing.folders : listing.files;
    list.push_back({diskName, containerNameFor(diskName, path)});
  }
  if (error) throw Error("Cannot list folder \"" + folder.string() + "\". " + error.message());
  sortByDiskName(listing.folders);
  sortByDiskName(listing.files);
  return listing;
}

}  // namespace tolvane
