#pragma once

// One small file of each kind the window opens, built byte by byte, and the window with a
// scratch folder, for the tests of how files given from outside (command line, drop) find
// their page.
#include "TestFolder.h"

#include <QTabWidget>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "WindowTest.h"
#include "base/Files.h"
#include "container/ContainerBytes.h"
#include "rsr/RsrFormat.h"

namespace page_samples {

using Bytes = std::vector<std::uint8_t>;

inline Bytes le32s(std::initializer_list<std::uint32_t> words) {
  tolvane::testing::ContainerBytes bytes;
  for (const auto word : words) bytes.u32(word);
  return bytes.bytes();
}

// `size` bytes with the RSRC2 magic word at 0x8000 and 1 x 1 pictures: an RSRC2 file without
// frames or sounds whose pictures are empty items.
inline Bytes rsrc2Like(std::size_t size) {
  Bytes bytes(size, 0);
  const auto header = le32s({0x5A5B5C5D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
  std::copy(header.begin(), header.end(), bytes.begin() + 0x8000);
  return bytes;
}

// A container whose System root holds one five-byte file.
inline Bytes smallContainer() {
  tolvane::testing::ContainerBytes bytes;
  bytes.header(1, 1).dirEntry("System", 64).u32(136).u32(0);
  bytes.record(0, 0, 1).fileEntry("a.txt", 128, 5).text(std::string("hello\0\0\0", 8));
  return bytes.bytes();
}

// An archive of one 2 x 2 image at BitFormat 16.
inline Bytes smallArchive() {
  Bytes bytes = le32s({0, 256, 1, /* index */ 256, 0, 28, 48,
                       /* image header */ 0, 0, 8, 0, 2, 2, 16, 0, 0, 28});
  bytes.insert(bytes.end(), {0x1F, 0x00, 0xC0, 0x07, 0x00, 0xF8, 0xDF, 0xFF});
  return bytes;
}

inline Bytes smallTable() {
  tolvane::RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 1;
  table.Header.Langs = {{0, 0, 0, 1}};
  table.RSRStrings = {{"Menu", "Exit"}};
  return tolvane::WriteRSR(table);
}

class PageFilesTest : public WindowTest {
protected:
  TestFolder folder_;
  QString write(const std::string& name, const Bytes& bytes) {
    tolvane::writeWholeFile(folder_.path() / name, bytes);
    return pathText(name);
  }
  QString pathText(const std::string& name) const {
    return QString::fromStdString((folder_.path() / name).string());
  }
  QString currentPage() { return find<QTabWidget>("PageControl1")->currentWidget()->objectName(); }
};

}  // namespace page_samples
