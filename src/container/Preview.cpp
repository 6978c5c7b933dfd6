/*
 * Decides from a name whether a file is previewed at once, and turns its bytes into preview text.
 * The choice rests on entryExtension, so it ignores ASCII case.
 */
#include "container/Preview.h"

#include <algorithm>
#include <array>

namespace tolvane {

std::string entryExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto extension = name.substr(dot);
  // In "a.b\c" the dot belongs to a folder, so the result is empty.
  if (extension.find_first_of("\\:") != std::string_view::npos) return {};
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

bool isPreviewedOnSelection(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kPreviewed = {
      ".txt", ".ini", ".htm", ".conf", ".cfg", ".jad", ".xml"};
  // A name without an extension gives an empty string, which matches no entry.
  const auto extension = entryExtension(name);
  return std::find(kPreviewed.begin(), kPreviewed.end(), extension) != kPreviewed.end();
}

std::string previewText(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::string text;
  text.reserve(static_cast<std::size_t>(end - bytes.begin()));
  for (auto it = bytes.begin(); it != end; ++it) {
    if (*it == '\r') {
      text += '\n';
      // Skips the LF of a CR LF pair: "a\r\r\nb" becomes "a\n\nb". The end is tested before the
      // next byte is read.
      if (it + 1 != end && *(it + 1) == '\n') ++it;
    } else {
      text += static_cast<char>(*it);
    }
  }
  return text;
}

}  // namespace tolvane
