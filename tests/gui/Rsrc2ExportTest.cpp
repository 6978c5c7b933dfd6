// The RSRC2 half: exporting the pictures and frames it shows, and extracting the sounds.
#include "Rsrc2TestSupport.h"

#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

namespace {

using namespace tolvane::testing;
namespace fs = std::filesystem;

// Exports are compared with what the format functions make of the same file on disk: decoded()
// loads it and takes one item out, and bmpOf() turns that into the bytes of a bitmap. The expected
// files thus do not depend on the page's own display.
class Rsrc2ExportTest : public Rsrc2PanelTest {
protected:
  tolvane::Picture decoded(const fs::path& file, tolvane::RSRC2Target target) {
    return tolvane::DecodeRSRC2Item(tolvane::LoadRSRC2(file), target);
  }
  std::vector<std::uint8_t> bmpOf(const tolvane::Picture& picture) { return tolvane::writeBmp(picture); }
  std::vector<std::uint8_t> read(const fs::path& file) { return tolvane::readWholeFile(file); }
  // The sounds open no file dialog: their names follow from the open file, so a click is all there
  // is to do.
  void extractSound(const char* button) { control<QPushButton>(button).click(); }
};

// The inner dot matters: only the last extension is dropped, so "start.up.cnt" proposes
// "start.up_LCD.BMP" and not "start_LCD.BMP".
TEST_F(Rsrc2ExportTest, ExtractProposesTheStillPicturesNames) {
  const auto file = writeSample({}, "start.up.cnt");
  open(file);
  const struct {
    int item;
    const char* name;
    tolvane::RSRC2Target target;
  } cases[] = {{0, "start.up_LCD.BMP", tolvane::RSRC2Target::internalPicture()},
               {1, "start.up_SubLCD.BMP", tolvane::RSRC2Target::externalPicture()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooseImage(c.item);
    // The answer differs from the proposed name, which shows that the file goes where the dialog
    // says.
    platform_.saveAnswers.push_back(text(path("chosen.bmp")));
    control<QPushButton>("ExtractRSRC2Btn").click();
    const auto& dialog = platform_.saveDialogs.back();
    EXPECT_EQ(dialog.fileName, text(path(c.name)));
    EXPECT_EQ(dialog.filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(read(path("chosen.bmp")), bmpOf(decoded(file, c.target)));
  }
  EXPECT_TRUE(platform_.exceptions.empty());
}

TEST_F(Rsrc2ExportTest, ExtractAllWritesTheFramesOfTheSelectedAnimation) {
  const auto file = writeSample();
  open(file);
  chooseAnimation(2);
  chooseFrame(1);
  control<QPushButton>("ExtractAllRSRC2Btn").click();

  EXPECT_TRUE(platform_.saveDialogs.empty());
  EXPECT_TRUE(platform_.exceptions.empty());
  for (std::uint32_t frame = 0; frame < 2; ++frame)
    EXPECT_EQ(read(path("boot3_" + std::to_string(frame + 1) + ".BMP")),
              bmpOf(decoded(file, tolvane::RSRC2Target::frame(2, frame))));
  EXPECT_FALSE(fs::exists(path("boot3_3.BMP")));
  EXPECT_FALSE(image().isHidden());
  // The export leaves no entry selected, while the picture shown is the last one exported, frame
  // 1.
  EXPECT_EQ(frames().currentIndex(), -1);
  EXPECT_EQ(shownPixel(3, 2), frameColour(2, 1));

  // A single "Extract" of a frame proposes animation and frame number.
  chooseAnimation(3);
  chooseFrame(1);
  // Cancels the dialog, as only the proposed name is of interest: animation 3 and frame 1 give
  // "4_2".
  platform_.saveAnswers.push_back(std::nullopt);
  control<QPushButton>("ExtractRSRC2Btn").click();
  EXPECT_EQ(platform_.saveDialogs.back().fileName, text(path("boot4_2.BMP")));
}

TEST_F(Rsrc2ExportTest, ExtractAllSkipsAFrameThatCannotBeShown) {
  auto bytes = buildRsrc2().bytes;
  // Moves the data of the second frame to the very end of the file, where nothing is left to read.
  put32(bytes, slotPosition(0, 1), static_cast<std::uint32_t>(bytes.size()));
  const auto file = writeFile("cut.cnt", bytes);
  open(file);
  chooseAnimation(0);
  control<QPushButton>("ExtractAllRSRC2Btn").click();

  // The bad frame does not end the export: one message names it after the others are written.
  // Their numbers do not close up, so the third frame is still cut1_3.BMP.
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("Extract All skipped 1 of 3 pictures, which cannot be shown:\n"
                                                  "RSRC2 frame 2 of animation 1 (Startup)"))
      << platform_.exceptions[0].toStdString();
  EXPECT_TRUE(fs::exists(path("cut1_1.BMP")));
  EXPECT_FALSE(fs::exists(path("cut1_2.BMP")));
  EXPECT_EQ(read(path("cut1_3.BMP")), bmpOf(decoded(file, tolvane::RSRC2Target::frame(0, 2))));
}

TEST_F(Rsrc2ExportTest, SoundsAreWrittenBesideTheFile) {
  Rsrc2Recipe recipe;
  // The length of 9 is needed because the literal holds a null byte; without it the string would
  // end after "MMMD". The second sound is empty and must still give a file, of 0 bytes, and a
  // success message.
  recipe.sounds = {std::string("MMMD\0\1 in", 9), ""};
  open(writeSample(recipe, "startup"));
  extractSound("ExtractMMFInBtn");
  extractSound("ExtractMMFOutBtn");

  EXPECT_TRUE(platform_.exceptions.empty());
  EXPECT_EQ(read(path("startup_MMFIn.mmf")), std::vector<std::uint8_t>({'M', 'M', 'M', 'D', 0, 1, ' ', 'i', 'n'}));
  EXPECT_TRUE(read(path("startup_MMFOut.mmf")).empty());
  ASSERT_EQ(platform_.boxes.size(), 2u);
  expectBox(platform_, 0, "Successfully extracted MMF to\n\r" + text(path("startup_MMFIn.mmf")), "MMF",
            MsgIcon::Information, &frm_);
  expectBox(platform_, 1, "Successfully extracted MMF to\n\r" + text(path("startup_MMFOut.mmf")), "MMF",
            MsgIcon::Information, &frm_);

  // Again: the file is replaced without a question.
  tolvane::writeWholeFile(path("startup_MMFIn.mmf"), std::vector<std::uint8_t>(100, 'x'));
  extractSound("ExtractMMFInBtn");
  EXPECT_EQ(read(path("startup_MMFIn.mmf")).size(), 9u);
  EXPECT_EQ(platform_.boxes.size(), 3u);
}

// A sound's and a picture's names lead to the open file (hard links): neither is written
// into it, and no success is shown.
TEST_F(Rsrc2ExportTest, NothingIsWrittenIntoTheOpenFile) {
  const auto file = writeSample();
  const auto bytes = read(file);
  open(file);
  // A hard link is the same file under a second name, so comparing paths would not notice it.
  // Writing to the link would destroy the file that is being read.
  fs::create_hard_link(file, path("boot_MMFIn.mmf"));
  extractSound("ExtractMMFInBtn");
  fs::create_hard_link(file, path("boot_LCD.BMP"));
  chooseImage(0);
  platform_.saveAnswers.push_back(text(path("boot_LCD.BMP")));
  control<QPushButton>("ExtractRSRC2Btn").click();

  const auto refusal = [&](const char* name) {
    return "Cannot create file \"" + text(path(name)) + "\". It is the file being read.";
  };
  ASSERT_EQ(platform_.exceptions.size(), 2u);
  EXPECT_EQ(platform_.exceptions[0], refusal("boot_MMFIn.mmf"));
  EXPECT_EQ(platform_.exceptions[1], refusal("boot_LCD.BMP"));
  EXPECT_TRUE(platform_.boxes.empty());
  // The bytes settle it: an error message alone would not rule out that the file was emptied
  // first.
  EXPECT_EQ(read(file), bytes);
}

TEST_F(Rsrc2ExportTest, SoundThatCannotBeReadOrWrittenShowsNoSuccess) {
  auto bytes = buildRsrc2().bytes;
  put32(bytes, rsrc2::kSections[1], 1000);  // the shutdown sound runs past the end
  open(writeFile("s.cnt", bytes));
  extractSound("ExtractMMFOutBtn");
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("RSRC2 shutdown sound: its data runs past the end"));
  // The sound is read before its target is created, so a failed read leaves no empty file behind.
  EXPECT_FALSE(fs::exists(path("s_MMFOut.mmf")));

  // A folder that already has the target's name makes the creation fail, whatever rights the test
  // runs with.
  fs::create_directory(path("s_MMFIn.mmf"));
  extractSound("ExtractMMFInBtn");
  ASSERT_EQ(platform_.exceptions.size(), 2u);
  EXPECT_TRUE(platform_.exceptions[1].startsWith("Cannot create file"));
  EXPECT_TRUE(platform_.boxes.empty());
}

}  // namespace
