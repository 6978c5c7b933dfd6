// The device pixel codecs: worked examples, cut streams, unknown formats, round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/ImageUtils.h"
#include "PictureFixtures.h"
#include "base/Errors.h"

namespace tolvane {
namespace {

using testing::pictureOf;
using testing::pixelsOf;
using testing::words16;
using testing::words32;

// All four pixel words keep bit 5 clear, because a word with bit 5 set is read from a 16-bit
// stream as a run header. kA shows the masking: 0x1234 has the bit set and becomes 0x1214. A
// constant with the bit set would change the meaning of the streams built from it below.
constexpr std::uint16_t kA = 0x1234 & 0xFFDF;  // pixel words (bit 5 clear)
constexpr std::uint16_t kB = 0xA5C1;
constexpr std::uint16_t kC = 0x07C0;
constexpr std::uint16_t kD = 0xF81F;
// White as a 5-6-5 pixel holds it when the stream did not reach it. A white word read from a
// stream stays 0xFFDF, so the decode cases can tell a written pixel from an untouched one.
constexpr std::uint32_t kWhite565 = 0xFFFF;
constexpr std::uint32_t kWhite32 = 0x00FFFFFF;

// For calls that must raise no message. FAIL returns from the lambda alone, so the test is marked
// as failed but goes on after the codec call.
const CodecMessageSink kNoMessage = [](CodecMessage m) { FAIL() << "unexpected message " << int(m); };

std::vector<std::uint32_t> repeated(std::uint32_t value, std::size_t count) {
  return std::vector<std::uint32_t>(count, value);
}

// The pixels are given row by row as values of the stated format; the expected stream is given in
// bytes, the low byte of each word first.
struct EncodeCase {
  std::string name;
  std::uint32_t width, height;
  PixelFormat format;
  std::vector<std::uint32_t> pixels;
  std::uint8_t bitFormat;
  bool pack;
  std::vector<std::uint8_t> expected;
};
// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// struct. Without it a failing case would be printed as a dump of raw bytes instead of its name.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }


class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesTheExpectedStream) {
  const auto& c = GetParam();
  auto picture = pictureOf(c.width, c.height, c.format, c.pixels);
  const auto stream = EncodeBitmap(picture, c.bitFormat, c.pack, kNoMessage);
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(stream->bytes().begin(), stream->bytes().end()), c.expected);
  // The stream comes back positioned at its end, behind the last byte written.
  EXPECT_EQ(stream->position(), stream->size());
  // Encoding converts the caller's picture in place to the layout that goes with the bit format. A
  // caller that still needs the old pixels has to copy them first.
  EXPECT_EQ(picture.format(), c.bitFormat == 16 ? PixelFormat::Rgb565 : PixelFormat::Bgr0);
}

// A run header is the count times 64 plus 0x20: 16 pixels give 16 * 64 + 32 = 0x0420, and the
// longest count, 1023, gives 0xFFE0. A run of 1024 needs a second chunk, whose single pixel keeps
// its header 0x0060, while a run of one from the start is a bare word. At 18 bits each channel
// drops its two low bits: 0x10, 0x20, 0x30 become 4, 8, 12, and 4 << 12 | 8 << 6 | 12 is 0x420C.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, EncodeTest,
    ::testing::Values(
        EncodeCase{"Uniform4x4PacksToOneRun", 4, 4, PixelFormat::Rgb565, repeated(kA, 16), 16, true,
                   {0x20, 0x04, kA & 0xFF, kA >> 8}},
        EncodeCase{"TwoColoursPackToBareWords", 2, 1, PixelFormat::Rgb565, {kA, kB}, 16, true,
                   words16({kA, kB})},
        EncodeCase{"Run1023IsOneFullChunk", 1023, 1, PixelFormat::Rgb565, repeated(kB, 1023), 16, true,
                   words16({0xFFE0, kB})},
        EncodeCase{"Run1024LeavesAHeaderedRestOfOne", 1024, 1, PixelFormat::Rgb565, repeated(kB, 1024),
                   16, true, words16({0xFFE0, kB, 0x0060, kB})},
        EncodeCase{"Run2046IsTwoFullChunks", 1023, 2, PixelFormat::Rgb565, repeated(kC, 2046), 16, true,
                   words16({0xFFE0, kC, 0xFFE0, kC})},
        EncodeCase{"RunsCrossRowEnds", 3, 2, PixelFormat::Rgb565, {kA, kB, kC, kC, kC, kD}, 16, true,
                   words16({kA, kB, 0x00E0, kC, kD})},
        // Equal pixel words, different 5-6-5 values: the run breaks at the lowest green bit.
        EncodeCase{"LowGreenBitSplitsRuns", 2, 1, PixelFormat::Rgb565, {0x1234, 0x1214}, 16, true,
                   words16({0x1214, 0x1214})},
        EncodeCase{"OddWidthUnpadded16", 3, 2, PixelFormat::Rgb565, {kA, kB, kC, kD, kA, kB}, 16, false,
                   words16({kA, kB, kC, kD, kA, kB})},
        EncodeCase{"UnpackedClearsBit5", 2, 1, PixelFormat::Rgb565, {0xFFFF, 0x0020}, 16, false,
                   words16({0xFFDF, 0x0000})},
        EncodeCase{"PackIgnoredFor18", 3, 2, PixelFormat::Bgr0, repeated(0x00102030, 6), 18, true,
                   words32(std::vector<std::uint32_t>(6, 0x420C))},
        EncodeCase{"WhiteIs0xFFDF", 1, 1, PixelFormat::Bgr0, {kWhite32}, 16, false, words16({0xFFDF})},
        EncodeCase{"WhiteIs0x3FFFF", 1, 1, PixelFormat::Bgr0, {kWhite32}, 18, false, words32({0x3FFFF})},
        // Red 0x87 / 8 = 16, green 0x43 / 8 = 8 (times 64), blue 0x0F / 8 = 1.
        EncodeCase{"ThirtyTwoBitKeepsTopBits", 1, 1, PixelFormat::Bgr0, {0x0087430F}, 16, false,
                   words16({0x8201})},
        EncodeCase{"SixteenBitTo18", 1, 1, PixelFormat::Rgb565, {0xFFFF}, 18, false,
                   words32({(0x3E << 12) | (0x3F << 6) | 0x3E})}),
    [](const auto& info) { return info.param.name; });

