#include "base/DerivedNames.h"

namespace tolvane {
namespace {

// `path`'s name without its extension: the name up to its last dot, or all of it.
std::string baseName(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  return path.parent_path() / (baseName(path) + std::string(suffix));
}

std::optional<std::string> suffixOf(const std::filesystem::path& path, std::string_view name) {
  const auto base = baseName(path);
  if (!name.starts_with(base)) return std::nullopt;
  return std::string(name.substr(base.size()));
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace tolvane
