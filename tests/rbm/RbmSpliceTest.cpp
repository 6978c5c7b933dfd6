#include "rbm/RbmSplice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/LittleEndian.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmBytes.h"
#include "ZeroPages.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Fields;
using testing::imageHeader;
using testing::threeImages;

Bytes stream(std::size_t count, std::uint8_t seed) { return Fields{}.pixels(count, seed).bytes; }

Bytes toBytes(std::span<const std::uint8_t> span) { return Bytes(span.begin(), span.end()); }

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RbmSpliceTest, ALongerStreamForTheSecondOfThreeImagesMovesTheThird) {
  const auto before = threeImages();
  ASSERT_EQ(before.size(), 530u);
  const auto newPixels = stream(160, 0xA0);

  auto front = slice(before, 0, 340);
  writeU32le(front, 12 + 16 + 12, 200);  // entry 2's RecordSize: 40 + 160
  writeU32le(front, 12 + 32 + 8, 500);   // entry 3's ImageOffset: 440 + 60
  writeU32le(front, 300 + 8, 160);       // image 2's ImageDataSize
  const auto expected = joined({front, newPixels, slice(before, 440, 530)});

  const auto after = SpliceRBM(before, 1, newPixels);
  EXPECT_EQ(after.size(), 590u);
  EXPECT_EQ(after, expected);
}

TEST(RbmSpliceTest, AStreamOfTheOldLengthOverwritesOnlyThePixels) {
  const auto before = threeImages();
  const auto newPixels = stream(100, 0xC0);
  const auto after = SpliceRBM(before, 1, newPixels);
  EXPECT_EQ(after, joined({slice(before, 0, 340), newPixels, slice(before, 440, 530)}));
}

// Every image other than k reads back with the same header and pixels, image k with the new
// pixels; the header and every entry field but those a splice sets are as before.
void expectOtherImagesKept(const Bytes& before, const Bytes& after, std::size_t k, const Bytes& newPixels) {
  const auto old = RbmArchive::open(before, "before");
  const auto now = RbmArchive::open(after, "after");
  ASSERT_TRUE(old && now);
  EXPECT_EQ(now->header(), old->header());
  const auto oldLength = old->imageHeader(k).ImageDataSize;
  for (std::size_t j = 0; j < old->imageCount(); ++j) {
    SCOPED_TRACE(j);
    const auto& was = old->index()[j];
    const auto& is = now->index()[j];
    EXPECT_EQ(is.EntryMarker, was.EntryMarker);
    EXPECT_EQ(is.EntrySpare, was.EntrySpare);
    auto header = old->imageHeader(j);
    if (j == k) {
      EXPECT_EQ(is.ImageOffset, was.ImageOffset);
      EXPECT_EQ(is.RecordSize, newPixels.size() == oldLength ? was.RecordSize : newPixels.size() + 40);
      header.ImageDataSize = static_cast<std::uint32_t>(newPixels.size());
      EXPECT_EQ(toBytes(now->pixelData(j, header)), newPixels);
    } else {
      EXPECT_EQ(is.RecordSize, was.RecordSize);
      EXPECT_EQ(toBytes(now->pixelData(j, header)), toBytes(old->pixelData(j, header)));
    }
    EXPECT_EQ(now->imageHeader(j), header);
  }
  EXPECT_EQ(after.size(), before.size() - oldLength + newPixels.size());
}

TEST(RbmSpliceTest, ChangedLengthsKeepEveryOtherImage) {
  const struct {
    const char* name;
    std::size_t k;
    std::size_t length;
    std::vector<std::uint32_t> offsets;
  } cases[] = {
      {"first image shorter", 0, 50, {60, 150, 290}},
      {"first image longer", 0, 1000, {60, 1100, 1240}},
      {"second image emptied", 1, 0, {60, 300, 340}},
      {"last image longer", 2, 80, {60, 300, 440}},
      {"last image shorter", 2, 2, {60, 300, 440}},
  };
  const auto before = threeImages();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto newPixels = stream(c.length, 0x33);
    const auto after = SpliceRBM(before, c.k, newPixels);
    expectOtherImagesKept(before, after, c.k, newPixels);
    const auto index = readRBMIndex(after, readRBMHeader(after));
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(index[j].ImageOffset, c.offsets[j]) << j;
    if (c.k == 2) {
      EXPECT_EQ(slice(after, after.size() - c.length, after.size()), newPixels) << "ends with them";
    }
  }
}

