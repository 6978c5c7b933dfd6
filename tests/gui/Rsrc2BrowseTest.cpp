// The RSRC2 half: opening files, the still pictures, the frame lists and playback.
#include "Rsrc2TestSupport.h"

#include <QTabWidget>
#include <QTest>
#include <climits>
#include <functional>

namespace {

using namespace tolvane::testing;

// Controls whose enabled state the handlers set, in one line for a readable failure.
const char* const kSwitched[] = {"RSRC2ImgRadioGrp", "ExtractRSRC2Btn", "ChangeRSRC2Btn",  "ExtractMMFInBtn",
                                 "ExtractMMFOutBtn", "AnimsListCmb",    "AnimsRadioGrp",   "PlayRSRC2Btn",
                                 "TimeLbl",          "TimeTxt",         "ExtractAllRSRC2Btn", "InsertRSRC2Btn",
                                 "ChangeAllRSRC2Btn"};

// Adds two views of the page's state to the shared panel fixture. enabledControls() puts the names
// of the enabled controls in one line, in the order of kSwitched and not in the order they were
// switched on, so expected strings must keep that order.
class Rsrc2BrowseTest : public Rsrc2PanelTest {
protected:
  QString enabledControls() {
    QStringList on;
    for (const char* name : kSwitched)
      if (enabled(name)) on << QString::fromLatin1(name);
    return on.join(QLatin1Char(' '));
  }
  // isHidden() tells whether a control was hidden itself. isVisible() would be false for every
  // control here as long as the window is not shown, and most tests never show it.
  bool hidden(const char* name) { return control(name).isHidden(); }
};

TEST_F(Rsrc2BrowseTest, OpenShowsTheInternalPicture) {
  const auto file = writeSample();
  open(file);

  ASSERT_EQ(platform_.openDialogs.size(), 1u);
  EXPECT_EQ(platform_.openDialogs[0].filter, "RSRC2 file (*.cnt) | *.cnt");
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_TRUE(platform_.exceptions.empty());
  EXPECT_EQ(status(), text(file));
  EXPECT_EQ(panel().RSRC2ImgRadioGrpItems->checkedId(), 0);
  // The controls for animations are missing from this line: they stay off until the third choice
  // is taken.
  EXPECT_EQ(enabledControls(), "RSRC2ImgRadioGrp ExtractRSRC2Btn ChangeRSRC2Btn ExtractMMFInBtn ExtractMMFOutBtn");
  EXPECT_FALSE(image().isHidden());
  // The internal picture is 4 x 3 and the external one 3 x 2, so the size alone tells which one is
  // displayed. The opposite corners then show that it is neither flipped nor shifted.
  EXPECT_EQ(shown().size(), QSize(4, 3));
  EXPECT_EQ(shownPixel(0, 0), pictureColour(false, 0, 0));
  EXPECT_EQ(shownPixel(3, 2), pictureColour(false, 3, 2));
  EXPECT_EQ(time(), "0");
  EXPECT_EQ(frames().currentText(), "Animaciones:");

  chooseImage(1);
  EXPECT_EQ(shown().size(), QSize(3, 2));
  EXPECT_EQ(shownPixel(2, 1), pictureColour(true, 2, 1));
}

TEST_F(Rsrc2BrowseTest, PresenceFlagsEnableTheirChoicesOnly) {
  const struct {
    std::uint32_t hasInternal, hasExternal;
    bool internalOn, externalOn;
  } cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 2, true, false}, {7, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hasInternal) + "/" + std::to_string(c.hasExternal));
    Rsrc2Recipe recipe;
    recipe.hasInternal = c.hasInternal;
    recipe.hasExternal = c.hasExternal;
    open(writeSample(recipe));
    auto* items = panel().RSRC2ImgRadioGrpItems;
    EXPECT_EQ(items->button(0)->isEnabled(), c.internalOn);
    EXPECT_EQ(items->button(1)->isEnabled(), c.externalOn);
    EXPECT_TRUE(items->button(2)->isEnabled());
    // The internal picture is selected and shown even when its choice is disabled.
    EXPECT_EQ(items->checkedId(), 0);
    EXPECT_EQ(shownPixel(1, 1), pictureColour(false, 1, 1));
  }
}

