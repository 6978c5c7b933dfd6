#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/Files.h"

// The one way the file layer writes a file: whole or not at all. For the file layer only.
namespace tolvane::files {

FileIdentity identityOf(const struct stat& info);

// Where a file goes: the folder open as `folder`, the one name `name` in it, and the path
// that messages name.
struct Place {
  int folder;
  const std::string& name;
  const std::filesystem::path& shown;
};

enum class Flush {
  OverAnOldFile,  // handset files and containers: flushed to the disk before they replace one
  Never,          // exported pictures, sounds, extracted files: copies that can be made again
};

// Writes what `produce` gives as the file at `place`. The bytes go into a temporary file in
// the same folder, unnamed where the file system allows (a named one otherwise, which an
// interrupt removes too), and only the complete file takes the name: linked there when the
// name is free, renamed over the old file otherwise, so a link at the name is replaced,
// never written through. On any failure, an exception from `produce` included, the old file
// stays as it was, a new one does not appear and no temporary file stays behind.
// Refused (RefusedTarget, the old file untouched) when what stands at the name is no regular
// file (a link, a folder, a device, a pipe, a socket), is the file `spare` (the file being
// read), or has no write permission for its owner; CannotCreateFile when the process may
// not write the old file, or the temporary file cannot be made or put in place; a plain
// Error when a write, flush or close fails. The new file keeps the old one's permission
// bits, or has those of any new file.
void replaceAt(const Place& place, Flush flush, const std::optional<FileIdentity>& spare,
               const FileProducer& produce);

}  // namespace tolvane::files
