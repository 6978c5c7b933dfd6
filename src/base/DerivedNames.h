#pragma once

#include <filesystem>
#include <string_view>

namespace tolvane {

// The file beside `path` whose name is `path`'s name with its extension (from the last dot
// of the name on) replaced by `suffix`; a name without a dot gets the suffix appended.
// The suffix brings its own dot, if any: icons.rbm + "3.BMP" gives icons3.BMP,
// startup.cnt + "_MMFIn.mmf" gives startup_MMFIn.mmf.
std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix);

// The folder that holds `path`: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path);

}  // namespace tolvane