TEST_F(Rsrc2BrowseTest, AnimationsListTheirFramesWithTheirTimes) {
  Rsrc2Recipe recipe;
  // 31 and 32 frames lie on both sides of the limit for Insert, which the second half of the test
  // crosses.
  recipe.durations[1] = std::vector<std::uint32_t>(31, 40);
  recipe.durations[2] = std::vector<std::uint32_t>(32, 60);
  open(writeSample(recipe));
  chooseImage(2);
  // ChangeAllRSRC2Btn is the one entry of kSwitched that stays off here.
  EXPECT_EQ(enabledControls(),
            "RSRC2ImgRadioGrp ExtractRSRC2Btn ChangeRSRC2Btn ExtractMMFInBtn ExtractMMFOutBtn AnimsListCmb "
            "AnimsRadioGrp PlayRSRC2Btn TimeLbl TimeTxt ExtractAllRSRC2Btn InsertRSRC2Btn");
  EXPECT_EQ(panel().AnimsRadioGrpItems->checkedId(), 0);
  // Entries count from 1 and indexes from 0: the entry "1" is frame 0.
  EXPECT_EQ(entries(), QStringList({"1", "2", "3"}));
  EXPECT_EQ(frames().currentIndex(), 0);
  EXPECT_EQ(time(), "100");
  EXPECT_EQ(shownPixel(0, 0), frameMarker(0, 0));
  EXPECT_EQ(shownPixel(3, 2), frameColour(0, 0));

  const struct {
    int frame;
    const char* time;
    int interval;
  } picks[] = {{1, "2000", 2000}, {2, "0", 100}, {0, "100", 100}};
  // Picking 1, 2 and then 0 changes the frame each time. A time of 0 stays "0" in the box but
  // gives the timer 100 ms, while 2000 is taken over as it is.
  for (const auto& pick : picks) {
    chooseFrame(pick.frame);
    EXPECT_EQ(time(), pick.time);
    EXPECT_EQ(timer().interval(), pick.interval);
    EXPECT_EQ(shownPixel(3, 2), frameColour(0, std::uint32_t(pick.frame)));
  }

  // 32 frames disable Insert, 31 enable it again; external animations take the external size.
  panel().AnimsRadioGrpItems->button(2)->click();
  EXPECT_EQ(frames().count(), 32);
  EXPECT_FALSE(enabled("InsertRSRC2Btn"));
  panel().AnimsRadioGrpItems->button(1)->click();
  EXPECT_EQ(frames().count(), 31);
  EXPECT_TRUE(enabled("InsertRSRC2Btn"));
  EXPECT_EQ(shown().size(), QSize(3, 2));
  EXPECT_EQ(shownPixel(2, 1), frameColour(1, 0));

  // Leaving animation mode turns its controls off and keeps the entries.
  chooseImage(1);
  EXPECT_EQ(enabledControls(), "RSRC2ImgRadioGrp ExtractRSRC2Btn ChangeRSRC2Btn ExtractMMFInBtn ExtractMMFOutBtn");
  // The entries are those of the animation shown last, the one with 31 frames; only the selected
  // entry is gone, so the box falls back to its caption.
  EXPECT_EQ(frames().count(), 31);
  EXPECT_EQ(frames().currentText(), "Animaciones:");
  EXPECT_EQ(time(), "0");
}

// QTimer takes its interval as an int, so 4294967295 does not fit and would turn negative if
// simply converted. The interval stops at INT_MAX, 2147483647, while the text box keeps the full
// unsigned value.
TEST_F(Rsrc2BrowseTest, LongestTimeShowsUnsignedAndFitsTheTimer) {
  open(writeSample());
  chooseAnimation(3);
  EXPECT_EQ(time(), "4294967295");
  EXPECT_EQ(timer().interval(), INT_MAX);
}

