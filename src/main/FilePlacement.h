#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Which page of the window opens a file named on the command line.
enum class FilePage { Explorer, Rbm, Rsrc2, Rsr, Unknown };

// The start of a file (at most 0x8004 bytes, enough for the RSRC2 magic) and its size.
struct FileHead {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
};

// The head of a regular file, read through the file layer; Error naming the file for
// anything else (a pipe or device is refused before it is opened).
FileHead readFileHead(const std::filesystem::path& path);

// Decides by content, then by name: the RSRC2 magic at 0x8000, the RBM header (0, 256), the
// name's extension (.bin and .cnt containers, .rbm, .rsr), and last the RSR version byte 1.
// A container's first byte is usually 1 as well, so that byte only decides for a name the
// extensions do not place.
FilePage placeFile(const FileHead& head, const std::filesystem::path& name);
