#include "base/DerivedNames.h"

#include <string>

namespace tolvane {

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::string name = path.filename().string();
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  name += suffix;
  return path.parent_path() / name;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace tolvane
