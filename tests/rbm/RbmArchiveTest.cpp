/*
 * Tests the reading of RBM archives that are laid out in memory, from the field order of the
 * records up to decoded pictures. The archive tests build bytes with the helpers of RbmBytes.h,
 * open them with RbmArchive::open and then ask for the index, for inspect() or for decodeImage().
 * Calls count images from 0, while error texts count them from 1, so index 1 is reported as "RBM
 * image 2". Error texts are compared whole, with offsets and sizes that follow from the layout, so
 * a change to a test image's size or to the order of the images changes the expected numbers too.
 */
#include "rbm/RbmArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/LittleEndian.h"
#include "rbm/RbmBytes.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Fields;
using testing::patternPicture;
using testing::rbmArchive;
using testing::rbmImage;
using testing::RbmImage;

// For decodes that should have nothing to report: a message marks the test as failed but lets it
// run on.
const CodecMessageSink kNoMessage = [](CodecMessage m) { ADD_FAILURE() << "codec message " << int(m); };

TEST(RbmRecordsTest, FieldsAreReadAndWrittenInFileOrder) {
  const Bytes header = Fields{}.u32(0).u32(256).u32(3).bytes;
  const Bytes entry = Fields{}.u32(256).u32(0xDEADBEEF).u32(60).u32(240).bytes;
  const Bytes image = Fields{}
                          .u32(7)           // ID
                          .u32(8)           // Num
                          .u32(200)         // ImageDataSize
                          .u32(1)           // Compressed
                          .u32(10)          // Width
                          .u32(20)          // Height
                          .u32(272)         // BitFormat
                          .u32(2)           // Transparent
                          .u32(0x12345678)  // HeaderSpare
                          .u32(28)          // Unknown3
                          .bytes;
  EXPECT_EQ(TRBMHeader::read(header), (TRBMHeader{0, 256, 3}));
  EXPECT_EQ(TRBMIndexEntry::read(entry), (TRBMIndexEntry{256, 0xDEADBEEF, 60, 240}));
  const auto read = TRBMImageHeader::read(image);
  EXPECT_EQ(read, (TRBMImageHeader{7, 8, 200, 1, 10, 20, 272, 2, 0x12345678, 28}));
  // 272 is 0x110, and its low byte 0x10 is 16; the field itself keeps the full 272, as the
  // comparison above shows.
  EXPECT_EQ(read.codecBitFormat(), 16);

  // The three records are written over each other at the start of one buffer, smallest first (12,
  // 16, 40 bytes). A field that write() left out would keep 0xEE or a value of the record before,
  // which differs from the new one at each position.
  Bytes out(40, 0xEE);
  TRBMHeader::read(header).write(out);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), header);
  TRBMIndexEntry::read(entry).write(out);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), entry);
  read.write(out);
  EXPECT_EQ(out, image);
}

