// rsrc2 export-gif, import-gif and import: what goes out comes back byte for byte, what was
// edited comes back changed and nothing else; every refusal leaves the file as it was.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/Files.h"
#include "base/Gif.h"
#include "cli/CliRun.h"
#include "rsrc2/Rsrc2Bytes.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Gif.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace tolvane::testing;
using Bytes = std::vector<std::uint8_t>;

// Drives the rsrc2 commands on a small container file and compares exit status, printed text and
// the resulting bytes. SetUp writes a fresh boot.cnt for each test and keeps the same bytes in
// before_, which the tests use as the reference. A test exports or builds pictures, imports them,
// then reads the file back and compares it whole or item by item. Commands count animations and
// frames from 1, while the position helpers and RSRC2Target count from 0, so animation 1 is index
// 0. An import without -o writes to the file it read, so the order of commands within a test
// matters.
class Rsrc2RoundTripCliTest : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path dir_, file_;
  Bytes before_;

  void SetUp() override {
    dir_ = folder_.path();
    before_ = buildRsrc2().bytes;
    file_ = dir_ / "boot.cnt";
    writeWholeFile(file_, before_);
  }
  static CliResult cli(const std::vector<std::string>& args) { return runCli(args); }
  std::string gif(int animation) { return (dir_ / ("anim" + std::to_string(animation) + ".gif")).string(); }
};

// Exports each animation and imports the GIF straight back, first over the file itself and then
// with -o. With the durations kept there is nothing to change, so neither target may be written.
// The last part drops --keep-durations to show what the GIF's own delays alter.
TEST_F(Rsrc2RoundTripCliTest, AnExportedGifImportsBackByteForByte) {
  for (int animation = 1; animation <= 4; ++animation) {
    SCOPED_TRACE(animation);
    const auto exported = cli({"rsrc2", "export-gif", file_.string(), std::to_string(animation), gif(animation)});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "wrote: " + gif(animation) + "\n");
    // The expected number of unchanged frames comes from the container's own count field, so the
    // check follows each animation's length instead of a fixed number.
    const auto count = get32(before_, countPosition(animation - 1));
    const auto out = (dir_ / "out.cnt").string();
    for (const auto& target : {file_.string(), out}) {
      std::vector<std::string> args = {"rsrc2", "import-gif", file_.string(), std::to_string(animation),
                                       gif(animation), "--keep-durations"};
      // Without -o the target is the input file. Only the second pass names out.cnt, and there the
      // command must not even create it.
      if (target == out) args.insert(args.end(), {"-o", out});
      const auto kept = cli(args);
      EXPECT_EQ(kept.status, 0) << kept.err;
      // Cutting at the first ": " drops the leading animation number and name, which differ on
      // each pass, and keeps the counts and the closing line that names the target.
      EXPECT_EQ(kept.out.substr(kept.out.find(": ")), ": 0 replaced, " + std::to_string(count) +
                                                        " unchanged, 0 added, 0 removed\nnothing to change: " +
                                                        target + " not written\n");
      EXPECT_EQ(kept.err, "");
      EXPECT_EQ(readWholeFile(file_), before_);
      EXPECT_FALSE(fs::exists(out));
    }
  }
  // With the GIF's delays only the times change, each within the rounding of a hundredth.
  const auto timed = dir_ / "timed.cnt";
  // With -q the summary still goes to standard output, but the "wrote:" line on standard error is
  // gone.
  const auto quiet = cli({"rsrc2", "import-gif", file_.string(), "1", gif(1), "-o", timed.string(), "-q"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "animation 1 (Startup): 0 replaced, 3 unchanged, 0 added, 0 removed\n");
  EXPECT_EQ(quiet.err, "");
  const auto after = readWholeFile(timed);
  auto expected = before_;
  for (std::uint32_t slot = 0; slot < 3; ++slot) {
    // The duration is the 32-bit value 8 bytes into a slot. It is read from both files at the same
    // position, which holds because no frame was added or removed.
    const auto old = get32(before_, slotPosition(0, slot) + 8), now = get32(after, slotPosition(0, slot) + 8);
    EXPECT_EQ(now, old == 0 ? 10u : old) << slot;  // 100, 2000 and 0 ms: whole hundredths but 0
    // Only the three durations, already checked above, are carried into the expected bytes.
    // Comparing the whole file afterwards therefore proves that nothing else moved.
    put32(expected, slotPosition(0, slot) + 8, now);
  }
  EXPECT_EQ(after, expected);
  EXPECT_EQ(readWholeFile(file_), before_);
}

