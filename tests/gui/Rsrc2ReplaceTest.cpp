// The RSRC2 half: "Replace" and "Insert" write the file and show its new state.
#include "FaultWalk.h"
#include "FolderNames.h"
#include "Rsrc2TestSupport.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

using namespace tolvane::testing;

class Rsrc2ReplaceTest : public Rsrc2PanelTest {
protected:
  void SetUp() override {
    file_ = writeSample();
    before_ = tolvane::readWholeFile(file_);
    open(file_);
  }
  std::vector<std::uint8_t> onDisk() { return tolvane::readWholeFile(file_); }
  // Every item of `after` but `changed` still holds the bytes it held before.
  void expectOthersKept(const std::vector<std::uint8_t>& after, const std::string& changed) {
    const auto old = itemsOf(before_);
    const auto now = itemsOf(after);
    for (const auto& [name, item] : old) {
      if (name == changed) continue;
      EXPECT_EQ(bytesAt(after, now.at(name)), bytesAt(before_, item)) << name;
    }
  }
  void expectNoBox() {
    EXPECT_TRUE(platform_.boxes.empty());
    EXPECT_TRUE(platform_.exceptions.empty());
  }

  std::filesystem::path file_;
  std::vector<std::uint8_t> before_;
};

TEST_F(Rsrc2ReplaceTest, SameLengthPictureIsOverwrittenInPlace) {
  replaceWith(writePicture("new.bmp", 4, 3, colour565(9, 9, 9)));

  expectNoBox();
  ASSERT_EQ(platform_.openDialogs.size(), 2u);
  const auto& dialog = platform_.openDialogs[1];
  EXPECT_EQ(dialog.filter,
            "Archivos BMP (*.BMP) |*.BMP| Archivos JPEG (*.JPG;*.JPEG) |*.JPG;*.JPEG| Archivos PNG (*.PNG) |*.PNG");
  EXPECT_EQ(dialog.filterIndex, 1);
  EXPECT_TRUE(dialog.fileName.isEmpty());
  EXPECT_TRUE(dialog.fileMustExist);

  const auto after = onDisk();
  ASSERT_EQ(after.size(), before_.size());
  const auto internal = itemsOf(before_).at("internal");
  const std::uint16_t word = colour565(9, 9, 9);
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool inPicture = i >= internal.offset && i < internal.offset + internal.size;
    if (inPicture) {
      ASSERT_EQ(after[i], (i - internal.offset) % 2 ? word >> 8 : word & 0xFF) << i;
    } else {
      ASSERT_EQ(after[i], before_[i]) << i;
    }
  }
  EXPECT_EQ(shownPixel(3, 2), colour565(9, 9, 9));
}

TEST_F(Rsrc2ReplaceTest, PackedStillPictureAlwaysChangesLength) {
  // A stored internal picture of one run: any picture of the right size is longer unpacked.
  auto bytes = before_;
  const auto internal = itemsOf(bytes).at("internal");
  put32(bytes, rsrc2::kHeader + 12, 4);
  bytes[internal.offset] = 0x20;
  bytes[internal.offset + 1] = 0x03;  // a run of 12
  tolvane::writeWholeFile(file_, bytes);
  before_ = bytes;
  open(file_);
  replaceWith(writePicture("new.bmp", 4, 3, colour565(1, 1, 1)));

  expectNoBox();
  const auto after = onDisk();
  ASSERT_EQ(after.size(), bytes.size() + 20);
  EXPECT_EQ(get32(after, rsrc2::kHeader + 12), 24u);
  EXPECT_EQ(get32(after, rsrc2::kHeader + 16), get32(bytes, rsrc2::kHeader + 16) + 20);  // ExternalOffset
  EXPECT_EQ(get32(after, rsrc2::kHeader + 24), get32(bytes, rsrc2::kHeader + 24) + 20);  // FollowsInternal
  EXPECT_EQ(get32(after, rsrc2::kHeader + 28), get32(bytes, rsrc2::kHeader + 28) + 20);  // FollowsAll
  expectOthersKept(after, "internal");
  EXPECT_EQ(shownPixel(0, 0), colour565(1, 1, 1));
}