// open() has three results: an archive, an empty optional when one of the first two words is
// wrong, and an Error when the header or the index does not fit in the file. The case with first
// word 1 and count 0xFFFFFFFF would meet both of the last two and has to give the empty optional.
TEST(RbmArchiveTest, OpenChecksTheHeaderBeforeItReadsTheIndex) {
  enum Outcome { Opens, FailsCheck, Refused };
  struct Case {
    const char* name;
    Bytes bytes;
    Outcome outcome;
    // Compared when the case opens; message is compared when it is refused.
    std::size_t images;
    std::string message;
  };
  // The index takes 16 bytes an image from offset 12. For 0xFFFFFFFF images that is 68719476720
  // bytes, a product that 32 bits would cut to 4294967280, so the text also proves the wider
  // arithmetic. Two images need 32 bytes, and 24 behind the header leave the file at 36. Entries
  // of zeros open, because entry markers are left to inspect().
  const Case cases[] = {
      {"no images", Fields{}.u32(0).u32(256).u32(0).bytes, Opens, 0, ""},
      {"entries of zeros and nothing behind them", Fields{}.u32(0).u32(256).u32(2).zeros(32).bytes, Opens, 2, ""},
      {"first word 1", Fields{}.u32(1).u32(256).u32(0).bytes, FailsCheck, 0, ""},
      {"second word 0x200", Fields{}.u32(0).u32(0x200).u32(0).bytes, FailsCheck, 0, ""},
      {"failed check with a count beyond the file", Fields{}.u32(1).u32(256).u32(0xFFFFFFFF).bytes,
       FailsCheck, 0, ""},
      {"count 0xFFFFFFFF", Fields{}.u32(0).u32(256).u32(0xFFFFFFFF).zeros(100).bytes, Refused, 0,
       "x.rbm: not an RBM archive: the index of 4294967295 images runs past the end of the file "
       "(offset 12, 68719476720 bytes, file 112 bytes)"},
      {"index cut in the middle", Fields{}.u32(0).u32(256).u32(2).zeros(24).bytes, Refused, 0,
       "x.rbm: not an RBM archive: the index of 2 images runs past the end of the file "
       "(offset 12, 32 bytes, file 36 bytes)"},
      {"shorter than the header", Fields{}.u32(0).zeros(1).bytes, Refused, 0,
       "x.rbm: not an RBM archive: the header runs past the end of the file (offset 0, 12 bytes, "
       "file 5 bytes)"},
      {"empty file", {}, Refused, 0,
       "x.rbm: not an RBM archive: the header runs past the end of the file (offset 0, 12 bytes, "
       "file 0 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.outcome == Refused) {
      try {
        RbmArchive::open(c.bytes, "x.rbm");
        ADD_FAILURE() << "opened";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      // Nothing was opened, so the checks on an archive below do not apply.
      continue;
    }
    const auto archive = RbmArchive::open(c.bytes, "x.rbm");
    ASSERT_EQ(archive.has_value(), c.outcome == Opens);
    // A case that fails the check passes the assertion with an empty optional, which must not be
    // dereferenced.
    if (archive) {
      EXPECT_EQ(archive->imageCount(), c.images);
      EXPECT_EQ(archive->header().ImageCount, c.images);
    }
  }
}

TEST(RbmArchiveTest, OpenReadsTheIndexInFileOrder) {
  auto first = rbmImage(patternPicture(3, 2, PixelFormat::Rgb565), 16);
  // The second image keeps the default 0, so a spare value read from the wrong entry shows.
  first.entrySpare = 77;
  const auto second = rbmImage(patternPicture(2, 2, PixelFormat::Bgr0), 18);
  const auto archive = RbmArchive::open(rbmArchive({first, second}), "x.rbm");
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->imageCount(), 2u);
  // Records start behind the header and two entries: 12 + 2 x 16 = 44. The first is 40 bytes of
  // header and 6 pixels of 2 bytes, 52 in all, so the second starts at 96. That one has 4 pixels
  // of 4 bytes, 56 in all, and the file ends at 152.
  EXPECT_EQ(archive->index()[0], (TRBMIndexEntry{256, 77, 44, 52}));
  EXPECT_EQ(archive->index()[1], (TRBMIndexEntry{256, 0, 96, 56}));
  EXPECT_EQ(archive->imageHeader(1), second.header);
  EXPECT_EQ(archive->bytes().size(), 152u);
}

// Image 2 of an archive whose image 1 is sound, changed by the case.
struct InspectCase {
  const char* name;
  // Runs before the layout: the record's length follows the pixels, but RecordSize follows
  // ImageDataSize, so a case can make the two disagree. Null leaves the image as it is.
  std::function<void(RbmImage&)> changeImage;
  std::function<void(Bytes&)> changeBytes;  // after the archive is laid out (image 2's entry at 28)
  RbmImageStatus status;
  // Whether inspect() got as far as the image header; false when the entry is rejected or the
  // header lies outside the file.
  bool headerRead;
  std::string problem;
};

// With image 2 unchanged in length, image 1's record lies at 44 (40 + 8 bytes), image 2's at 92,
// its pixel data at 132 (24 bytes), and the file ends at 156. The expected texts below rest on
// these numbers.
Bytes archiveFor(const InspectCase& c) {
  auto second = rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16);
  if (c.changeImage) c.changeImage(second);
  auto bytes = rbmArchive({rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16), second});
  if (c.changeBytes) c.changeBytes(bytes);
  return bytes;
}