TEST_F(Rsrc2BrowseTest, AnimationWithoutFramesShowsNothingAndDoesNotPlay) {
  open(writeSample());
  chooseAnimation(0);
  // A frame must be on display first; otherwise the empty picture below could be one that was
  // never filled.
  ASSERT_FALSE(showsNothing());
  Rsrc2Recipe recipe;
  recipe.durations[1] = {};
  open(writeSample(recipe, "empty.cnt"));
  chooseAnimation(1);
  EXPECT_EQ(frames().count(), 0);
  EXPECT_TRUE(showsNothing());
  EXPECT_EQ(time(), "0");
  // Play with no frames may neither start the timer nor hide the controls, since no tick would
  // come to show them again.
  control<QPushButton>("PlayRSRC2Btn").click();
  EXPECT_FALSE(timer().isActive());
  EXPECT_FALSE(hidden("AnimsRadioGrp"));
  EXPECT_TRUE(platform_.exceptions.empty());

  // Text typed into the list selects no frame: nothing beyond the frames is read.
  chooseAnimation(0);
  frames().lineEdit()->setText(QStringLiteral("7"));
  // setText() does not emit textEdited, which Qt sends for a user's typing only, so the test sends
  // it by hand. "7" is a number without an entry, as this animation has three frames.
  emit frames().lineEdit()->textEdited(QStringLiteral("7"));
  EXPECT_TRUE(showsNothing());
  EXPECT_TRUE(platform_.exceptions.empty());
}

// Cancel is not without effect here: the picture and most controls go off, yet the file stays
// open. Insert at the end proves it by writing a new frame into boot.cnt.
TEST_F(Rsrc2BrowseTest, CancelledOpenKeepsTheFileAndHidesThePicture) {
  open(writeSample());
  chooseAnimation(2);
  platform_.openAnswers.push_back(std::nullopt);
  control<QPushButton>("OpenRSRC2Btn").click();

  EXPECT_TRUE(image().isHidden());
  EXPECT_EQ(enabledControls(), "TimeLbl TimeTxt ExtractAllRSRC2Btn InsertRSRC2Btn");
  // The file stays open for the buttons that stay enabled.
  platform_.inputAnswers.push_back(std::nullopt);
  // Insert asks for a time and for a picture. The time dialog is cancelled, which yields its
  // preset and does not stop the insert; the picture is answered with a file of the internal size,
  // 4 x 3.
  platform_.openAnswers.push_back(text(writePicture("new.bmp", 4, 3, colour565(1, 2, 3))));
  control<QPushButton>("InsertRSRC2Btn").click();
  EXPECT_TRUE(platform_.exceptions.empty());
  // The sample's animation 2 has frames 0 and 1, so an item "frame2.2" can only come from this
  // insert.
  EXPECT_EQ(itemsOf(tolvane::readWholeFile(path("boot.cnt"))).count("frame2.2"), 1u);
}

TEST_F(Rsrc2BrowseTest, RefusedFileClosesWhatWasOpen) {
  open(writeSample());
  chooseAnimation(0);
  auto swapped = buildRsrc2().bytes;
  // Overwriting four bytes at the start of the header is enough to have the file refused; the rest
  // is the intact sample.
  put32(swapped, rsrc2::kHeader, 0x5D5C5B5A);
  const auto refused = writeFile("other.cnt", swapped);
  open(refused);

  ASSERT_EQ(platform_.boxes.size(), 1u);
  expectBox(platform_, 0, QString::fromUtf8("El archivo seleccionado no es un RSRC2 válido"), "RSRC2 ERROR",
            MsgIcon::Error, &frm_);
  EXPECT_EQ(status(), text(refused));
  EXPECT_TRUE(image().isHidden());
  // Unlike after a cancelled open, Insert is off too, because no file is open any more.
  EXPECT_EQ(enabledControls(), "TimeLbl TimeTxt ExtractAllRSRC2Btn");
  // "Extract All", still enabled, finds nothing to export.
  control<QPushButton>("ExtractAllRSRC2Btn").click();
  EXPECT_TRUE(platform_.exceptions.empty());
  // The two entries are boot.cnt and other.cnt, both written by the test, so the export added
  // nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 2);

  // A file that cannot be read at all leaves the page as a refused one.
  open(writeSample());
  open(path("missing.cnt"));
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("Cannot open file")) << platform_.exceptions[0].toStdString();
  EXPECT_FALSE(enabled("ChangeRSRC2Btn"));
  EXPECT_FALSE(enabled("ExtractMMFInBtn"));
}

