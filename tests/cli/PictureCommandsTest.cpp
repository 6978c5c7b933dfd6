// tolvane-cli picture decode|encode, run as a program on files in a temporary folder.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliRun.h"
#include "pictures/PictureFixtures.h"
#include "base/Bmp.h"
#include "base/Files.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

using testing::runCli;

// Gives each test a folder of its own. dir_ is set in SetUp, so path() gives a useful name only
// from then on; it returns a string because runCli takes its arguments as strings.
class PictureCommandsTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The pixels all have bit 5 (0x20), the lowest green bit, clear. That bit marks the run words in
// the expected stream, so a pixel stored as it is cannot be taken for a run.
TEST_F(PictureCommandsTest, EncodeThenDecodeGivesThePictureBack) {
  // Two long runs across the row end and a few single pixels.
  auto picture = testing::pictureOf(5, 3, PixelFormat::Rgb565,
                                    {0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0xF800,
                                     0x07C0, 0x001F, 0x4208, 0x4208, 0x4208, 0x4208, 0x4208});
  writeWholeFile(path("in.bmp"), writeBmp(picture));

  const auto encoded = runCli({"picture", "encode", "--bits", "16", "--pack", path("in.bmp"), path("frame.bin")});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  // Seven 16-bit words make the 14 bytes, against 30 for the 15 pixels unpacked.
  EXPECT_EQ(encoded.out, "{\"width\": 5, \"height\": 3, \"bitFormat\": 16, \"streamBytes\": 14}\n");
  EXPECT_EQ(readWholeFile(path("frame.bin")), testing::words16({
                                                  0x01E0, 0x1111,          // a run of 7 (7 << 6 | 0x20)
                                                  0xF800, 0x07C0, 0x001F,  // three single pixels
                                                  0x0160, 0x4208,          // a run of 5
                                              }));

  // The stream holds pixels and run lengths but no width or height, so decode has to be told the
  // size.
  const auto decoded =
      runCli({"picture", "decode", "--bits", "16", "--size", "5x3", path("frame.bin"), path("out.bmp")});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(readBmp(readWholeFile(path("out.bmp"))), picture);
}

TEST_F(PictureCommandsTest, EighteenBitStreamsGoBothWays) {
  // Each channel is a multiple of 4, so going from 8 bits to 6 loses nothing. The second pixel's
  // 0x04, 0x08 and 0x10 become 1, 2 and 4, and 1 << 12 | 2 << 6 | 4 is 0x01084.
  const auto picture = testing::pictureOf(3, 1, PixelFormat::Bgr0, {0x00FCFCFC, 0x00040810, 0});
  writeWholeFile(path("in.bmp"), writeBmp(picture));
  ASSERT_EQ(runCli({"picture", "encode", "--bits", "18", path("in.bmp"), path("s.bin")}).status, 0);
  EXPECT_EQ(readWholeFile(path("s.bin")), testing::words32({0x3FFFF, 0x01084, 0}));
  ASSERT_EQ(runCli({"picture", "decode", "--bits", "18", "--size", "3x1", path("s.bin"), path("o.bmp")}).status, 0);
  EXPECT_EQ(readBmp(readWholeFile(path("o.bmp"))), picture);
}

TEST_F(PictureCommandsTest, BadArgumentsAndFilesFailWithAMessage) {
  writeWholeFile(path("s.bin"), testing::words16({0x1234}));
  writeWholeFile(path("broken.png"), std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  // A run-length BMP of 70 bytes that declares 16384 x 16384 pixels.
  testing::BmpRecipe bomb;
  bomb.width = bomb.height = 16384;
  bomb.bitCount = 8;
  bomb.compression = kBiRle8;
  bomb.colorsUsed = 1;
  bomb.palette = {0, 0, 0, 0};
  // One run of 255 pixels, then the end-of-bitmap code. With 14 + 40 header bytes and 4 of
  // palette, these 4 bytes make the 62 that the expected message names.
  bomb.pixels = {255, 0, 0, 1};
  writeWholeFile(path("bomb.bmp"), testing::bmpFile(bomb));
  const auto decode = [&](const std::string& bits, const std::string& size, const std::string& stream) {
    return std::vector<std::string>{"picture", "decode", "--bits", bits, "--size", size, stream, path("o.bmp")};
  };
  // Each message is a part of the error text to look for. 0x5 has a side of zero, 70000 is over
  // 65535, 12 has no second side, and encode refuses s.bin for its extension.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {decode("17", "1x1", path("s.bin")), "--bits"},
      {decode("16", "0x5", path("s.bin")), "--size: give WIDTHxHEIGHT with each side 1 to 65535, not \"0x5\""},
      {decode("16", "70000x1", path("s.bin")), "not \"70000x1\""},
      {decode("16", "12", path("s.bin")), "not \"12\""},
      {decode("16", "1x1", path("missing.bin")), "missing.bin"},
      {{"picture", "encode", "--bits", "16", path("broken.png"), path("o.bin")},
       "Cannot load picture \"" + path("broken.png") + "\""},
      {{"picture", "encode", "--bits", "16", path("s.bin"), path("o.bin")}, "none of .bmp"},
      {{"picture", "encode", "--bits", "16", path("bomb.bmp"), path("o.bin")},
       "it declares 16384 x 16384 pixels (268435456), out of all proportion to its 62 bytes"},
  };
  for (const auto& c : cases) {
    const auto run = runCli(c.arguments);
    EXPECT_NE(run.status, 0) << c.arguments[1] << " " << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\n" << run.err;
  }
  // Checked after the loop because the cases share these two output names: a file left by any of
  // them fails the test.
  EXPECT_FALSE(fs::exists(path("o.bmp")));
  EXPECT_FALSE(fs::exists(path("o.bin")));
}

}  // namespace
}  // namespace tolvane
