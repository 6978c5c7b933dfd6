#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// How the explorer previews a file's bytes as text.
namespace tolvane {

// The name's extension: from its last "." to the end, unless a "\" or ":" follows that
// "."; ASCII letters lower-cased. Empty when there is none.
std::string entryExtension(std::string_view name);

// True for the extensions whose files are previewed as soon as they are selected.
bool isPreviewedOnSelection(std::string_view name);

// The bytes as Windows-1252 text up to the first NUL (or the end), with every line end
// (CR LF, a lone CR or a lone LF) turned into one LF.
std::string previewText(std::span<const std::uint8_t> bytes);

}  // namespace tolvane
