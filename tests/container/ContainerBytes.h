#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/ContainerTree.h"

// Lays out container bytes field by field, so that a test can build well-formed and
// malformed containers alike.
namespace tolvane::testing {

class ContainerBytes {
public:
  ContainerBytes& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  // A 44-byte name field, NUL-padded; `raw` may hold any bytes.
  ContainerBytes& name(std::string_view raw) {
    std::string field(raw);
    field.resize(44, '\0');
    return text(field);
  }
  ContainerBytes& text(std::string_view raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  ContainerBytes& header(std::uint32_t rootCount, std::uint32_t kind = 377) {
    return u32(rootCount).u32(kind);
  }
  ContainerBytes& dirEntry(std::string_view entryName, std::uint32_t recordOffset) {
    return name(entryName).u32(recordOffset);
  }
  ContainerBytes& record(std::uint32_t parent, std::uint32_t dirCount, std::uint32_t fileCount) {
    return u32(parent).u32(dirCount).u32(fileCount);
  }
  ContainerBytes& fileEntry(std::string_view entryName, std::uint32_t offset, std::uint32_t size) {
    return name(entryName).u32(offset).u32(size);
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
};

// The tree as indented lines: "name/" for a directory, "name offset+size" for a file.
inline void describe(const ContainerDirectory& dir, const std::string& indent, std::string& out) {
  out += indent + dir.name + "/\n";
  for (const auto& sub : dir.directories) describe(sub, indent + "  ", out);
  for (const auto& file : dir.files)
    out += indent + "  " + file.name() + " " + std::to_string(file.DataOffset) + "+" +
           std::to_string(file.Size) + "\n";
}

inline std::string describe(const ContainerTree& tree) {
  std::string out;
  for (const auto& root : tree.roots) describe(root, "", out);
  return out;
}

}  // namespace tolvane::testing