// The expected pixels cover the whole picture, in the format the decoder chooses, so those the
// stream does not reach must be listed as white.
struct DecodeCase {
  std::string name;
  std::vector<std::uint8_t> stream;
  std::uint8_t bitFormat;
  std::uint32_t width, height;
  std::vector<std::uint32_t> expected;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }


class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheExpectedPicture) {
  const auto& c = GetParam();
  const auto picture = DecodeBitmap(c.stream, c.bitFormat, c.width, c.height, kNoMessage);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->format(), c.bitFormat == 16 ? PixelFormat::Rgb565 : PixelFormat::Bgr0);
  EXPECT_EQ(picture->width(), c.width);
  EXPECT_EQ(picture->height(), c.height);
  EXPECT_EQ(pixelsOf(*picture), c.expected);
}

// The count is the header's top ten bits: 0x00BF is 2 * 64 + 63, a run of 2, its low five bits
// ignored. A count of zero still consumes the word after it, so kA vanishes and kB becomes the
// first pixel. A header or a byte left without the rest of its data writes nothing. At 18 bits
// each six-bit channel is shifted up by two, so 63 becomes 252 (0xFC), not 255.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DecodeTest,
    ::testing::Values(
        DecodeCase{"WhiteWordStaysAsRead", words16({0xFFDF}), 16, 1, 1, {0xFFDF}},
        DecodeCase{"Word18WhiteIs252", words32({0x3FFFF}), 18, 1, 1, {0x00FCFCFC}},
        DecodeCase{"Word18IgnoresHighBits", words32({0xFFFC0000 | 0x01041}), 18, 1, 1, {0x00040404}},
        DecodeCase{"RunAcrossRows", words16({kA, kB, 0x00E0, kC, kD}), 16, 3, 2, {kA, kB, kC, kC, kC, kD}},
        DecodeCase{"CountZeroSwallowsAWord", words16({0x0020, kA, kB}), 16, 2, 1, {kB, kWhite565}},
        DecodeCase{"HeaderLowBitsIgnored", words16({0x00BF, kA}), 16, 2, 1, {kA, kA}},
        DecodeCase{"ShortStreamLeavesWhite", words16({kA, kB}), 16, 2, 2, {kA, kB, kWhite565, kWhite565}},
        DecodeCase{"SurplusIgnored", words16({kA, kB, kC, 0xFFE0, kD}), 16, 2, 1, {kA, kB}},
        DecodeCase{"RunClippedAtPictureEnd", words16({0xFFE0, kA}), 16, 2, 2, repeated(kA, 4)},
        DecodeCase{"HeaderAtStreamEndAddsNothing", words16({kA, 0x00A0}), 16, 2, 1, {kA, kWhite565}},
        DecodeCase{"OddFinalByteAddsNothing", {0x14, 0x12, 0x99}, 16, 2, 1, {0x1214, kWhite565}},
        DecodeCase{"EmptyStreamIsAllWhite", {}, 18, 2, 1, {kWhite32, kWhite32}},
        DecodeCase{"Short18LeavesWhite", {0xFF, 0xFF, 0x03, 0x00, 0x01}, 18, 2, 1, {0x00FCFCFC, kWhite32}},
        DecodeCase{"Long18Ignored", words32({0x3F000, 0xFC0, 0x3F}), 18, 2, 1, {0x00FC0000, 0x0000FC00}},
        DecodeCase{"OddWidth18Unpadded", words32({0x3F000, 0xFC0, 0x3F, 0, 0x3F000, 0xFC0}), 18, 3, 2,
                   {0x00FC0000, 0x0000FC00, 0x000000FC, 0, 0x00FC0000, 0x0000FC00}}),
    [](const auto& info) { return info.param.name; });