TEST_F(Rsrc2ReplaceTest, FrameOfAnotherLengthTakesTheTimeTextAndStaysOnDisplay) {
  chooseAnimation(1);
  control<QLineEdit>("TimeTxt").setText(QStringLiteral("-1"));
  tolvane::Picture picture(3, 2, tolvane::PixelFormat::Rgb565);
  for (std::uint32_t i = 0; i < 6; ++i) picture.setPixel(i % 3, i / 3, colour565(i, 2 * i, 31 - i));
  const auto file = writeFile("frame.bmp", tolvane::writeBmp(picture));
  replaceWith(file);

  expectNoBox();
  const auto after = onDisk();
  const auto frame = itemsOf(after).at("frame1.0");
  EXPECT_EQ(frame.size, 12u);  // six bare words
  EXPECT_EQ(get32(after, slotPosition(1, 0) + 8), 4294967295u);
  expectOthersKept(after, "frame1.0");
  EXPECT_EQ(panel().AnimsRadioGrpItems->checkedId(), 1);
  EXPECT_EQ(frames().currentIndex(), 0);
  EXPECT_EQ(time(), "4294967295");
  EXPECT_EQ(shownPixel(2, 1), colour565(5, 10, 26));
}

TEST_F(Rsrc2ReplaceTest, FrameOfTheSameLengthKeepsItsTime) {
  chooseAnimation(0);
  chooseFrame(1);
  control<QLineEdit>("TimeTxt").setText(QStringLiteral("not a number"));
  // Frame 2 of "Startup" is two marker words and a run (8 bytes); so is this picture.
  tolvane::Picture picture(4, 3, tolvane::PixelFormat::Rgb565);
  for (std::uint32_t i = 0; i < 12; ++i) picture.setPixel(i % 4, i / 4, i < 2 ? colour565(i, 0, 0) : colour565(3, 3, 3));
  replaceWith(writeFile("same.bmp", tolvane::writeBmp(picture)));

  expectNoBox();
  const auto after = onDisk();
  ASSERT_EQ(after.size(), before_.size());
  EXPECT_EQ(get32(after, slotPosition(0, 1) + 8), 2000u);
  EXPECT_EQ(time(), "2000");
  EXPECT_EQ(frames().currentIndex(), 1);
  EXPECT_EQ(shownPixel(3, 2), colour565(3, 3, 3));
}

TEST_F(Rsrc2ReplaceTest, WrongSizeOrCancelChangesNothing) {
  chooseAnimation(2);
  chooseFrame(1);
  replaceWith(std::nullopt);
  replaceWith(writePicture("wide.bmp", 5, 3, 0));
  ASSERT_EQ(platform_.boxes.size(), 1u);
  expectBox(platform_, 0, "ERROR: La imagen a introducir no mide lo mismo que la original.", "ERROR",
            MsgIcon::Error, &frm_);
  EXPECT_EQ(onDisk(), before_);
  // An existing frame stays in the list, whatever its size.
  EXPECT_EQ(entries(), QStringList({"1", "2"}));
  EXPECT_EQ(frames().currentIndex(), 1);
}

TEST_F(Rsrc2ReplaceTest, BadInputStopsBeforeAnythingIsWritten) {
  chooseAnimation(0);
  control<QLineEdit>("TimeTxt").setText(QStringLiteral("12 ms"));
  replaceWith(writePicture("long.bmp", 4, 3, colour565(2, 2, 2)));  // one run: another length
  replaceWith(writeFile("broken.png", {1, 2, 3}));
  replaceWith(writeFile("picture.gif", {1, 2, 3}));
  ASSERT_EQ(platform_.exceptions.size(), 3u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("\"12 ms\" is not a valid frame time"));
  EXPECT_TRUE(platform_.exceptions[1].startsWith("Cannot load picture"));
  EXPECT_TRUE(platform_.exceptions[2].contains("none of .bmp, .jpg, .jpeg and .png"));
  EXPECT_EQ(onDisk(), before_);
}

TEST_F(Rsrc2ReplaceTest, TargetOutsideTheFileIsRefused) {
  auto bytes = before_;
  put32(bytes, rsrc2::kHeader + 16, static_cast<std::uint32_t>(bytes.size()));  // external picture past the end
  tolvane::writeWholeFile(file_, bytes);
  open(file_);
  panel().RSRC2ImgRadioGrpItems->button(1)->setChecked(true);
  replaceWith(writePicture("ext.bmp", 3, 2, 0));
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("RSRC2 external picture: its data runs past the end of the file"));
  EXPECT_EQ(onDisk(), bytes);
}

