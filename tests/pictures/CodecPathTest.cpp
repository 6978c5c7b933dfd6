// The codecs' two paths: which one is taken, and that each gives the bytes of a plain
// word-by-word coder on streams and pictures whose runs and headers fall on every lane of
// a vector and past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "PictureFixtures.h"
#include "codec/CodecPath.h"
#include "codec/ImageUtils.h"

namespace tolvane {
namespace {

using testing::words16;

const CodecMessageSink kNoMessage = [](CodecMessage m) { FAIL() << "unexpected message " << int(m); };

// Takes each path this processor has in turn; the path taken before comes back at the end.
class CodecPathTest : public ::testing::Test {
protected:
  ~CodecPathTest() override { useCodecPath(before_); }

  template <typename Check>
  void onEachPath(Check check) {
    for (const CodecPath path : availableCodecPaths()) {
      SCOPED_TRACE(path == CodecPath::Avx2 ? "AVX2" : "SSE2");
      useCodecPath(path);
      check();
    }
  }

private:
  CodecPath before_ = currentCodecPath();
};

TEST_F(CodecPathTest, TheWidestPathIsTakenUnlessTheEnvironmentAsksForSse2) {
  const char* forced = std::getenv("TOLVANE_CODEC_PATH");
  const bool sse2 = forced != nullptr && std::string_view(forced) == "sse2";
  EXPECT_EQ(currentCodecPath(), sse2 ? CodecPath::Sse2 : availableCodecPaths().back());
  EXPECT_EQ(availableCodecPaths().front(), CodecPath::Sse2);
}

// Run lengths around the vector widths (8 and 16 words, 16 and 32 pixels a block) and the
// longest count.
std::size_t runLength(std::mt19937& random) {
  static constexpr std::size_t kLengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 1023, 1024, 2047};
  return kLengths[random() % std::size(kLengths)];
}

// Runs of one colour, some differing from the run before only in green's low bit, between
// stretches of up to 100 pixels each of its own colour, as in photos.
Picture runsPicture(std::mt19937& random, std::uint32_t width, std::uint32_t height) {
  Picture picture(width, height, PixelFormat::Rgb565);
  std::uint16_t value = 0;
  const auto put = [&](std::size_t at) {
    picture.setPixel(static_cast<std::uint32_t>(at % width), static_cast<std::uint32_t>(at / width), value);
  };
  for (std::size_t at = 0; at < picture.pixelCount();) {
    const bool photo = random() % 2 == 0;
    const std::size_t end = std::min(picture.pixelCount(), at + (photo ? 1 + random() % 100 : runLength(random)));
    if (photo) {
      for (; at < end; ++at, value = static_cast<std::uint16_t>(value + 1 + random() % 7)) put(at);
      continue;
    }
    value = random() % 4 == 0 ? static_cast<std::uint16_t>(value ^ 0x0020) : static_cast<std::uint16_t>(random());
    for (; at < end; ++at) put(at);
  }
  return picture;
}

// The packed stream, pixel by pixel: a bare word for a run of one, else a header and a
// word for each chunk of at most 1023.
std::vector<std::uint8_t> plainPack(const Picture& picture) {
  std::vector<std::uint16_t> words;
  const auto at = [&](std::size_t i) {
    return static_cast<std::uint16_t>(picture.pixel(static_cast<std::uint32_t>(i % picture.width()),
                                                    static_cast<std::uint32_t>(i / picture.width())));
  };
  for (std::size_t start = 0, end = 0; start < picture.pixelCount(); start = end) {
    for (end = start + 1; end < picture.pixelCount() && at(end) == at(start);) ++end;
    const std::uint16_t word = pixelWord16(at(start));
    if (end - start == 1) {
      words.push_back(word);
      continue;
    }
    for (std::size_t left = end - start; left > 0;) {
      const auto chunk = static_cast<std::uint16_t>(std::min<std::size_t>(left, kMaxRunCount));
      words.insert(words.end(), {runHeader(chunk), word});
      left -= chunk;
    }
  }
  return words16(words);
}

TEST_F(CodecPathTest, PackedStreamsAreThoseOfAPlainPacker) {
  std::mt19937 random(17);
  for (int round = 0; round < 200; ++round) {
    const auto width = static_cast<std::uint32_t>(1 + random() % 97);
    const auto height = static_cast<std::uint32_t>(1 + random() % 40);
    const Picture picture = runsPicture(random, width, height);
    const auto expected = plainPack(picture);
    onEachPath([&] {
      auto copy = picture;
      const auto stream = EncodeBitmap(copy, 16, true, kNoMessage);
      ASSERT_EQ(std::vector<std::uint8_t>(stream->bytes().begin(), stream->bytes().end()), expected)
          << width << " x " << height << ", round " << round;
    });
  }
}

// A stream of stretches of bare words and of runs (counts 0 to 1023), cut at any byte, so
// that a header may be the last word.
std::vector<std::uint8_t> randomStream(std::mt19937& random) {
  std::vector<std::uint16_t> words;
  const std::size_t pieces = random() % 120;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (random() % 2 == 0) {
      const std::size_t bare = 1 + random() % (random() % 4 == 0 ? 200 : 20);
      for (std::size_t k = 0; k < bare; ++k) words.push_back(static_cast<std::uint16_t>(random() & 0xFFDF));
      continue;
    }
    const auto count = static_cast<std::uint16_t>(random() % 2 == 0 ? random() % 40 : random() % 1024);
    words.insert(words.end(), {runHeader(count), static_cast<std::uint16_t>(random())});
  }
  auto bytes = words16(words);
  bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), random() % 4));
  return bytes;
}

TEST_F(CodecPathTest, EveryPathDecodesAndEncodesToTheSameBytes) {
  std::mt19937 random(19);
  for (int round = 0; round < 300; ++round) {
    const auto stream = randomStream(random);
    const auto width = static_cast<std::uint32_t>(1 + random() % 120);
    const auto height = static_cast<std::uint32_t>(1 + random() % 30);
    const std::uint8_t bitFormat = round % 3 == 0 ? 18 : 16;
    std::vector<std::vector<std::uint8_t>> results;
    onEachPath([&] {
      auto picture = DecodeBitmap(stream, bitFormat, width, height, kNoMessage);
      results.emplace_back(picture->bytes().begin(), picture->bytes().end());
      const auto again = EncodeBitmap(*picture, bitFormat, false, kNoMessage);
      results.emplace_back(again->bytes().begin(), again->bytes().end());
    });
    for (std::size_t k = 2; k < results.size(); ++k)
      ASSERT_EQ(results[k], results[k % 2]) << bitFormat << " bits, " << width << " x " << height << ", round " << round;
  }
}

}  // namespace
}  // namespace tolvane
