#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "base/Errors.h"

// The file layer's messages: each names the file and says what the system or the layer
// found. For the file layer only.
namespace tolvane::files {

std::string quoted(const std::filesystem::path& path);
// "a folder", "a named pipe", "a regular file", ... for the kind in `mode`.
std::string kindName(mode_t mode);
// Why nothing is written at a name where `mode` stands and `wanted` belongs.
std::string refusal(mode_t mode, const char* wanted);

FileFailure cannotOpen(const std::filesystem::path& path, int error);
FileFailure cannotOpenFolder(const std::filesystem::path& path, int error);
FileFailure cannotListFolder(const std::filesystem::path& path, int error);
FileFailure notRegularInput(const std::filesystem::path& path, mode_t mode);
FileFailure cannotRead(const std::filesystem::path& path, int error);
FileFailure cannotWrite(const std::filesystem::path& path, int error);
CannotCreateFile cannotCreate(const std::filesystem::path& path, int error);
RefusedTarget refusedFile(const std::filesystem::path& path, const std::string& why);
CannotCreateFile cannotCreateFolder(const std::filesystem::path& path, const std::string& why);

}  // namespace tolvane::files