TEST_F(Rsrc2ReplaceTest, ReadOnlyFileOnTheSplicePathIsReportedAndReadAgain) {
  chooseAnimation(3);
  chooseFrame(1);
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  replaceWith(writePicture("f.bmp", 3, 2, colour565(4, 4, 4)));

  ASSERT_EQ(platform_.boxes.size(), 1u);
  expectBox(platform_, 0,
            QString::fromUtf8("No se pudo crear el fichero \"%1\".\r\n"
                              "Compruebe que no está intentando sobreescribir un fichero de solo lectura")
                .arg(text(file_)),
            "ERROR", MsgIcon::Error, &frm_);
  EXPECT_TRUE(platform_.exceptions.empty());
  EXPECT_EQ(onDisk(), before_);
  // The page shows the file as it is: the old frame and its time.
  EXPECT_EQ(frames().currentIndex(), 1);
  EXPECT_EQ(time(), "7");
  EXPECT_EQ(shownPixel(2, 1), frameColour(3, 1));
  // Nothing of the failed rewrite lingers: a later export reads the file as it is.
  platform_.saveAnswers.push_back(text(path("x.bmp")));
  control<QPushButton>("ExtractRSRC2Btn").click();
  EXPECT_EQ(tolvane::readBmp(tolvane::readWholeFile(path("x.bmp"))).pixel(2, 1), frameColour(3, 1));
}

TEST_F(Rsrc2ReplaceTest, ReadOnlyFileOnTheSameLengthPathIsThePlatformsError) {
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  replaceWith(writePicture("new.bmp", 4, 3, colour565(9, 9, 9)));
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("Cannot create file")) << platform_.exceptions[0].toStdString();
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_EQ(onDisk(), before_);
}

TEST_F(Rsrc2ReplaceTest, InsertAddsAFrameWithTheGivenTime) {
  chooseAnimation(0);
  insert(QStringLiteral("250"), writePicture("new.bmp", 4, 3, colour565(7, 7, 7)));

  expectNoBox();
  ASSERT_EQ(platform_.inputs.size(), 1u);
  EXPECT_EQ(platform_.inputs[0].caption, QString::fromUtf8("Duración del frame"));
  EXPECT_EQ(platform_.inputs[0].prompt, "Introduzca duración del frame en milisegundos:");
  EXPECT_EQ(platform_.inputs[0].value, "100");

  const auto after = onDisk();
  const auto items = itemsOf(after);
  const auto& old = itemsOf(before_);
  EXPECT_EQ(get32(after, countPosition(0)), 4u);
  EXPECT_EQ(items.at("frame0.3").offset, old.at("frame0.2").offset + old.at("frame0.2").size);
  EXPECT_EQ(items.at("frame0.3").size, 4u);
  EXPECT_EQ(get32(after, slotPosition(0, 3) + 8), 250u);
  EXPECT_EQ(items.at("frame3.0").offset, old.at("frame3.0").offset + 4);
  expectOthersKept(after, "frame0.3");
  EXPECT_EQ(entries(), QStringList({"1", "2", "3", "4"}));
  EXPECT_EQ(frames().currentIndex(), 3);
  EXPECT_EQ(time(), "250");
  EXPECT_EQ(shownPixel(0, 0), colour565(7, 7, 7));
}

TEST_F(Rsrc2ReplaceTest, CancelledTimeIs100ms) {
  chooseAnimation(3);
  insert(std::nullopt, writePicture("new.bmp", 3, 2, colour565(7, 7, 7)));
  expectNoBox();
  EXPECT_EQ(get32(onDisk(), slotPosition(3, 2) + 8), 100u);
  EXPECT_EQ(time(), "100");
}

TEST_F(Rsrc2ReplaceTest, AbandonedInsertTakesTheFrameAwayAgain) {
  chooseAnimation(2);
  chooseFrame(1);
  insert(QStringLiteral("300"), std::nullopt);
  EXPECT_EQ(entries(), QStringList({"1", "2"}));
  EXPECT_EQ(frames().currentIndex(), 0);
  EXPECT_EQ(shownPixel(3, 2), frameColour(2, 0));
  EXPECT_TRUE(enabled("InsertRSRC2Btn"));

  insert(QStringLiteral("300"), writePicture("wide.bmp", 5, 3, 0));
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(entries(), QStringList({"1", "2"}));
  EXPECT_EQ(onDisk(), before_);

  // A later length change stores the table: the count must still be the file's own.
  chooseFrame(1);
  replaceWith(writePicture("one.bmp", 4, 3, colour565(8, 8, 8)));
  EXPECT_EQ(get32(onDisk(), countPosition(2)), 2u);
}

