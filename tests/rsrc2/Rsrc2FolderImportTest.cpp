// A folder of pictures named as the export names them, put back into the RSRC2 file at once.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "Rsrc2Bytes.h"
#include "base/Bmp.h"
#include "base/DerivedNames.h"
#include "base/Files.h"
#include "rsrc2/Rsrc2FolderImport.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace tolvane::testing;
using Kind = RSRC2ExportName::Kind;

// Base name and the parts after it are matched by case, the extension is not: "boot4_32.JpEg" is a
// frame, "Boot1_3.bmp" is not. Numbers with a leading zero are refused, as is one of ten digits.
// Ranges are not checked here, so animation 12 and frame 0 pass as written.
TEST(Rsrc2FolderImportTest, ExportNamesAreRecognised) {
  const struct {
    const char* name;
    // The base decides where the animation number starts: with "boot2", the name "boot21_2.bmp"
    // means animation 1, not 21.
    const char* base;
    Kind kind;
    // Stay 0 for kinds without numbers. The test compares them there too, so a name that is
    // refused halfway must not leave a number behind.
    std::uint64_t animation = 0, frame = 0;
  } cases[] = {
      {"boot_LCD.BMP", "boot", Kind::Internal},
      {"boot_SubLCD.png", "boot", Kind::External},
      {"boot1_3.BMP", "boot", Kind::Frame, 1, 3},
      {"boot4_32.JpEg", "boot", Kind::Frame, 4, 32},
      {"boot1_3.jpg", "boot", Kind::Frame, 1, 3},
      {"boot12_30.bmp", "boot", Kind::Frame, 12, 30},  // no such animation: the caller says so
      {"boot0_1.bmp", "boot", Kind::Frame, 0, 1},
      {"boot.v21_2.bmp", "boot.v2", Kind::Frame, 1, 2},
      {"boot21_2.bmp", "boot2", Kind::Frame, 1, 2},
      {"boot1_03.bmp", "boot", Kind::Other},
      {"boot01_3.bmp", "boot", Kind::Other},
      {"boot1_3.gif", "boot", Kind::Other},
      {"boot1_3", "boot", Kind::Other},
      {"boot1_3.bmp.bak", "boot", Kind::Other},
      {"Boot1_3.bmp", "boot", Kind::Other},
      {"boot_lcd.bmp", "boot", Kind::Other},
      {"boot1-3.bmp", "boot", Kind::Other},
      {"boot1_3x.bmp", "boot", Kind::Other},
      {"boot1_1234567890.bmp", "boot", Kind::Other},
      {"boot.cnt", "boot", Kind::Other},
      {"other1_1.bmp", "boot", Kind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseRSRC2ExportName(c.name, c.base);
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.animation, c.animation);
    EXPECT_EQ(parsed.frame, c.frame);
  }
}

// Each test gets its own fixture object, and so a fresh folder and a freshly parsed file.
class Rsrc2FolderImportFolder : public ::testing::Test {
protected:
  TestFolder folder_;
  // No test writes file_ to disk. The import gets the parsed contents separately, and the path
  // supplies the base name "boot" that picture names are matched against.
  fs::path file_, dir_;
  std::vector<std::uint8_t> before_;
  RSRC2File parsed_;

  void SetUp() override {
    before_ = buildRsrc2().bytes;
    parsed_ = ParseRSRC2(before_);
    file_ = folder_.path() / "boot.cnt";
    dir_ = folder_.path() / "pictures";
    fs::create_directory(dir_);
  }
  // Every picture and frame as the export writes it.
  void exportAll() {
    put("boot_LCD.BMP", DecodeRSRC2Item(parsed_, RSRC2Target::internalPicture()));
    put("boot_SubLCD.BMP", DecodeRSRC2Item(parsed_, RSRC2Target::externalPicture()));
    // Names count from 1 and slots from 0, so slot 2 of animation 0 goes to "boot1_3.BMP".
    for (int animation = 0; animation < 4; ++animation)
      for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(parsed_.table, animation); ++slot)
        put(withSuffix("boot.cnt", std::to_string(animation + 1) + "_" + std::to_string(slot + 1) + ".BMP").string(),
            DecodeRSRC2Item(parsed_, RSRC2Target::frame(animation, slot)));
  }
  // Writes BMP bytes whatever extension the name has, and replaces a picture already there under
  // the same name.
  void put(const std::string& name, const Picture& picture) { writeWholeFile(dir_ / name, writeBmp(picture)); }
};

// An untouched export, some pictures saved again as 32-bit BMPs by an editor, beside files of
// other names: nothing changes.
TEST_F(Rsrc2FolderImportFolder, AnUntouchedExportChangesNothing) {
  exportAll();
  auto wide = DecodeRSRC2Item(parsed_, RSRC2Target::frame(1, 0));
  wide.convertTo(PixelFormat::Bgr0);
  // The exported file has to go first: where file names differ by case, both would stay, and two
  // pictures for one frame are a problem to the import.
  fs::remove(dir_ / "boot2_1.BMP");
  put("boot2_1.bmp", wide);
  writeWholeFile(dir_ / "notes.txt", std::vector<std::uint8_t>{'x'});
  writeWholeFile(dir_ / "boot_MMFIn.mmf", std::vector<std::uint8_t>{'y'});
  const auto import = ImportRSRC2Folder(parsed_, file_, dir_);
  // The whole image is compared, so the picture with another pixel format must count as equal by
  // its colours and not be stored anew.
  EXPECT_EQ(import.file.image, before_);
  EXPECT_TRUE(import.replaced.empty());
  // Two pictures and 3 + 1 + 2 + 2 frames. The picture saved again counts as well.
  EXPECT_EQ(import.unchanged, 10u);
  // The order is part of the expectation, though a directory iterator gives its entries in no
  // fixed order.
  EXPECT_EQ(import.ignored, (std::vector<std::string>{"boot_MMFIn.mmf", "notes.txt"}));
}