TEST_F(Rsrc2BrowseTest, DamagedItemsAreReportedAndThePictureStays) {
  auto bytes = buildRsrc2().bytes;
  put32(bytes, slotPosition(0, 1) + 4, 0x7FFFFFFF);  // frame 2 of "Startup" runs past the end
  open(writeFile("damaged.cnt", bytes));
  chooseAnimation(0);
  const QImage before = shown();
  chooseFrame(1);
  // The frame list is read without complaint; the damage shows when frame 2 is picked. The picture
  // and the time then stay those of frame 1.
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].startsWith("RSRC2 frame 2 of animation 1 (Startup): its data runs past the end"));
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(time(), "100");

  // A first frame that cannot be shown plays nothing and hides nothing.
  put32(bytes, slotPosition(1, 0), 0xFFFFFF00u);
  open(writeFile("first.cnt", bytes));
  chooseImage(2);
  // Selecting animation 1 displays its first frame, which fails, and that is the second exception.
  // Play tries the same frame again and adds the third.
  panel().AnimsRadioGrpItems->button(1)->click();
  control<QPushButton>("PlayRSRC2Btn").click();
  EXPECT_EQ(platform_.exceptions.size(), 3u);  // the frame list, then Play
  EXPECT_FALSE(timer().isActive());
  EXPECT_FALSE(hidden("AnimsRadioGrp"));
  platform_.exceptions.clear();

  // A broken internal picture keeps the picture hidden during the open.
  put32(bytes, rsrc2::kHeader + 40, 0);
  open(writeFile("zero.cnt", bytes));
  ASSERT_EQ(platform_.exceptions.size(), 1u);
  EXPECT_TRUE(platform_.exceptions[0].contains("Picture size 0 x 3"));
  EXPECT_TRUE(image().isHidden());
}

// Traces one playback. Play goes back to frame 0 and waits 100 ms although that frame's own time
// is 2000. The first tick shows frame 1 and sets its 500 ms. The second tick finds no further
// frame, stops the timer and brings the controls back.
TEST_F(Rsrc2BrowseTest, PlaybackShowsTheFirstFrame100msThenEachFramesOwnTime) {
  Rsrc2Recipe recipe;
  recipe.durations[2] = {2000, 500};
  open(writeSample(recipe));
  chooseAnimation(2);
  // Starts away from frame 0, so that the return to it can be seen.
  chooseFrame(1);
  control<QPushButton>("PlayRSRC2Btn").click();

  const char* const played[] = {"RSRC2ImgRadioGrp", "AnimsListCmb", "TimeLbl", "TimeTxt", "AnimsRadioGrp"};
  for (const char* name : played) EXPECT_TRUE(hidden(name)) << name;
  EXPECT_FALSE(hidden("PlayRSRC2Btn"));
  EXPECT_TRUE(timer().isActive());
  EXPECT_EQ(timer().interval(), 100);
  EXPECT_EQ(frames().currentIndex(), 0);
  EXPECT_EQ(shownPixel(3, 2), frameColour(2, 0));

  // Calls the tick directly instead of waiting for the timer, which keeps the test fast and
  // independent of the clock.
  panel().RSRC2TimerTimer();
  EXPECT_EQ(frames().currentIndex(), 1);
  EXPECT_EQ(shownPixel(3, 2), frameColour(2, 1));
  EXPECT_EQ(timer().interval(), 500);
  EXPECT_TRUE(timer().isActive());

  panel().RSRC2TimerTimer();
  EXPECT_FALSE(timer().isActive());
  for (const char* name : played) EXPECT_FALSE(hidden(name)) << name;
  EXPECT_EQ(frames().currentIndex(), 1);
  EXPECT_EQ(shownPixel(3, 2), frameColour(2, 1));
}

// The sample's animation 1 has a single frame, so the first tick is already the last and the
// frame's own time is never used.
TEST_F(Rsrc2BrowseTest, OneFramePlaysFor100ms) {
  open(writeSample());
  chooseAnimation(1);
  control<QPushButton>("PlayRSRC2Btn").click();
  EXPECT_EQ(timer().interval(), 100);
  EXPECT_TRUE(hidden("AnimsListCmb"));
  panel().RSRC2TimerTimer();
  EXPECT_FALSE(timer().isActive());
  EXPECT_FALSE(hidden("AnimsListCmb"));
}

