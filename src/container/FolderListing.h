#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "container/ContainerFormat.h"

// What the builder packs of one folder on disk, and under which names.
namespace tolvane {

struct ListedEntry {
  FolderEntry listed;  // as the folder's listing found it, under the host's name (UTF-8)
  std::string name;    // the same name in Windows-1252, for the container
};

struct FolderListing {
  std::vector<ListedEntry> folders;
  std::vector<ListedEntry> files;
};

// Subfolders and files of `folder`, each sorted by the host's name (bytewise) so that a
// folder always packs the same way. A directory counts as a subfolder and a regular file
// writable by its owner as a file; hidden entries (a name starting with "."), read-only
// files, symbolic links, devices, sockets and pipes are left out without a message.
// Throws PackRefused for a packed name that is longer than 44 bytes in Windows-1252 or
// not representable in it.
FolderListing listFolder(const FolderReader& folder);

// `diskName` in Windows-1252, checked against the 44-byte name field; PackRefused
// naming `where` otherwise.
std::string containerNameFor(const std::string& diskName, const std::filesystem::path& where);

}  // namespace tolvane
