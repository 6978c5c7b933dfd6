/*
 * Splits and builds file names around one notion of a base name, derivedBase, so that withSuffix
 * and suffixOf agree.
 */
#include "base/DerivedNames.h"

namespace tolvane {

std::string derivedBase(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // Only the last dot counts: a.b.c keeps a.b, and a name whose only dot comes first keeps
  // nothing.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  return path.parent_path() / (derivedBase(path) + std::string(suffix));
}

std::optional<std::string> suffixOf(const std::filesystem::path& path, std::string_view name) {
  const auto base = derivedBase(path);
  if (!name.starts_with(base)) return std::nullopt;
  return std::string(name.substr(base.size()));
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace tolvane
