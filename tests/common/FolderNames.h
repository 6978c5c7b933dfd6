#pragma once

#include <filesystem>
#include <set>
#include <string>

// What a folder holds, by name: for tests that check what a write left there.
namespace tolvane::testing {

// The names in `folder` itself.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Every path below `folder`, relative to it.
inline std::set<std::string> everythingIn(const std::filesystem::path& folder) {
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    paths.insert(std::filesystem::relative(entry.path(), folder).string());
  return paths;
}

}  // namespace tolvane::testing
