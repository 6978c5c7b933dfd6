#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/ContainerSource.h"
#include "container/ContainerTree.h"

// What a container holds, as one line per entry in tree order: "path/" for a folder and
// "path = bytes" for a file ("path past the end" when its bytes run past the end), so that
// a comparison shows every name, order and byte that changed.
namespace tolvane::testing {

inline void contentLines(const ByteSource& source, const ContainerDirectory& dir, const std::string& above,
                         std::vector<std::string>& lines) {
  const auto path = above + dir.name + "/";
  lines.push_back(path);
  for (const auto& sub : dir.directories) contentLines(source, sub, path, lines);
  for (const auto& file : dir.files) {
    if (!file.fitsIn(source.size())) {
      lines.push_back(path + file.name() + " past the end");
      continue;
    }
    const auto bytes = source.bytesAt(file.DataOffset, file.Size);
    lines.push_back(path + file.name() + " = " + std::string(bytes.begin(), bytes.end()));
  }
}

inline std::vector<std::string> contents(const std::vector<std::uint8_t>& container) {
  const MemorySource source(container);
  std::vector<std::string> lines;
  for (const auto& root : readContainerTree(source).roots) contentLines(source, root, "", lines);
  return lines;
}

}  // namespace tolvane::testing
