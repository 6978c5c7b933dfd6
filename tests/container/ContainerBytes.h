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

// Root/{a, b}: both entries name one record, which holds inner/deep.bin and s.txt, so the
// tree lists inner, deep.bin and s.txt under a and again under b. 349 bytes.
inline ContainerBytes sharedRecordContainer() {
  ContainerBytes c;
  c.header(1).dirEntry("Root", 56);                    // 0, 8
  c.record(0, 2, 0).dirEntry("a", 164).dirEntry("b", 164);  // 56: two entries, one record
  c.record(56, 1, 1).dirEntry("inner", 276);           // 164: the shared record
  c.fileEntry("s.txt", 340, 6);                        // 224
  c.record(164, 0, 1).fileEntry("deep.bin", 346, 3);   // 276
  c.text("shared").text("xyz");                        // 340
  return c;
}

// `levels` records, each naming the next one twice (x and y), the last one holding the file
// f: the tree would list 2 + 4 + ... + 2^(levels-1) directories and 2^(levels-1) copies of f.
// 120 + 108 * (levels - 1) bytes, and the padding.
// `padding` zero bytes follow, so that the file may be as large as a test needs.
inline ContainerBytes doublingContainer(std::uint32_t levels, std::uint32_t padding = 0) {
  ContainerBytes c;
  c.header(1).dirEntry("Bomb", 56);
  for (std::uint32_t level = 1; level < levels; ++level) {
    const auto next = c.size() + 108;
    c.record(0, 2, 0).dirEntry("x", next).dirEntry("y", next);
  }
  c.record(0, 0, 1).fileEntry("f", 0, 4);
  return c.text(std::string(padding, '\0'));
}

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
