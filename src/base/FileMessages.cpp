#include "base/FileMessages.h"

#include <sys/stat.h>

#include <cstring>

namespace tolvane::files {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

std::string kindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a regular file";
}

std::string refusal(mode_t mode, const char* wanted) {
  if (S_ISLNK(mode)) return "It is a symbolic link, which is not followed.";
  return "It is " + kindName(mode) + ", not " + wanted + ".";
}

Error cannotOpen(const std::filesystem::path& path, int error) {
  return Error("Cannot open file " + quoted(path) + ". " + std::strerror(error));
}

Error notRegularInput(const std::filesystem::path& path, mode_t mode) {
  return Error("Cannot open file " + quoted(path) + ". " + refusal(mode, "a regular file"));
}

Error cannotRead(const std::filesystem::path& path, int error) {
  return Error("Cannot read file " + quoted(path) + ". " + std::strerror(error));
}

Error cannotWrite(const std::filesystem::path& path, int error) {
  return Error("Cannot write file " + quoted(path) + ". " + std::strerror(error));
}

CannotCreateFile cannotCreate(const std::filesystem::path& path, int error) {
  return CannotCreateFile("Cannot create file " + quoted(path) + ". " + std::strerror(error));
}

RefusedTarget refusedFile(const std::filesystem::path& path, const std::string& why) {
  return RefusedTarget("Cannot create file " + quoted(path) + ". " + why);
}

CannotCreateFile cannotCreateFolder(const std::filesystem::path& path, const std::string& why) {
  return CannotCreateFile("Cannot create folder " + quoted(path) + ". " + why);
}

}  // namespace tolvane::files