// A frame of 4294967295 ms would keep the controls hidden for 24.8 days: Esc, or a press on
// the picture, ends the playback there as its last tick would, on the frame it shows.
TEST_F(Rsrc2BrowseTest, EscOrAPressOnThePictureStopsAPlayback) {
  Rsrc2Recipe recipe;
  // The long time sits in the middle: one tick reaches it, and a third frame is left that stopping
  // must not go on to.
  recipe.durations[0] = {100, 4294967295u, 300};
  open(writeSample(recipe));
  frm_.show();
  control<QTabWidget>("PageControl1").setCurrentWidget(&control("RBMSht"));
  frm_.activateWindow();
  // A key press goes through the focus, so the window has to be active with its RSRC2 page in
  // front before Esc is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frm_));
  const struct {
    const char* name;
    std::function<void()> stop;
  } stops[] = {
      {"Esc", [&] { QTest::keyClick(&control("PlayRSRC2Btn"), Qt::Key_Escape); }},
      {"press", [&] { QTest::mousePress(&image(), Qt::LeftButton); }},
  };
  const char* const played[] = {"RSRC2ImgRadioGrp", "AnimsListCmb", "TimeLbl", "TimeTxt", "AnimsRadioGrp"};
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    chooseAnimation(0);
    control<QPushButton>("PlayRSRC2Btn").click();
    panel().RSRC2TimerTimer();
    ASSERT_TRUE(timer().isActive());
    // Makes sure that playback is really stuck on the long frame before it is stopped.
    ASSERT_EQ(timer().interval(), INT_MAX);
    s.stop();
    EXPECT_FALSE(timer().isActive());
    for (const char* name : played) EXPECT_FALSE(hidden(name)) << name;
    // The stop keeps frame 1 and its time. Neither the next frame nor the one selected before Play
    // is shown.
    EXPECT_EQ(frames().currentIndex(), 1);
    EXPECT_EQ(time(), "4294967295");
    EXPECT_EQ(shownPixel(3, 2), frameColour(0, 1));
    EXPECT_TRUE(enabled("PlayRSRC2Btn"));
  }
  // Neither touches the file's frame times, nor does anything when nothing plays.
  EXPECT_EQ(tolvane::readWholeFile(path("boot.cnt")), buildRsrc2(recipe).bytes);
  // Without playback, Esc and a press must leave the chosen frame 2 and its 300 ms as they are.
  chooseFrame(2);
  QTest::keyClick(&control("PlayRSRC2Btn"), Qt::Key_Escape);
  QTest::mousePress(&image(), Qt::LeftButton);
  EXPECT_EQ(frames().currentIndex(), 2);
  EXPECT_EQ(time(), "300");
  EXPECT_TRUE(platform_.exceptions.empty());
}

TEST_F(Rsrc2BrowseTest, OpenReplaceAndInsertStopAPlayback) {
  const auto picture = writePicture("p.bmp", 4, 3, colour565(5, 5, 5));
  const struct {
    const char* name;
    std::function<void()> act;
  } actions[] = {
      {"open", [&] { open(path("boot.cnt")); }},
      {"replace", [&] { replaceWith(picture); }},
      {"insert", [&] { insert(QStringLiteral("80"), picture); }},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.name);
    // Writes the sample anew for each action, because replace and insert change boot.cnt and the
    // next round needs the original frames.
    open(writeSample());
    chooseAnimation(0);
    control<QPushButton>("PlayRSRC2Btn").click();
    ASSERT_TRUE(timer().isActive());
    a.act();
    EXPECT_FALSE(timer().isActive());
    // Stopping the timer alone would leave the page without its controls, so their return is
    // checked for each action.
    EXPECT_FALSE(hidden("AnimsRadioGrp"));
    EXPECT_FALSE(hidden("TimeTxt"));
    EXPECT_TRUE(platform_.exceptions.empty());
  }
}

}  // namespace