// A GIF made by ImageMagick with transparent pixels, frames at offsets and disposal "previous"
// imports as the frames ImageMagick's -coalesce gives, each as the handset stores its colour.
TEST_F(Rsrc2RoundTripCliTest, AGifMadeByImageMagickImportsAsItsCoalescedFrames) {
  const std::string convert = TOLVANE_CONVERT;
  ASSERT_NE(convert, "") << "ImageMagick's convert is needed; scripts/setup installs it";
  const auto made = dir_ / "made.gif", raw = dir_ / "coalesced.rgb";
  // Builds five frames on a 4 x 3 canvas. The later ones are smaller and sit at offsets, and two
  // have transparent pixels, so a right result needs offset, transparency and disposal all to be
  // applied.
  const std::string make =
      convert + " -size 4x3 xc:'#1020f0' -fill '#f08000' -draw 'point 0,0' -delay 12 "
                "-dispose previous \\( -size 3x2 xc:none -fill '#00c040' -draw 'point 0,0' -draw 'point 2,1' -repage +1+1 \\) "
                "-dispose none -delay 40 \\( -size 2x1 xc:'#ff00ff' -repage +2+0 \\) "
                "\\( -size 1x2 xc:'#ffff00' -alpha set -fill none -draw 'matte 0,1 point' -repage +0+1 \\) "
                "-dispose background \\( -size 2x2 xc:'#80ff80' -repage +1+1 \\) -repage 4x3 " +
      made.string();
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  // Writes the coalesced frames as plain red, green and blue bytes. Pixels still transparent after
  // coalescing are flattened onto white, so that is the colour the import must give them.
  const std::string coalesce =
      convert + " " + made.string() + " -coalesce -background white -alpha remove -alpha off -depth 8 rgb:" + raw.string();
  ASSERT_EQ(std::system(coalesce.c_str()), 0) << coalesce;
  const auto pixels = readWholeFile(raw);
  // Five frames of 12 pixels at 3 bytes each make 180 bytes. Asserting this first keeps the
  // indexing below inside the buffer.
  ASSERT_EQ(pixels.size(), 5u * 12 * 3);
  const auto delays = dir_ / "delays.txt";
  // Asks ImageMagick for each frame's delay in hundredths of a second, separated by spaces, so the
  // test compares with what the GIF really holds.
  const std::string identify = convert + " " + made.string() + " -format '%T ' info:" + delays.string();
  ASSERT_EQ(std::system(identify.c_str()), 0) << identify;
  std::istringstream delayText(fileText(delays));

  const auto result = cli({"rsrc2", "import-gif", file_.string(), "1", made.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // The animation had three frames and the GIF has five, so three are replaced and two added.
  EXPECT_EQ(result.out, "animation 1 (Startup): 3 replaced, 0 unchanged, 2 added, 0 removed\n");
  EXPECT_EQ(result.err, "wrote: " + file_.string() + "\n");
  const auto file = LoadRSRC2(file_);
  ASSERT_EQ(RSRC2UsedFrames(file.table, 0), 5u);
  for (std::uint32_t frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    const auto picture = DecodeRSRC2Item(file, RSRC2Target::frame(0, frame));
    for (std::uint32_t i = 0; i < 12; ++i) {
      // Frames lie one after another, row by row: frame 2, pixel 5 starts at byte (24 + 5) * 3 =
      // 87 and is x 1, y 1. For white, the expected word 0xFFFF becomes 0xFFDF under the mask.
      const auto* rgb = &pixels[(frame * 12 + i) * 3];
      // A stored pixel word has no lowest green bit.
      EXPECT_EQ(picture.pixel(i % 4, i / 4), bgr0ToRgb565(packBgr0(rgb[0], rgb[1], rgb[2])) & 0xFFDFu) << i;
    }
    std::uint32_t delay = 0;
    ASSERT_TRUE(delayText >> delay);
    // GIF delays are hundredths of a second and slots hold milliseconds, so a delay of 12 must be
    // stored as 120.
    EXPECT_EQ(RSRC2Slots(file.table, 0)[frame].Duration, delay * 10);
  }
  // Items are matched by name, not position, because two added frames can shift what follows.
  // Those of the imported animation are skipped; the rest must keep their bytes.
  const auto old = itemsOf(before_), now = itemsOf(readWholeFile(file_));
  for (const auto& [name, item] : old) {
    if (name.rfind("frame0.", 0) == 0) continue;
    EXPECT_EQ(bytesAt(readWholeFile(file_), now.at(name)), bytesAt(before_, item)) << name;
  }
}

TEST_F(Rsrc2RoundTripCliTest, RefusalsLeaveTheFileAsItWas) {
  // 33 frames is one more than an animation holds, the smallest GIF that must be refused for its
  // length.
  GifWriter many({4, 3});
  for (std::uint32_t i = 0; i < 33; ++i) {
    Picture frame(4, 3, PixelFormat::Bgr0);
    frame.setPixel(i % 4, 0, i);
    many.add(frame, 5);
  }
  writeWholeFile(dir_ / "many.gif", many.finish());
  GifWriter wide({4, 3});
  wide.add(Picture(4, 3, PixelFormat::Bgr0), 5);
  writeWholeFile(dir_ / "wide.gif", wide.finish());
  // The signature is followed by only two bytes, so the file ends inside the screen descriptor.
  writeWholeFile(dir_ / "broken.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0});
  fs::create_directory(dir_ / "pictures");
  // One picture has the wrong size, the other the right size but a frame number past the
  // animation's three. A single import must report both problems.
  writeWholeFile(dir_ / "pictures" / "boot_LCD.BMP", writeBmp(Picture(5, 5, PixelFormat::Rgb565)));
  writeWholeFile(dir_ / "pictures" / "boot1_4.BMP", writeBmp(Picture(4, 3, PixelFormat::Rgb565)));
  const auto out = (dir_ / "out.cnt").string();
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"import-gif", file_.string(), "1", (dir_ / "many.gif").string()},
       (dir_ / "many.gif").string() + ": the GIF has 33 frames, but an animation holds at most 32\n"},
      {{"import-gif", file_.string(), "2", (dir_ / "wide.gif").string()},
       (dir_ / "wide.gif").string() + ": the GIF is 4 x 3 pixels, but animation 2 (Statup (External)) is 3 x 2\n"},
      {{"import-gif", file_.string(), "1", (dir_ / "broken.gif").string()},
       (dir_ / "broken.gif").string() + ": GIF file is damaged: No screen descriptor detected\n"},
      {{"import", file_.string(), (dir_ / "pictures").string()},
       file_.string() + ": the pictures in \"" + (dir_ / "pictures").string() + "\" cannot be imported (2 problems):\n" +
           (dir_ / "pictures" / "boot1_4.BMP").string() + ": animation 1 (Startup) has 3 frames, numbered from 1\n" +
           "The picture \"" + (dir_ / "pictures" / "boot_LCD.BMP").string() + "\" is 5 x 5 pixels, not 4 x 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // Each refusal is tried in place and with -o, since a failed import must neither alter its
    // input nor leave an output file behind.
    for (const bool elsewhere : {false, true}) {
      std::vector<std::string> args = {"rsrc2"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (elsewhere) args.insert(args.end(), {"-o", out});
      const auto result = cli(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "tolvane-cli: " + c.error);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(readWholeFile(file_), before_);
      EXPECT_FALSE(fs::exists(out));
    }
  }
  // A number that is no animation is a usage error; the GIF is never written over the file read.
  for (const auto& command : {"export-gif", "import-gif"}) {
    // Status 2 marks a wrong command line, as opposed to the 1 of the refusals above. The number 5
    // is just past the last animation.
    const auto usage = cli({"rsrc2", command, file_.string(), "5", (dir_ / "wide.gif").string()});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("\"5\" is no animation: give a number from 1 to 4"), std::string::npos) << usage.err;
  }
  const auto over = cli({"rsrc2", "export-gif", file_.string(), "1", file_.string()});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("It is the file being read"), std::string::npos) << over.err;
  EXPECT_EQ(readWholeFile(file_), before_);
}