TEST(RbmSpliceTest, TheOnlyImageOfAnArchiveGrows) {
  // A white picture packs into one run: 4 bytes of pixel data.
  const auto before =
      testing::rbmArchive({testing::rbmImage(Picture(4, 4, PixelFormat::Rgb565), kBitFormat16, true)});
  const auto newPixels = stream(32, 0x10);
  ASSERT_LT(before.size() - 12 - 16 - 40, newPixels.size());
  const auto after = SpliceRBM(before, 0, newPixels);
  expectOtherImagesKept(before, after, 0, newPixels);
  EXPECT_EQ(slice(after, 68, after.size()), newPixels);
}

const Bytes gap = {'G', 'A', 'P', '!'};
const Bytes tail = {'T', 'A', 'I', 'L', '.'};

// Four images: records out of index order with a gap before two of them and a tail behind
// the last, and image 4's entry at `strayOffset`, far beyond the file.
Bytes outOfOrder(std::uint32_t strayOffset) {
  return Fields{}
      .u32(0).u32(256).u32(4)
      .u32(256).u32(1).u32(136).u32(88)       // image 1: the middle record
      .u32(256).u32(2).u32(76).u32(56)        // image 2: the first record
      .u32(256).u32(3).u32(228).u32(48)       // image 3: the last record
      .u32(0).u32(4).u32(strayOffset).u32(0)  // image 4: nowhere
      .raw(imageHeader(2, 16, 4, 2)).pixels(16, 2)  // at 76
      .raw(gap)                                     // at 132
      .raw(imageHeader(1, 48, 4, 6)).pixels(48, 1)  // at 136
      .raw(gap)                                     // at 224
      .raw(imageHeader(3, 8, 2, 2)).pixels(8, 3)    // at 228
      .raw(tail)                                    // at 276
      .bytes;
}

// Records out of index order, a gap between two of them, bytes behind the last one and an
// entry that points far beyond the file: whatever lies behind the replaced pixels moves
// with them, whatever lies before them stays, and nothing is lost.
TEST(RbmSpliceTest, RecordsOutOfOrderMoveByWhereTheyLie) {
  const auto bytes = outOfOrder(0xFFFFFFF0);
  ASSERT_EQ(bytes.size(), 281u);

  const auto newPixels = stream(80, 0x70);  // 32 bytes more
  const auto after = SpliceRBM(bytes, 0, newPixels);
  const auto index = readRBMIndex(after, readRBMHeader(after));
  EXPECT_EQ(index[0].ImageOffset, 136u);
  EXPECT_EQ(index[1].ImageOffset, 76u);
  EXPECT_EQ(index[2].ImageOffset, 260u);
  EXPECT_EQ(index[3].ImageOffset, 0x10u) << "moved modulo 2^32";
  EXPECT_EQ(slice(after, 132, 136), gap);
  EXPECT_EQ(slice(after, 256, 260), gap);
  EXPECT_EQ(slice(after, 308, 313), tail);
  ASSERT_EQ(after.size(), 313u);

  const auto archive = RbmArchive::open(after, "after");
  ASSERT_TRUE(archive);
  for (std::size_t j : {1u, 2u}) {
    const auto was = readRBMImageHeader(bytes, j, readRBMIndex(bytes, readRBMHeader(bytes))[j]);
    EXPECT_EQ(archive->imageHeader(j), was);
  }
  EXPECT_EQ(toBytes(archive->pixelData(0, archive->imageHeader(0))), newPixels);
}

