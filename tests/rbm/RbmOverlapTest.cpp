/*
 * Checks how the records of an RBM archive are measured and found to overlap. Each test writes
 * 32-bit words into a sound archive, reads its header and index, and builds RbmRecords from both.
 * It then asks, image by image, for the overlapping record and the extent. Those calls count
 * images from 0, while the case names and the offsetOf helper count from 1.
 */
#include "rbm/RbmRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmBytes.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::threeImages;

// The three images' archive (records at 60, 300 and 440; 530 bytes) with 32-bit words
// changed: {position, value}.
Bytes changed(std::initializer_list<std::pair<std::size_t, std::uint32_t>> words, Bytes bytes = threeImages()) {
  for (const auto& [at, value] : words) writeU32le(bytes, at, value);
  return bytes;
}

// Position of an image's offset in the index: a 12-byte header, 16 bytes per entry, and the offset
// 8 bytes into its entry. Image 2 gives 12 + 16 + 8 = 36.
constexpr std::size_t offsetOf(std::size_t image) { return 12 + 16 * (image - 1) + 8; }  // image from 1
// The data size lies 8 bytes into the 40-byte image header and does not count that header. Writing
// 201 at 60 + 8 makes a record of 241 bytes, which ends at 301, one byte past the next record's
// start at 300.
constexpr std::size_t dataSizeAt(std::size_t record) { return record + 8; }

// Lengths need 64 bits: a data size of 0xFFFFFFFF plus the header is 4294967335. Where several
// records start at the same place, the lowest other image is named.
TEST(RbmOverlapTest, EachImageNamesTheOverlappingRecordThatStartsFirst) {
  const auto none = std::nullopt;
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<std::optional<std::size_t>> overlapping;  // by image, from 0
    std::vector<std::uint64_t> lengths;                   // of each record
  } cases[] = {
      {"back to back in index order", threeImages(), {none, none, none}, {240, 140, 90}},
      {"one byte into the next header", changed({{dataSizeAt(60), 201}}), {1, 0, none}, {241, 140, 90}},
      {"three entries at one record",
       changed({{offsetOf(2), 60}, {offsetOf(3), 60}}),
       {1, 0, 0},
       {240, 240, 240}},
      {"one record over the two behind it", changed({{dataSizeAt(60), 400}}), {1, 0, 0}, {440, 140, 90}},
      {"out of index order: image 3, in the middle, runs into image 1, the last",
       changed({{offsetOf(1), 440}, {offsetOf(2), 60}, {offsetOf(3), 300}, {dataSizeAt(300), 101}}),
       {2, none, 0},
       {90, 240, 141}},
      {"pixel data past the end of the file", changed({{dataSizeAt(300), 0xFFFFFFFF}}), {none, 2, 1},
       {240, 4294967335u, 90}},
      {"a header cut by the end of the file claims its 40 bytes",
       changed({{offsetOf(3), 528}, {dataSizeAt(300), 190}}),
       {none, 2, 1},
       {240, 230, 40}},
      {"a header past the end of the file", changed({{offsetOf(2), 0xFFFFFFF0}}), {none, none, none},
       {240, 40, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RbmRecords records(c.bytes, readRBMIndex(c.bytes, readRBMHeader(c.bytes)));
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(records.overlapping(k), c.overlapping[k]) << "image " << k + 1;
      EXPECT_EQ(records.extent(k).end - records.extent(k).start, c.lengths[k]) << "image " << k + 1;
    }
  }
}

// Unused entries of zeros point at the header, and an archive may hold thousands of images:
// neither makes a record of the usual layout overlap another.
TEST(RbmOverlapTest, UnusedEntriesAndManyImagesInTheUsualLayoutOverlapNothing) {
  std::vector<testing::RbmImage> images;
  // Widths run from 1 to 5 and the flag alternates, so the records are not all alike.
  for (std::uint32_t i = 0; i < 3000; ++i)
    images.push_back(testing::rbmImage(Picture(1 + i % 5, 1, PixelFormat::Rgb565), kBitFormat16, i % 2 == 0, i));
  auto bytes = testing::rbmArchive(images);
  for (std::size_t i = 0; i < 3000; i += 7) writeU32le(bytes, 12 + 16 * i + 8, 0);  // offset 0
  const RbmRecords records(bytes, readRBMIndex(bytes, readRBMHeader(bytes)));
  for (std::size_t k = 0; k < images.size(); ++k) {
    const auto other = records.overlapping(k);
    // Images 0, 7, 14 and so on now share offset 0. Image 0 cannot name itself and names 7; the
    // others name 0.
    if (k % 7 == 0)
      ASSERT_EQ(other, k == 0 ? 7u : 0u) << "the unused entries share their record";
    else
      ASSERT_EQ(other, std::nullopt) << k;
  }
}

}  // namespace
}  // namespace tolvane
