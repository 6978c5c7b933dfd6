#include "base/DerivedNames.h"

#include <string>

namespace tolvane {

std::string derivedBase(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  return path.parent_path() / (derivedBase(path) + std::string(suffix));
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace tolvane