TEST(RbmSpliceTest, RefusesWhatItCannotSpliceSafely) {
  const auto sound = threeImages();
  auto insideIndex = sound;
  writeU32le(insideIndex, 12 + 8, 12);
  auto headerPastEnd = sound;
  writeU32le(headerPastEnd, 12 + 8, 520);
  auto pixelsPastEnd = sound;
  writeU32le(pixelsPastEnd, 440 + 8, 51);
  auto indexTooLong = sound;
  writeU32le(indexTooLong, 8, 40);
  auto runsOn = sound;
  writeU32le(runsOn, 60 + 8, 201);  // into the first byte of image 2's header
  const struct {
    const char* name;
    const Bytes& archive;
    std::size_t k;
    std::string message;
  } cases[] = {
      {"no such image", sound, 3, "There is no RBM image 4: the archive has 3 images"},
      {"record inside the index", insideIndex, 0,
       "RBM image 1: its record at offset 12 lies inside the header and index (60 bytes)"},
      {"image header past the end", headerPastEnd, 0,
       "RBM image 1: the image header runs past the end of the file (offset 520, 40 bytes, file 530 bytes)"},
      {"pixel data past the end", pixelsPastEnd, 2,
       "RBM image 3: pixel data runs past the end of the file (offset 480, 51 bytes, file 530 bytes)"},
      {"index past the end", indexTooLong, 0,
       "the index of 40 images runs past the end of the file (offset 12, 640 bytes, file 530 bytes)"},
      {"data running into the next record", runsOn, 0,
       "RBM image 1: its record (offset 60, 241 bytes) overlaps the record of RBM image 2 (offset 300, 140 "
       "bytes): replacing it would change RBM image 2 too"},
      {"the record the data runs into", runsOn, 1,
       "RBM image 2: its record (offset 300, 140 bytes) overlaps the record of RBM image 1 (offset 60, 241 "
       "bytes): replacing it would change RBM image 1 too"},
  };
  for (const auto& c : cases) {
    for (const std::size_t length : {std::size_t{50}, std::size_t{51}, std::size_t{500}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
      try {
        SpliceRBM(c.archive, c.k, stream(length, 0));
        ADD_FAILURE() << "spliced";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

Bytes spliceAll(const Bytes& archive, const std::vector<RbmReplacement>& replacements) {
  return RbmSplice(archive, replacements).bytes();
}

// Images 1 and 3 of the three: the first 50 bytes shorter, the last 30 bytes longer.
TEST(RbmSpliceTest, SeveralImagesAreSplicedInOnePass) {
  const auto before = threeImages();
  const auto first = stream(150, 0xA0);
  const auto third = stream(80, 0xB0);

  auto front = slice(before, 0, 100);
  writeU32le(front, 12 + 12, 190);       // entry 1's RecordSize: 40 + 150
  writeU32le(front, 12 + 16 + 8, 250);   // entry 2's ImageOffset: 300 - 50
  writeU32le(front, 12 + 32 + 8, 390);   // entry 3's ImageOffset: 440 - 50
  writeU32le(front, 12 + 32 + 12, 120);  // entry 3's RecordSize: 40 + 80
  writeU32le(front, 60 + 8, 150);        // image 1's ImageDataSize
  auto middle = slice(before, 300, 480);
  writeU32le(middle, 140 + 8, 80);       // image 3's ImageDataSize
  const auto expected = joined({front, first, middle, third});

  EXPECT_EQ(spliceAll(before, {{0, first}, {2, third}}), expected);
  EXPECT_EQ(spliceAll(before, {{2, third}, {0, first}}), expected) << "in any order";
  EXPECT_EQ(expected.size(), 510u);
}

// Replacing images together gives what replacing them one after the other gives, on an
// archive with records out of index order, gaps, a tail and an entry beyond the file.
TEST(RbmSpliceTest, ASpliceOfSeveralImagesIsTheirSplicesOneAfterTheOther) {
  // Image 4's entry lies so far beyond the file that no move takes it round 2^32.
  const auto bytes = outOfOrder(0x80000000);
  const struct {
    const char* name;
    std::vector<std::size_t> images;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"all three longer", {0, 1, 2}, {80, 20, 9}},
      {"all three shorter", {2, 0, 1}, {0, 1, 15}},
      {"one longer, one shorter, one the same", {1, 2, 0}, {300, 2, 48}},
      {"the first and last records", {2, 1}, {100, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> streams;
    std::vector<RbmReplacement> replacements;
    auto oneByOne = bytes;
    for (std::size_t i = 0; i < c.images.size(); ++i) streams.push_back(stream(c.lengths[i], std::uint8_t(0x40 * i)));
    for (std::size_t i = 0; i < c.images.size(); ++i) {
      replacements.push_back({c.images[i], streams[i]});
      oneByOne = SpliceRBM(oneByOne, c.images[i], streams[i]);
    }
    EXPECT_EQ(spliceAll(bytes, replacements), oneByOne);
  }
}

TEST(RbmSpliceTest, RefusesASpliceOfSeveralImagesWhenAnyCannotBeSpliced) {
  auto runsOn = threeImages();
  writeU32le(runsOn, 300 + 8, 101);  // image 2's data runs into image 3's header
  const auto some = stream(10, 0);
  const struct {
    const char* name;
    Bytes archive;
    std::vector<RbmReplacement> replacements;
    std::string message;
  } cases[] = {
      {"an image twice", threeImages(), {{0, some}, {2, some}, {0, some}}, "RBM image 1: given new pixel data twice"},
      {"no such image", threeImages(), {{0, some}, {3, some}}, "There is no RBM image 4: the archive has 3 images"},
      {"an overlapping record", runsOn, {{0, some}, {2, some}},
       "RBM image 3: its record (offset 440, 90 bytes) overlaps the record of RBM image 2 (offset 300, 141 bytes): "
       "replacing it would change RBM image 2 too"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RbmSplice(c.archive, c.replacements);
      ADD_FAILURE() << "spliced";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Streams that each fit but together would pass 2^32 are refused before a byte is copied;
// the streams are pages that are never read.
TEST(RbmSpliceTest, SeveralImagesBeyond32BitOffsetsAreRefused) {
  const testing::ZeroPages huge(std::size_t{5} << 29);  // 2.5 GiB
  ASSERT_TRUE(huge.mapped());
  const std::vector<RbmReplacement> replacements = {{1, huge.bytes()}, {2, huge.bytes()}};
  try {
    RbmSplice(threeImages(), replacements);
    ADD_FAILURE() << "spliced";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the new pixel data of 2 images would make the archive 5368709500 bytes long, more than its 32-bit "
              "offsets can address");
  }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// An archive whose offsets would pass 2^32 is refused before anything is built; one that
// just fits is spliced. The streams are pages that are never read.
TEST(RbmSpliceTest, AnArchiveBeyond32BitOffsetsIsRefused) {
  const auto archive = testing::threeImages();  // 530 bytes, image 1 with 200 bytes of pixels
  const std::uint64_t kept = archive.size() - 200;
  const std::uint64_t most = 0xFFFFFFFFu;
  const struct {
    std::uint64_t length;
    const char* refusal;  // empty: spliced
  } cases[] = {
      {most - 40 + 1, "RBM image 1: 4294967256 bytes of pixel data would make the archive 4294967586 bytes long, "
                      "more than its 32-bit offsets can address"},
      {most - kept + 1, "RBM image 1: 4294966966 bytes of pixel data would make the archive 4294967296 bytes long, "
                        "more than its 32-bit offsets can address"},
      {most - kept, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const testing::ZeroPages stream(c.length);
    ASSERT_TRUE(stream.mapped());
    if (*c.refusal == '\0') {
      EXPECT_EQ(RbmSplice(archive, 0, stream.bytes()).size(), most);
      continue;
    }
    try {
      RbmSplice(archive, 0, stream.bytes());
      ADD_FAILURE() << "spliced";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal);
    }
  }
}

}  // namespace
}  // namespace tolvane
