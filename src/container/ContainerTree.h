#pragma once

#include <string>
#include <vector>

#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"

// A container's tree held as values: what the command line lists and extracts.
namespace tolvane {

struct ContainerDirectory {
  std::string name;  // trimmed, Windows-1252
  std::vector<ContainerDirectory> directories;
  std::vector<TFileEntry> files;

  bool empty() const { return directories.empty() && files.empty(); }
};

struct ContainerTree {
  std::vector<ContainerDirectory> roots;
};

ContainerTree readContainerTree(const ByteSource& source);

}  // namespace tolvane