TEST(CodecTest, UnknownBitFormatShowsItsMessageAndGivesNothing) {
  for (const std::uint8_t bitFormat : {0, 17, 32}) {
    std::vector<CodecMessage> shown;
    const CodecMessageSink record = [&](CodecMessage m) { shown.push_back(m); };
    auto picture = pictureOf(2, 1, PixelFormat::Bgr0, {0x00123456, 0x00654321});
    // Since a successful encode may convert the picture, this copy shows that a refused format
    // leaves both its layout and its pixels alone.
    const auto before = picture;
    EXPECT_FALSE(EncodeBitmap(picture, bitFormat, true, record).has_value());
    EXPECT_EQ(picture, before);
    EXPECT_FALSE(DecodeBitmap(words16({kA}), bitFormat, 1, 1, record).has_value());
    // The window's texts for these two are checked where it shows them (RbmPanelTest,
    // RbmReplaceTest).
    EXPECT_EQ(shown, (std::vector<CodecMessage>{kEncodeUnknownFormat, kDecodeUnknownFormat}));
  }
}

// This sink throws where the recording one above returns, so the message surfaces as an Error
// instead of an empty result.
TEST(CodecTest, ACallerThatRuledMessagesOutGetsAnErrorForOne) {
  auto picture = pictureOf(1, 1, PixelFormat::Rgb565, {kA});
  EXPECT_THROW(EncodeBitmap(picture, 17, false, failOnCodecMessage), Error);
  EXPECT_THROW(DecodeBitmap(words16({kA}), 17, 1, 1, failOnCodecMessage), Error);
}

TEST(CodecTest, SizesOutsideTheSixteenBitRangeAreRefused) {
  for (const auto& [w, h] : {std::pair{0u, 1u}, {1u, 0u}, {65536u, 1u}, {1u, 65536u}}) {
    EXPECT_THROW(DecodeBitmap(words16({kA}), 16, w, h, kNoMessage), Error) << w << "x" << h;
    EXPECT_THROW(DecodeBitmap(words16({kA}), 18, w, h, kNoMessage), Error) << w << "x" << h;
  }
  // 65535 is the largest side taken. The header asks for 1023 pixels, so columns 0 to 1022 get kA
  // and column 1023 is the first left white.
  const auto wide = DecodeBitmap(words16({0xFFE0, kA}), 16, 65535, 1, kNoMessage);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->pixel(1022, 0), kA);
  EXPECT_EQ(wide->pixel(1023, 0), kWhite565);
}

// Above 4 megapixels a picture must be one its stream can describe: 1023 pixels in each 4
// bytes at 16 (a run header and its word), one in each 4 bytes at 18. Up to 4 megapixels any
// stream will do, the pixels it does not reach white.
TEST(CodecTest, APictureAboveFourMegapixelsMustBeOneItsStreamCanDescribe) {
  const struct {
    std::uint8_t bitFormat;
    std::uint32_t width, height;
    std::size_t streamBytes;
    bool taken;
  } cases[] = {
      {16, 2048, 2048, 2, true},             // 4194304 pixels: any stream
      {18, 2048, 2048, 0, true},
      {16, 4097, 1024, 4101 * 4, false},     // 4195328 pixels; 4101 runs hold 4195323
      {16, 4097, 1024, 4101 * 4 + 2, false},  // and a bare word one more: 4195324
      {16, 4097, 1024, 4102 * 4, true},
      {18, 2049, 2048, 4196352 * 4 - 4, false},
      {18, 2049, 2048, 4196352 * 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitFormat) + " bits, " + std::to_string(c.streamBytes) + " bytes");
    // Zero words are bare pixels, so 4102 * 4 of these bytes hold just 8204 pixels, yet that case
    // is taken: the limit is worked out from the stream's length, as if it were all full runs, not
    // from its contents.
    const std::vector<std::uint8_t> stream(c.streamBytes, 0);
    if (c.taken) {
      const auto picture = DecodeBitmap(stream, c.bitFormat, c.width, c.height, kNoMessage);
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->pixelCount(), std::size_t{c.width} * c.height);
    } else {
      EXPECT_THROW(DecodeBitmap(stream, c.bitFormat, c.width, c.height, kNoMessage), Error);
    }
  }
  // Caught by hand rather than with EXPECT_THROW, so that the text can be compared. Two bytes have
  // no room for a header and its word, which leaves one bare word and a limit of 1 pixel.
  try {
    DecodeBitmap(words16({kA}), 16, 65535, 4096, kNoMessage);
    FAIL() << "decoded 65535 x 4096 from 2 bytes";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Picture size 65535 x 4096 (268431360 pixels) is out of all proportion to its 2 "
                           "bytes of pixel data, which can describe at most 1 pixels");
  }
}