// Cases with two things wrong pin the order of the checks: the entry marker comes before the
// header is read, then Unknown3, then the extent of the pixel data, then BitFormat.
TEST(RbmArchiveTest, InspectMakesTheBrowsersChecksInTheirOrder) {
  constexpr std::size_t kEntry2 = 12 + 16;
  // The offset is the third field of an entry, 8 bytes in, so this overwrites bytes 36 to 39 and
  // leaves the record where it was.
  const auto setOffset = [](std::uint32_t offset) {
    return [offset](Bytes& b) { writeU32le(b, kEntry2 + 8, offset); };
  };
  // The extents are tight: 25 bytes from 132 end at 157, one past the file. An offset of
  // 0xFFFFFFFF plus 40 would wrap to 39 in 32 bits and seem to fit. 4096 x 4096 is 16777216
  // pixels, well below the limit of 268435456, so it takes the comparison with the 24 bytes of
  // data to refuse it.
  const InspectCase cases[] = {
      {"sound", nullptr, nullptr, RbmImageStatus::Ok, true, ""},
      {"BitFormat 272 is 16 in its low byte", [](RbmImage& i) { i.header.BitFormat = 272; }, nullptr,
       RbmImageStatus::Ok, true, ""},
      {"no pixel data", [](RbmImage& i) { i.header.ImageDataSize = 0; i.pixels.clear(); }, nullptr,
       RbmImageStatus::Ok, true, ""},
      {"entry marker 0", [](RbmImage& i) { i.entryMarker = 0; }, nullptr, RbmImageStatus::EntryCheck, false,
       "RBM image 2: its index entry's EntryMarker is 0, not 256"},
      {"entry marker 0 and a header past the end", [](RbmImage& i) { i.entryMarker = 0; }, setOffset(5000),
       RbmImageStatus::EntryCheck, false, "RBM image 2: its index entry's EntryMarker is 0, not 256"},
      {"Unknown3 27", [](RbmImage& i) { i.header.Unknown3 = 27; }, nullptr, RbmImageStatus::ImageCheck, true,
       "RBM image 2: its image header's Unknown3 is 27, not 28"},
      {"Unknown3 29 and pixel data past the end",
       [](RbmImage& i) {
         // The data would end at 132 + 400 = 532, beyond 156, but Unknown3 is judged first and
         // decides the status.
         i.header.Unknown3 = 29;
         i.header.ImageDataSize = 400;
       },
       nullptr, RbmImageStatus::ImageCheck, true, "RBM image 2: its image header's Unknown3 is 29, not 28"},
      {"BitFormat 17", [](RbmImage& i) { i.header.BitFormat = 17; }, nullptr, RbmImageStatus::BadBitFormat,
       true, "RBM image 2: its BitFormat 17 is neither 16 nor 18 in its low 8 bits"},
      {"BitFormat 17 and pixel data past the end",
       [](RbmImage& i) {
         // Here the extent wins: the status is ReadError, not BadBitFormat, because the data is
         // found missing before BitFormat is judged.
         i.header.BitFormat = 17;
         i.header.ImageDataSize = 400;
       },
       nullptr, RbmImageStatus::ReadError, true,
       "RBM image 2: pixel data runs past the end of the file (offset 132, 400 bytes, file 156 bytes)"},
      {"header past the end", nullptr, setOffset(150), RbmImageStatus::ReadError, false,
       "RBM image 2: the image header runs past the end of the file (offset 150, 40 bytes, file 156 bytes)"},
      {"header at the largest offset", nullptr, setOffset(0xFFFFFFFF), RbmImageStatus::ReadError, false,
       "RBM image 2: the image header runs past the end of the file (offset 4294967295, 40 bytes, "
       "file 156 bytes)"},
      {"pixel data one byte too long", [](RbmImage& i) { i.header.ImageDataSize = 25; }, nullptr,
       RbmImageStatus::ReadError, true,
       "RBM image 2: pixel data runs past the end of the file (offset 132, 25 bytes, file 156 bytes)"},
      {"width 0", [](RbmImage& i) { i.header.Width = 0; }, nullptr, RbmImageStatus::ReadError, true,
       "RBM image 2: Picture size 0 x 3 is outside 1 to 65535 pixels per side"},
      {"more than 256 M pixels", [](RbmImage& i) { i.header.Width = i.header.Height = 65535; }, nullptr,
       RbmImageStatus::ReadError, true,
       "RBM image 2: Picture size 65535 x 65535 is above the limit of 268435456 pixels"},
      {"more pixels than its data can describe", [](RbmImage& i) { i.header.Width = i.header.Height = 4096; },
       nullptr, RbmImageStatus::ReadError, true,
       "RBM image 2: Picture size 4096 x 4096 (16777216 pixels) is out of all proportion to its 24 bytes of "
       "pixel data, which can describe at most 6138 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening succeeds for the damaged images too, since open() leaves the records to inspect().
    const auto archive = RbmArchive::open(archiveFor(c), "x.rbm");
    ASSERT_TRUE(archive);
    const auto info = archive->inspect(1);
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.problem, c.problem);
    // The entry is handed back whatever the status, so a caller can show it for an image that was
    // rejected.
    EXPECT_EQ(info.entry, archive->index()[1]);
    EXPECT_EQ(info.header.has_value(), c.headerRead);
    EXPECT_EQ(archive->inspect(0).status, RbmImageStatus::Ok);
  }
}

