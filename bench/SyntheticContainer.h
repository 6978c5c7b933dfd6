/*
 * Builds a container image in one forward pass: the header and root entry, the root's record, one
 * record per folder, then the file data. All offsets are computed from the two counts before
 * anything is written, so the order of the writes must match that arithmetic. The sums are 32-bit,
 * so the counts must keep the whole image below 4 GiB.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteStream.h"
#include "container/ContainerFormat.h"

// A container of `directories` folders below one root, each holding `filesPerDirectory`
// files of 4 bytes with names of ten kinds, laid out as the builder lays it out.
inline std::vector<std::uint8_t> syntheticContainer(std::uint32_t directories,
                                                    std::uint32_t filesPerDirectory) {
  using namespace tolvane;
  static constexpr std::array<std::string_view, 10> kinds = {
      ".txt", ".bmp", ".png", ".mp3", ".ini", ".jad", ".bin", ".xml", "", ".html"};
  const std::uint32_t rootRecord = 64;
  const std::uint32_t rootSize = 12 + 48 * directories;
  const std::uint32_t directorySize = 12 + 52 * filesPerDirectory;
  // With 100 folders of 1000 files: 64 + 4812 + 100 * 52012 = 5206076.
  const std::uint32_t dataStart = rootRecord + rootSize + directories * directorySize;
  ByteStream out;
  TContainerHeader{1, 377}.write(out);
  TDirEntry{nameField("Root"), rootRecord}.write(out);
  // The end of the data, which `data` reaches after the last file.
  out.writeU32le(dataStart + 4 * directories * filesPerDirectory);
  out.writeU32le(0);
  TDirRecord{0, directories, 0}.write(out);
  for (std::uint32_t d = 0; d < directories; ++d)
    TDirEntry{nameField("dir" + std::to_string(d)), rootRecord + rootSize + d * directorySize}.write(out);
  std::uint32_t data = dataStart;
  for (std::uint32_t d = 0; d < directories; ++d) {
    TDirRecord{rootRecord, 0, filesPerDirectory}.write(out);
    // `data` runs on across folders, so no two files share bytes.
    for (std::uint32_t f = 0; f < filesPerDirectory; ++f, data += 4) {
      const auto name = "file" + std::to_string(f) + std::string(kinds[f % kinds.size()]);
      TFileEntry{nameField(name), data, 4}.write(out);
    }
  }
  out.resize(data);
  return std::move(out).release();
}