// Only the frame Insert has just added goes: an empty frame of the file itself stays, the
// first or the last, or a later rewrite would store a count that drops a frame.
TEST_F(Rsrc2ReplaceTest, CancelOnAnEmptyFrameOfTheFileKeepsEveryFrame) {
  for (const int slot : {0, 2}) {
    SCOPED_TRACE(slot);
    auto bytes = before_;
    put32(bytes, slotPosition(0, std::uint32_t(slot)) + 4, 0);
    tolvane::writeWholeFile(file_, bytes);
    open(file_);
    chooseAnimation(0);
    chooseFrame(slot);
    replaceWith(std::nullopt);
    EXPECT_EQ(entries(), QStringList({"1", "2", "3"}));
    chooseFrame(2 - slot);
    replaceWith(writePicture("one.bmp", 4, 3, colour565(8, 8, 8)));
    EXPECT_EQ(get32(onDisk(), countPosition(0)), 3u);
  }
}

// However an insertion fails, the frame goes again and the table copy is the file's: a
// later rewrite of another frame stores the file's own counts and free slots.
TEST_F(Rsrc2ReplaceTest, AFailedInsertionLeavesNoFrameForALaterSave) {
  const auto good = writePicture("good.bmp", 4, 3, colour565(7, 7, 7));  // one run: a new length
  const auto broken = writeFile("broken.png", {1, 2, 3});
  struct Case {
    const char* name;
    std::function<void()> insertFrame;
    const char* message;
  };
  const Case cases[] = {
      {"a time that is no number", [&] { insert(QStringLiteral("abc"), good); }, "\"abc\" is not a valid frame time"},
      {"an unreadable picture", [&] { insert(QStringLiteral("250"), broken); }, "Cannot load picture"},
      {"a save that fails",
       [&] {
         StepFaults faults({tolvane::FileStep::Write, 1});
         const tolvane::ScopedFileFaults installed(faults);
         insert(QStringLiteral("250"), good);
       },
       "Cannot write file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("boot.cnt", before_);
    open(file_);
    chooseAnimation(2);
    platform_.exceptions.clear();
    c.insertFrame();
    ASSERT_EQ(platform_.exceptions.size(), 1u);
    EXPECT_TRUE(platform_.exceptions[0].startsWith(c.message)) << platform_.exceptions[0].toStdString();
    EXPECT_EQ(entries(), QStringList({"1", "2"}));
    EXPECT_EQ(onDisk(), before_);

    chooseFrame(1);
    replaceWith(writePicture("one.bmp", 4, 3, colour565(8, 8, 8)));
    ASSERT_EQ(platform_.exceptions.size(), 1u);
    const auto after = onDisk();
    for (int animation = 0; animation < 4; ++animation)
      EXPECT_EQ(get32(after, countPosition(animation)), get32(before_, countPosition(animation)));
    EXPECT_EQ(keptBytes(after), keptBytes(before_));
  }
}

// The window moves items by where their bytes lie and refuses what it cannot rewrite: a frame
// of animation 4 in front of the startup sound stays put when a frame of animation 1 changes
// length, and an insertion behind a frame that ends at 2^32 is refused, naming it, with the
// file as it was and the new frame gone.
TEST_F(Rsrc2ReplaceTest, RewritesGoByWhereTheItemsLie) {
  before_ = frameOfAnimation4BeforeTheStartupSound();
  writeFile("boot.cnt", before_);
  open(file_);
  chooseAnimation(0);
  replaceWith(writePicture("one.bmp", 4, 3, colour565(8, 8, 8)));  // 4 bytes where 6 were
  expectNoBox();
  expectOthersKept(onDisk(), "frame0.0");

  auto bytes = buildRsrc2().bytes;
  put32(bytes, slotPosition(0, 2), 0xFFFFFFF0);
  put32(bytes, slotPosition(0, 2) + 4, 16);
  writeFile("boot.cnt", bytes);
  open(file_);
  chooseAnimation(0);
  insert(QStringLiteral("100"), writePicture("new.bmp", 4, 3, colour565(7, 7, 7)));
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith(
      "RSRC2 frame 3 of animation 1 (Startup) at offset 4294967280 (16 bytes) ends at 4294967296"))
      << platform_.exceptions[0].toStdString();
  EXPECT_EQ(onDisk(), bytes);
  EXPECT_EQ(entries(), QStringList({"1", "2", "3"}));
}

