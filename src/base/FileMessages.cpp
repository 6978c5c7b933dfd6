/*
 * Builds the exceptions for the file layer's failures and returns them for the caller to throw.
 * Each text joins what could not be done, the quoted path and a reason: the system's words for an
 * errno value, a refusal by kind, or the caller's own words.
 */
#include "base/FileMessages.h"

#include <sys/stat.h>

#include <cstring>

namespace tolvane::files {

// Built by appending: g++ 12 warns (-Wrestrict, a false alarm) on "\"" + string in Release.
std::string quoted(const std::filesystem::path& path) {
  std::string text;
  // Two more bytes for the quote marks: a path of 5 bytes gives a text of 7.
  text.reserve(path.native().size() + 2);
  text += '"';
  text += path.native();
  text += '"';
  return text;
}

std::string kindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  // Not tested for: a mode of no known kind ends here too.
  return "a regular file";
}

std::string refusal(mode_t mode, const char* wanted) {
  if (S_ISLNK(mode)) return "It is a symbolic link, which is not followed.";
  // A pipe where a folder belongs gives "It is a named pipe, not a folder."
  return "It is " + kindName(mode) + ", not " + wanted + ".";
}

FileFailure cannotOpen(const std::filesystem::path& path, int error) {
  // The errno value comes as an argument because building the text may change errno.
  return FileFailure(path, "Cannot open file " + quoted(path) + ". " + std::strerror(error));
}

FileFailure cannotOpenFolder(const std::filesystem::path& path, int error) {
  return FileFailure(path, "Cannot open folder " + quoted(path) + ". " + std::strerror(error));
}

FileFailure cannotListFolder(const std::filesystem::path& path, int error) {
  return FileFailure(path, "Cannot list folder " + quoted(path) + ". " + std::strerror(error));
}

FileFailure notRegularInput(const std::filesystem::path& path, mode_t mode) {
  return FileFailure(path, "Cannot open file " + quoted(path) + ". " + refusal(mode, "a regular file"));
}

FileFailure cannotRead(const std::filesystem::path& path, int error) {
  return FileFailure(path, "Cannot read file " + quoted(path) + ". " + std::strerror(error));
}

FileFailure cannotWrite(const std::filesystem::path& path, int error) {
  return FileFailure(path, "Cannot write file " + quoted(path) + ". " + std::strerror(error));
}

CannotCreateFile cannotCreate(const std::filesystem::path& path, int error) {
  return CannotCreateFile(path, "Cannot create file " + quoted(path) + ". " + std::strerror(error));
}

RefusedTarget refusedFile(const std::filesystem::path& path, const std::string& why) {
  return RefusedTarget(path, "Cannot create file " + quoted(path) + ". " + why);
}

CannotCreateFile cannotCreateFolder(const std::filesystem::path& path, const std::string& why) {
  // Takes words, not an errno value, since the reason may come from a std::error_code.
  return CannotCreateFile(path, "Cannot create folder " + quoted(path) + ". " + why);
}

}  // namespace tolvane::files