TEST(RbmArchiveTest, DecodeTakesEachImagesOwnPixelsAndSize) {
  const auto first = rbmImage(patternPicture(5, 3, PixelFormat::Rgb565, 1), 16, true);
  auto second = rbmImage(patternPicture(3, 4, PixelFormat::Rgb565, 2), 16);
  // 256 + 16: the decoder has to be given the low byte, hence the separate bitFormat column below.
  second.header.BitFormat = 272;
  const auto third = rbmImage(patternPicture(2, 3, PixelFormat::Bgr0, 3), 18);
  auto empty = rbmImage(patternPicture(3, 2, PixelFormat::Rgb565), 16);
  // Both the size and the pixels have to go: rbmArchive() takes RecordSize from the one and the
  // bytes it writes from the other.
  empty.header.ImageDataSize = 0;
  empty.pixels.clear();
  const auto archive = RbmArchive::open(rbmArchive({first, second, third, empty}), "x.rbm");
  ASSERT_TRUE(archive);

  // Holds references, so the images above must outlive the table.
  const struct {
    const RbmImage& image;
    std::uint8_t bitFormat;
  } expected[] = {{first, 16}, {second, 16}, {third, 18}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto& image = expected[k].image;
    const auto picture = archive->decodeImage(k, archive->imageHeader(k), kNoMessage);
    ASSERT_TRUE(picture);
    // The reference is the codec run directly on the pixels that went in, so this checks which
    // bytes, format and size the archive passes on, not the codec itself.
    EXPECT_EQ(*picture, *DecodeBitmap(image.pixels, expected[k].bitFormat, image.header.Width,
                                      image.header.Height, kNoMessage));
  }

  // No pixel data: an all-white picture of the header's size, nothing taken from elsewhere.
  const auto white = archive->decodeImage(3, archive->imageHeader(3), kNoMessage);
  ASSERT_TRUE(white);
  EXPECT_EQ(*white, Picture(3, 2, PixelFormat::Rgb565));
}

// Decoding fails in two ways: an unknown BitFormat sends a message to the sink and returns
// nothing, while a size or an extent that cannot be right throws an Error and sends no message.
TEST(RbmArchiveTest, DecodeFailures) {
  auto odd = rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16);
  odd.header.BitFormat = 17;
  auto huge = rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16);
  huge.header.Width = huge.header.Height = 65535;
  auto cut = rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16);
  // The data starts at 172 + 40 = 212 and the file ends at 276, so 64 bytes would still fit, taken
  // from the next record; 100 do not.
  cut.header.ImageDataSize = 100;
  auto bomb = rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 18);
  bomb.header.Width = bomb.header.Height = 4096;
  // The order fixes the offsets in the texts: the index ends at 76, the first three records take
  // 48 bytes each and the last 56.
  const auto archive = RbmArchive::open(rbmArchive({odd, huge, cut, bomb}), "x.rbm");
  ASSERT_TRUE(archive);

  std::vector<CodecMessage> shown;
  const CodecMessageSink record = [&](CodecMessage m) { shown.push_back(m); };
  EXPECT_FALSE(archive->decodeImage(0, archive->imageHeader(0), record));
  // Comparing the whole vector also proves that the message came once.
  EXPECT_EQ(shown, std::vector<CodecMessage>{kDecodeUnknownFormat});

  const struct {
    std::size_t k;
    std::string message;
  } failures[] = {
      {1, "RBM image 2: Picture size 65535 x 65535 is above the limit of 268435456 pixels"},
      {2, "RBM image 3: pixel data runs past the end of the file (offset 212, 100 bytes, file 276 bytes)"},
      {3, "RBM image 4: Picture size 4096 x 4096 (16777216 pixels) is out of all proportion to its 16 bytes of "
          "pixel data, which can describe at most 4 pixels"},
  };
  for (const auto& f : failures) {
    try {
      archive->decodeImage(f.k, archive->imageHeader(f.k), kNoMessage);
      ADD_FAILURE() << "decoded image " << f.k;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
    }
  }
}

}  // namespace
}  // namespace tolvane