// Two edited pictures: exactly their items change, stored as the window stores them.
TEST_F(Rsrc2FolderImportFolder, EditedPicturesReplaceTheirItemsOnly) {
  exportAll();
  // Colours whose lowest green bit is 0, as stored pixel words have them.
  Picture internal(4, 3, PixelFormat::Rgb565), frame(4, 3, PixelFormat::Rgb565);
  // The lowest green bit of an RGB565 word is 0x0020, clear in 0x1084 and in the two colours
  // below. The decoded pictures are compared with these exactly, so a colour that storing alters
  // would fail the test. The index runs row by row: i = 6 is pixel (2, 1).
  for (std::uint32_t i = 0; i < 12; ++i) internal.setPixel(i % 4, i / 4, 0x1084), frame.setPixel(i % 4, i / 4, 0x1084);
  internal.setPixel(2, 1, 0x1214);
  // The odd pixel comes first, so the other 11 of the 12 form a single run.
  frame.setPixel(0, 0, 0x0841);
  put("boot_LCD.BMP", internal);
  put("boot1_2.BMP", frame);
  const auto import = ImportRSRC2Folder(parsed_, file_, dir_);
  using Replaced = std::vector<std::pair<std::string, RSRC2Target>>;
  // The internal picture comes before the frame, although "boot1_2.BMP" would be first by
  // character code, where '1' precedes '_'.
  EXPECT_EQ(import.replaced, (Replaced{{"boot_LCD.BMP", RSRC2Target::internalPicture()},
                                       {"boot1_2.BMP", RSRC2Target::frame(0, 1)}}));
  // Ten items less the two replaced ones.
  EXPECT_EQ(import.unchanged, 8u);
  EXPECT_EQ(DecodeRSRC2Item(import.file, RSRC2Target::internalPicture()), internal);
  EXPECT_EQ(DecodeRSRC2Item(import.file, RSRC2Target::frame(0, 1)), frame);
  const auto old = itemsOf(before_), now = itemsOf(import.file.image);
  EXPECT_EQ(now.at("internal").size, 24u);  // 2 bytes a pixel
  EXPECT_EQ(now.at("frame0.1").size, 6u);   // one pixel word, then a run of 11
  // Items behind a resized one may move, so each is looked up at its new place and only its bytes
  // are compared.
  for (const auto& [name, item] : old) {
    if (name == "internal" || name == "frame0.1") continue;
    EXPECT_EQ(bytesAt(import.file.image, now.at(name)), bytesAt(before_, item)) << name;
  }
}

// Six faulty files lie among good ones, and a single exception has to report them all, so the
// import cannot stop at the first.
TEST_F(Rsrc2FolderImportFolder, EveryProblemIsListedBeforeAnythingIsBuilt) {
  exportAll();
  put("boot5_1.bmp", Picture(4, 3, PixelFormat::Rgb565));
  // Animation 1 has three frames, so 4 is the first number beyond them. Frame 0 below is the other
  // end: numbers start at 1.
  put("boot1_4.bmp", Picture(4, 3, PixelFormat::Rgb565));
  put("boot3_0.bmp", Picture(4, 3, PixelFormat::Rgb565));
  // Replaces the exported picture, so this is a wrong size and not a second picture for the same
  // item. The broken "boot2_1.BMP" below does the same.
  put("boot_LCD.BMP", Picture(5, 5, PixelFormat::Rgb565));
  put("boot1_1.png", Picture(4, 3, PixelFormat::Rgb565));  // BMP bytes under a PNG name
  writeWholeFile(dir_ / "boot2_1.BMP", std::vector<std::uint8_t>{'B', 'M', 1, 2});
  try {
    ImportRSRC2Folder(parsed_, file_, dir_);
    // FAIL returns from the test and throws nothing, so the catch below does not swallow it.
    FAIL() << "imported";
  } catch (const Error& e) {
    const std::string text = e.what();
    const auto in = [&](const std::string& name) { return (dir_ / name).string(); };
    // The line break in front ties an entry to the start of a line, and one at the end shows that
    // the message stops there. Entries without it leave the rest open, as for the reason the
    // loader gives.
    const std::string expected[] = {
        "the pictures in \"" + dir_.string() + "\" cannot be imported (6 problems):\n",
        "\n" + in("boot1_1.png") + ": frame 1 of animation 1 (Startup) has a picture already, boot1_1.BMP\n",
        "\n" + in("boot1_4.bmp") + ": animation 1 (Startup) has 3 frames, numbered from 1\n",
        "\nCannot load picture \"" + in("boot2_1.BMP") + "\": ",
        "\n" + in("boot3_0.bmp") + ": animation 3 (Shutdown) has 2 frames, numbered from 1\n",
        "\n" + in("boot5_1.bmp") + ": there is no animation 5, only 1 to 4\n",
        "\nThe picture \"" + in("boot_LCD.BMP") + "\" is 5 x 5 pixels, not 4 x 3",
    };
    // Each line is searched for on its own, so the order of the problems is not checked.
    for (const auto& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

}  // namespace
}  // namespace tolvane
