#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The file beside `path` whose name is `path`'s name with its extension (from the last dot
// of the name on) replaced by `suffix`; a name without a dot gets the suffix appended.
// The suffix brings its own dot, if any: icons.rbm + "3.BMP" gives icons3.BMP,
// startup.cnt + "_MMFIn.mmf" gives startup_MMFIn.mmf.
std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix);

// The part of `path`'s name that withSuffix keeps: the name up to its last dot.
std::string derivedBase(const std::filesystem::path& path);

// The suffix that withSuffix(path, suffix) put behind `path`'s base name to give the file
// name `name`: "3.BMP" for icons.rbm and icons3.BMP; nullopt when `name` does not start
// with that base name (compared exactly).
std::optional<std::string> suffixOf(const std::filesystem::path& path, std::string_view name);

// The folder that holds `path`: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path);

}  // namespace tolvane
