// Container reader: any bytes either read as a tree or fail with an Error; the bytes of
// every file that lies inside the container can be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/Errors.h"
#include "container/ContainerTree.h"

namespace {

void readFiles(const tolvane::ByteSource& source, const tolvane::ContainerDirectory& dir) {
  for (const auto& sub : dir.directories) readFiles(source, sub);
  for (const auto& file : dir.files) {
    if (!file.fitsIn(source.size())) continue;
    if (source.bytesAt(file.DataOffset, file.Size).size() != file.Size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tolvane::MemorySource source(std::span<const std::uint8_t>(data, size));
  try {
    const auto tree = tolvane::readContainerTree(source);
    for (const auto& root : tree.roots) readFiles(source, root);
  } catch (const tolvane::Error&) {
  }
  return 0;
}
