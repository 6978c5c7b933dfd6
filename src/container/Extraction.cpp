#include "container/Extraction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Cp1252.h"
#include "base/Errors.h"

namespace tolvane {
namespace {

Error cannotCreate(const std::filesystem::path& path, int error) {
  return Error("Cannot create file \"" + path.string() + "\". " + std::strerror(error));
}

void writeTarget(const ByteSource& container, const TFileEntry& entry,
                 const std::filesystem::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw cannotCreate(target, errno);
  try {
    FileSink sink(fd, target);
    container.copyTo(entry.DataOffset, entry.Size, sink);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw cannotCreate(target, errno);
}

}  // namespace

bool isSafeEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

std::filesystem::path extractionFolder(const std::filesystem::path& containerPath) {
  const auto folder = containerPath.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::optional<std::filesystem::path> extractionTarget(const std::filesystem::path& folder,
                                                      std::span<const std::string> names) {
  auto target = folder;
  for (const auto& name : names) {
    if (!isSafeEntryName(name)) return std::nullopt;
    target /= cp1252ToUtf8(name);
  }
  return target;
}

void createFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw Error("Cannot create folder \"" + folder.string() + "\". " + error.message());
}

FileExtraction extractFile(const ByteSource& container, const TFileEntry& entry,
                           const std::filesystem::path& target) {
  createFolders(target.parent_path());
  if (!entry.fitsIn(container.size())) return FileExtraction::RunsPastEnd;
  writeTarget(container, entry, target);
  return FileExtraction::Written;
}

std::string sizeErrorText(const std::filesystem::path& target) {
  return "ERROR: New file   \"" + target.string() +
         "\" is larger than the original file.  .\r\n"
         "I would say contact Trobel, but where is he now... ";
}

}  // namespace tolvane
