#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"
#include "base/FolderWatch.h"
#include "container/ContainerFormat.h"

// What the builder packs of one folder on disk, and under which names.
namespace tolvane {

// Which entries of a folder are packed. Usual: folders and regular files their owner may
// write, none hidden (a name starting with "."), the rule containers built by the handset's
// tools rely on. All: hidden folders and files and read-only files too. Symbolic links,
// named pipes, devices and sockets are never packed.
enum class PackRule { Usual, All };

struct ListedEntry {
  FolderEntry listed;  // as the folder's listing found it, under the host's name (UTF-8)
  std::string name;    // the same name in Windows-1252, for the container
};

// An entry that is not packed, and why: "hidden", "read-only", "a symbolic link", ...
struct LeftOut {
  std::filesystem::path path;  // the host's name; the builder makes it relative to the packed folder
  std::string reason;
};

struct FolderListing {
  std::vector<ListedEntry> folders;
  std::vector<ListedEntry> files;
  std::vector<LeftOut> leftOut;
  std::optional<std::size_t> watched;  // the folder's number in the FolderWatch, if it watches it
};

// Subfolders and files of `folder` that `rule` packs, and the entries it leaves out, each
// sorted by the host's name (bytewise) so that a folder always packs the same way. A folder
// of many entries is watched by `watch` from before they are looked at.
// Throws PackRefused for a packed name that is longer than 44 bytes in Windows-1252 or
// not representable in it.
FolderListing listFolder(const FolderReader& folder, PackRule rule, FolderWatch& watch);

// Why the builder cannot store the host's name `diskName` (UTF-8) as an entry's name: "Name
// not representable in Windows-1252", "Name too long for a container entry (45 bytes, at most
// 44)"; nullopt when it can.
std::optional<std::string> containerNameFault(std::string_view diskName);

// `diskName` in Windows-1252, checked against the 44-byte name field; PackRefused
// naming `where` otherwise.
std::string containerNameFor(const std::string& diskName, const std::filesystem::path& where);

// "<path>: <reason>", the line that names an entry left out (UTF-8).
std::string leftOutLine(const LeftOut& entry);

}  // namespace tolvane
