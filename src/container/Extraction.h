#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"

// Writing a container's entries beside it, under the root entry's name.
namespace tolvane {

inline constexpr std::string_view kSizeErrorCaption = "ERROR in size";

// False for a name that would lead out of the folder it is written into: empty, "." or
// "..", or holding "/", "\" or a drive colon.
bool isSafeEntryName(std::string_view name);

// The folder that extraction writes into: the one that holds the container.
std::filesystem::path extractionFolder(const std::filesystem::path& containerPath);

// `folder` followed by each name from the root entry down (Windows-1252 names, turned into
// the host's UTF-8 file names); nullopt when any name is unsafe.
std::optional<std::filesystem::path> extractionTarget(const std::filesystem::path& folder,
                                                      std::span<const std::string> names);

// Creates the folder and its missing parents; Error when that fails.
void createFolders(const std::filesystem::path& folder);

enum class FileExtraction { Written, RunsPastEnd };

// Creates the target's folder, then writes the file's bytes to the target, replacing a
// file of that name. When the bytes run past the end of the container nothing is written
// and the target stays untouched.
FileExtraction extractFile(const ByteSource& container, const TFileEntry& entry,
                           const std::filesystem::path& target);

// The text shown under kSizeErrorCaption for a target whose bytes run past the end.
std::string sizeErrorText(const std::filesystem::path& target);

}  // namespace tolvane