// Random pictures with long and short runs, of awkward sizes.
Picture randomPicture(std::mt19937& random, PixelFormat format) {
  std::uniform_int_distribution<std::uint32_t> side(1, 70);
  const std::uint32_t width = side(random), height = side(random);
  Picture picture(width, height, format);
  std::uint32_t value = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // A new colour is drawn for about one pixel in eight; otherwise the last one is kept, also
      // across row ends, so runs wrap from one row to the next.
      if (random() % 8 == 0) value = random() & (format == PixelFormat::Rgb565 ? 0xFFFF : 0xFFFFFF);
      if (random() % 500 == 0) value = 0x1234;  // rare colour that splits runs by one bit
      picture.setPixel(x, y, value);
    }
  return picture;
}

TEST(CodecTest, DecodeThenEncodeUnpackedGivesTheWordsBack) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    const std::size_t count = 1 + random() % 3000;
    std::vector<std::uint16_t> words(count);
    // With bit 5 cleared no random word can be taken for a run header, so each word stands for one
    // pixel.
    for (auto& w : words) w = pixelWord16(static_cast<std::uint16_t>(random()));
    const auto width = static_cast<std::uint32_t>(1 + random() % 60);
    const auto height = static_cast<std::uint32_t>((count + width - 1) / width);
    // The height is rounded up, so the last row may need filling: 100 words at width 60 give 2
    // rows and 20 more words. The filler is white with bit 5 clear, which survives the round trip
    // as it is.
    words.resize(std::size_t{width} * height, 0xFFDF);
    auto picture = DecodeBitmap(words16(words), 16, width, height, kNoMessage);
    ASSERT_TRUE(picture.has_value());
    const auto stream = EncodeBitmap(*picture, 16, false, kNoMessage);
    EXPECT_EQ(std::vector<std::uint8_t>(stream->bytes().begin(), stream->bytes().end()), words16(words));
  }
}

TEST(CodecTest, PackedAndUnpackedStreamsDecodeToTheSamePicture) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    auto picture = randomPicture(random, PixelFormat::Rgb565);
    // Each encode call gets a picture of its own, because the encoder may change the one it is
    // given.
    auto copy = picture;
    const auto packed = EncodeBitmap(picture, 16, true, kNoMessage);
    const auto unpacked = EncodeBitmap(copy, 16, false, kNoMessage);
    // Packing cannot lengthen a stream: one pixel costs one word either way, and a longer run
    // costs two words per chunk, which a run of 2 already equals.
    EXPECT_LE(packed->size(), unpacked->size());
    const auto fromPacked = DecodeBitmap(packed->bytes(), 16, picture.width(), picture.height(), kNoMessage);
    const auto fromUnpacked =
        DecodeBitmap(unpacked->bytes(), 16, picture.width(), picture.height(), kNoMessage);
    EXPECT_EQ(*fromPacked, *fromUnpacked);
    // Green's lowest bit is lost in the stream, so the source is compared with that bit cleared:
    // 0x1234 comes back as 0x1214.
    for (std::uint32_t y = 0; y < picture.height(); ++y)
      for (std::uint32_t x = 0; x < picture.width(); ++x)
        ASSERT_EQ(fromPacked->pixel(x, y), pixelWord16(static_cast<std::uint16_t>(picture.pixel(x, y))));
  }
}

TEST(CodecTest, EighteenBitRoundTripKeepsTheTopSixBits) {
  std::mt19937 random(13);
  for (int round = 0; round < 20; ++round) {
    auto picture = randomPicture(random, PixelFormat::Bgr0);
    const auto original = picture;
    const auto stream = EncodeBitmap(picture, 18, false, kNoMessage);
    // Four bytes a pixel with no padding at row ends, whatever the width.
    ASSERT_EQ(stream->size(), picture.pixelCount() * 4);
    const auto decoded = DecodeBitmap(stream->bytes(), 18, picture.width(), picture.height(), kNoMessage);
    // The mask clears the two low bits of each channel, which the stream does not carry: 0x87
    // comes back as 0x84.
    for (std::uint32_t y = 0; y < picture.height(); ++y)
      for (std::uint32_t x = 0; x < picture.width(); ++x)
        ASSERT_EQ(decoded->pixel(x, y), original.pixel(x, y) & 0x00FCFCFC);
  }
}

}  // namespace
}  // namespace tolvane