TEST_F(Rsrc2RoundTripCliTest, AnExportFolderImportsBackWithItsEdits) {
  const auto folder = dir_ / "exported";
  ASSERT_EQ(cli({"rsrc2", "export", file_.string(), "--into", folder.string()}).status, 0);
  // A file that is no picture of the container must be reported as ignored and must not stop the
  // import.
  writeWholeFile(folder / "notes.txt", Bytes{'n'});
  const auto untouched = cli({"rsrc2", "import", file_.string(), folder.string()});
  EXPECT_EQ(untouched.status, 0) << untouched.err;
  EXPECT_EQ(untouched.out, "ignored: notes.txt\n0 replaced, 10 unchanged, 1 ignored\nnothing to change: " +
                               file_.string() + " not written\n");
  EXPECT_EQ(readWholeFile(file_), before_);

  // Two frames edited: a pixel of each.
  for (const auto& [name, target] :
       {std::pair{"boot1_2.BMP", RSRC2Target::frame(0, 1)}, std::pair{"boot4_1.BMP", RSRC2Target::frame(3, 0)}}) {
    auto picture = readBmp(readWholeFile(folder / name));
    // In RGB565, 0x0841 is red 1, green 2, blue 1. Its lowest green bit is clear, so the value
    // survives storing and can be compared exactly at the end.
    picture.setPixel(1, 1, 0x0841);
    writeWholeFile(folder / name, writeBmp(picture));
  }
  const auto edited = cli({"rsrc2", "import", file_.string(), folder.string()});
  EXPECT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(edited.out, "boot1_2.BMP: frame 2 of animation 1 (Startup)\n"
                        "boot4_1.BMP: frame 1 of animation 4 (Shutdown (External))\n"
                        "ignored: notes.txt\n2 replaced, 8 unchanged, 1 ignored\n");
  EXPECT_EQ(edited.err, "wrote: " + file_.string() + "\n");
  const auto after = readWholeFile(file_);
  const auto file = ParseRSRC2(after);
  const auto old = itemsOf(before_), now = itemsOf(after);
  for (const auto& [name, item] : old) {
    SCOPED_TRACE(name);
    // Item names count from 0: boot1_2.BMP is frame0.1 and boot4_1.BMP is frame3.0. These two must
    // differ from before, and all others must match.
    if (name == "frame0.1" || name == "frame3.0") {
      EXPECT_NE(bytesAt(after, now.at(name)), bytesAt(before_, item));
      continue;
    }
    EXPECT_EQ(bytesAt(after, now.at(name)), bytesAt(before_, item));
  }
  EXPECT_EQ(DecodeRSRC2Item(file, RSRC2Target::frame(0, 1)).pixel(1, 1), 0x0841u);
  EXPECT_EQ(DecodeRSRC2Item(file, RSRC2Target::frame(3, 0)).pixel(1, 1), 0x0841u);
}

}  // namespace
}  // namespace tolvane