TEST_F(Rsrc2ReplaceTest, InsertUpTo32Frames) {
  Rsrc2Recipe recipe;
  recipe.durations[1] = std::vector<std::uint32_t>(31, 10);
  tolvane::writeWholeFile(file_, buildRsrc2(recipe).bytes);
  open(file_);
  chooseAnimation(1);
  insert(QStringLiteral("10"), writePicture("new.bmp", 3, 2, 0));
  expectNoBox();
  EXPECT_EQ(frames().count(), 32);
  EXPECT_FALSE(enabled("InsertRSRC2Btn"));
  EXPECT_EQ(get32(onDisk(), countPosition(1)), 32u);
}

struct SaveCase {
  const char* name;
  bool spliced;
  std::function<void()> choose;  // selects the target
  std::function<void()> save;
  std::function<void()> shown;  // checks what is on display after a failure
};

// Each step of writing the file failed in turn, for a same-length replacement, a splice
// and an insertion: the file keeps its bytes and no temporary file stays beside it; the
// failure is told (a spliced file that cannot be created by its own message, anything else
// by the central handler); and the page holds and shows the file as it is on disk, which
// changed behind its back before the save (frame 2 of "Shutdown (External)" got 8 ms).
TEST_F(Rsrc2ReplaceTest, AFailureAtAnyStepOfTheSaveKeepsTheFileAndShowsWhatIsOnDisk) {
  using tolvane::testing::failsToCreate;
  auto changed = before_;
  put32(changed, slotPosition(3, 1) + 8, 8);
  const auto same = writePicture("same.bmp", 4, 3, colour565(9, 9, 9));
  const auto frame = writePicture("f.bmp", 3, 2, colour565(4, 4, 4));
  const auto added = writePicture("n.bmp", 4, 3, colour565(7, 7, 7));
  const SaveCase cases[] = {
      {"internal picture, same length", false, [this] { chooseImage(0); },
       [&] { replaceWith(same); },
       [this] { EXPECT_EQ(shownPixel(3, 2), pictureColour(false, 3, 2)); }},
      {"frame, spliced", true,
       [this] {
         chooseAnimation(3);
         chooseFrame(1);
       },
       [&] { replaceWith(frame); },
       [this] {
         EXPECT_EQ(entries(), QStringList({"1", "2"}));
         EXPECT_EQ(frames().currentIndex(), 1);
         EXPECT_EQ(time(), "8");
         EXPECT_EQ(shownPixel(2, 1), frameColour(3, 1));
       }},
      {"inserted frame", true, [this] { chooseAnimation(0); },
       [&] { insert(QStringLiteral("250"), added); },
       [this] { EXPECT_EQ(entries(), QStringList({"1", "2", "3"})) << "the new frame is gone"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> files;
    tolvane::testing::walkFaults(
        [&] {
          writeFile("boot.cnt", before_);
          open(file_);
          c.choose();
          writeFile("boot.cnt", changed);
          platform_.boxes.clear();
          platform_.exceptions.clear();
          files = tolvane::testing::namesIn(folder_.path());
        },
        [&] { c.save(); },
        [&](const tolvane::testing::FaultPoint& point) {
          EXPECT_EQ(onDisk(), changed);
          EXPECT_EQ(tolvane::testing::namesIn(folder_.path()), files);
          if (c.spliced && failsToCreate(point.step)) {
            EXPECT_TRUE(platform_.exceptions.empty());
            ASSERT_EQ(platform_.boxes.size(), 1u);
            EXPECT_EQ(platform_.boxes[0].text,
                      QString::fromUtf8("No se pudo crear el fichero \"%1\".\r\n"
                                        "Compruebe que no está intentando sobreescribir un fichero de solo "
                                        "lectura")
                          .arg(text(file_)));
          } else {
            EXPECT_TRUE(platform_.boxes.empty());
            ASSERT_EQ(platform_.exceptions.size(), 1u);
            EXPECT_EQ(platform_.exceptions[0],
                      QString(failsToCreate(point.step) ? "Cannot create file \"" : "Cannot write file \"") +
                          text(file_) + "\". " + std::strerror(tolvane::testing::realisticError(point.step)));
          }
          c.shown();
          chooseAnimation(0);
          EXPECT_EQ(entries(), QStringList({"1", "2", "3"}));
          chooseAnimation(3);
          chooseFrame(1);
          EXPECT_EQ(time(), "8");
          EXPECT_EQ(shownPixel(2, 1), frameColour(3, 1));
        });
  }
}

}  // namespace
