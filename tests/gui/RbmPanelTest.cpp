// The RBM half of the "&RBM && RSRC2" page: opening, browsing, transparency and export.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "RbmPanelFixture.h"
#include "base/Bmp.h"

namespace {

using tolvane::Picture;
using tolvane::PixelFormat;
using tolvane::testing::patternPicture;
using tolvane::testing::rbmArchive;
using tolvane::testing::rbmImage;
using tolvane::testing::rbmOffsets;
using tolvane::testing::RbmImage;

// Three images: packed 16-bit, 18-bit (Transparent set), and BitFormat 272 (Compressed 2).
std::vector<RbmImage> sampleImages() {
  // The last two arguments of rbmImage are whether the pixels are packed and the ID. The three IDs
  // differ, so the first grid value is enough to tell which image is shown.
  auto first = rbmImage(patternPicture(5, 4, PixelFormat::Rgb565, 1), 16, true, 7);
  auto second = rbmImage(patternPicture(3, 6, PixelFormat::Bgr0, 2), 18, false, 8);
  second.header.Transparent = 1;
  auto third = rbmImage(patternPicture(4, 2, PixelFormat::Rgb565, 3), 16, false, 9);
  // 272 is 256 + 16. The format is read from the low 8 bits, so this image decodes as 16-bit,
  // while the grid shows the whole field as "272 bits".
  third.header.BitFormat = 272;
  // A value other than 0 or 1 checks that the grid shows a nonzero Compressed as "True", not just
  // 1.
  third.header.Compressed = 2;
  return {first, second, third};
}

// The grid values in order: ID, a second number that is the ID plus 100 in these samples,
// Compressed, width, height, BitFormat, Transparent and Unknown3. The 28 at the end is the value
// the browser insists on before it shows an image.
const QStringList kFirstValues = {"7", "107", "True", "5", "4", "16 bits", "False", "28"};
const QStringList kSecondValues = {"8", "108", "False", "3", "6", "18 bits", "True", "28"};
const QStringList kThirdValues = {"9", "109", "True", "4", "2", "272 bits", "False", "28"};

using RbmBrowse = RbmPanelFixture;

// Cancels the dialog twice, once with no archive open and once with one, because the second case
// must hide the picture without dropping what was loaded.
TEST_F(RbmBrowse, CancelledOpenHidesThePictureAndDisablesTheControls) {
  const std::vector<bool> none(6, false), all(6, true);
  EXPECT_FALSE(image->isHidden());
  const QString statusBefore = status();
  open(std::nullopt);
  ASSERT_EQ(platform.openDialogs.size(), 1u);
  EXPECT_EQ(platform.openDialogs[0].filter, "RBM file (*.rbm) | *.rbm");
  EXPECT_TRUE(image->isHidden());
  EXPECT_EQ(archiveControlsEnabled(), none);
  EXPECT_EQ(status(), statusBefore);

  const auto sample = write("sample.rbm", rbmArchive(sampleImages()));
  open(sample);
  EXPECT_FALSE(image->isHidden());
  EXPECT_EQ(archiveControlsEnabled(), all);
  // Opening an RBM archive enables the six controls of its own half; these two must stay disabled.
  EXPECT_FALSE(find<QWidget>("Button2")->isEnabled());
  EXPECT_FALSE(find<QWidget>("ChangeAllRSRC2Btn")->isEnabled());

  // Cancelling hides the picture and disables the controls but clears nothing: the path, the list
  // and the grid values of image 1 are still there afterwards.
  open(std::nullopt);
  EXPECT_TRUE(image->isHidden());
  EXPECT_EQ(archiveControlsEnabled(), none);
  EXPECT_EQ(panel->OpenRBMDlg.fileName, sample) << "the archive path stays";
  EXPECT_EQ(items(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(values(), kFirstValues);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmBrowse, OpenListsTheImagesAndShowsEachOneChosen) {
  const auto images = sampleImages();
  const auto sample = write("sample.rbm", rbmArchive(images));
  open(sample);
  EXPECT_EQ(status(), sample);
  EXPECT_EQ(items(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(values(), kFirstValues);
  EXPECT_EQ(shownImage(), drawn(decoded(images[0])));

  choose(1);
  EXPECT_EQ(values(), kSecondValues);
  EXPECT_EQ(shownImage(), drawn(decoded(images[1])));
  const auto& shown = panel->shownPicture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->format(), PixelFormat::Bgr0);
  // An 18-bit pixel has 6 bits per channel. Widened to 8 bits, a channel has its value in bits 2
  // to 7, so the mask 0x03 in each of the three bytes must find nothing.
  for (std::uint32_t y = 0; y < shown->height(); ++y)
    for (std::uint32_t x = 0; x < shown->width(); ++x)
      EXPECT_EQ(shown->pixel(x, y) & 0x030303u, 0u) << "two low bits of every channel are 0";

  // Typing a number into the box shows that image.
  auto* edit = list->lineEdit();
  // The box still reads "2" from the choice above. With the text selected, the typed 3 replaces
  // it; otherwise the box would hold a two-digit number that names none of the three images.
  edit->selectAll();
  QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
  // sendEvent delivers the key straight to the edit field and returns once it is handled, so the
  // grid can be checked on the next line.
  QApplication::sendEvent(edit, &three);
  EXPECT_EQ(values(), kThirdValues);
  EXPECT_EQ(shownImage(), drawn(decoded(images[2])));
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmBrowse, ReopeningRebuildsTheListAndAnEmptyArchiveKeepsWhatWasShown) {
  std::vector<RbmImage> many;
  // The IDs run from 0 to 299 and the list labels from 1 to 300, so the last entry reads "300" but
  // shows ID 299. More than 256 images would also expose a number cut to one byte.
  for (std::uint32_t i = 0; i < 300; ++i) many.push_back(rbmImage(Picture(1, 1, PixelFormat::Rgb565), 16, false, i));
  open(write("many.rbm", rbmArchive(many)));
  ASSERT_EQ(list->count(), 300);
  EXPECT_EQ(list->itemText(0), "1");
  EXPECT_EQ(list->itemText(299), "300");
  choose(299);
  EXPECT_EQ(values().first(), "299");

  const auto images = sampleImages();
  open(write("sample.rbm", rbmArchive(images)));
  EXPECT_EQ(items(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(values(), kFirstValues);

  // An archive without images is valid: it opens without a message and leaves the controls
  // enabled. With no image to select, nothing redraws the grid or the picture, so both still show
  // image 1 of the archive before it.
  open(write("empty.rbm", rbmArchive({})));
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(values(), kFirstValues);
  EXPECT_EQ(shownImage(), drawn(decoded(images[0])));
  EXPECT_FALSE(image->isHidden());
  EXPECT_EQ(archiveControlsEnabled(), std::vector<bool>(6, true));
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmBrowse, RefusedFilesLeaveThePageWithoutAnArchive) {
  const auto sample = write("sample.rbm", rbmArchive(sampleImages()));
  const auto sampleBytes = read("sample.rbm");
  Bytes badHeader = rbmArchive(sampleImages());
  // Changing the first byte breaks a fixed header value. This is reported by a message box,
  // whereas the damaged lengths below reach the central handler as exceptions.
  badHeader[0] = 1;
  Bytes longIndex = rbmArchive({});
  // ImageCount is stored low byte first at offset 8: 0xE8 + 0x03 * 256 = 1000. The index starts at
  // offset 12 with 16 bytes per entry, so it needs 16000 bytes, while a 32-byte file has 20 left.
  longIndex[8] = 0xE8;  // ImageCount 1000
  longIndex[9] = 0x03;
  longIndex.resize(32);
  const auto headerPath = write("header.rbm", badHeader);
  const auto indexPath = write("index.rbm", longIndex);
  const auto shortPath = write("short.rbm", Bytes(5, 0));
  // The picture is 5 x 4, the size of image 1 in sample.rbm, so a size mismatch cannot be what
  // stops the replacement tried at the end of each case.
  write("picture.bmp", tolvane::writeBmp(patternPicture(5, 4, PixelFormat::Rgb565)));
  const struct {
    QString file;
    QString box;        // the open check's message, if any
    QString exception;  // the central handler's text, if any
    // The status expected afterwards. A file that opens but is refused has its path shown; a
    // missing file leaves the path of the archive before it.
    QString status;
  } cases[] = {
      {headerPath, "Valores Header Diferentes", "", headerPath},
      {indexPath, "",
       indexPath + ": not an RBM archive: the index of 1000 images runs past the end of the file "
                   "(offset 12, 16000 bytes, file 32 bytes)",
       indexPath},
      {shortPath, "",
       shortPath + ": not an RBM archive: the header runs past the end of the file (offset 0, 12 bytes, "
                   "file 5 bytes)",
       shortPath},
      {path("missing.rbm"), "", "Cannot open file \"" + path("missing.rbm") + "\". No such file or directory",
       sample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // Each case starts with a good archive open, so that the refusal has something to drop. The
    // messages are then cleared to leave just those of the refused file.
    open(sample);
    platform.boxes.clear();
    platform.exceptions.clear();
    open(c.file);
    if (c.box.isEmpty()) {
      EXPECT_TRUE(platform.boxes.empty());
    } else {
      ASSERT_EQ(platform.boxes.size(), 1u);
      expectBox(platform, 0, c.box, "Valores diferentes", MsgIcon::None, &frm);
    }
    EXPECT_EQ(platform.exceptions, c.exception.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.exception});
    EXPECT_EQ(status(), c.status);
    EXPECT_TRUE(image->isHidden());
    EXPECT_EQ(archiveControlsEnabled(), std::vector<bool>(6, false));

    // Nothing is left that a replacement could write back, to either file.
    const auto failures = platform.exceptions.size();
    platform.openAnswers.push_back(path("picture.bmp"));
    // The handler is called directly because Qt ignores click() on a disabled button, and a test
    // through the button could pass without reaching the handler.
    panel->ChangeRBMBtnClick();
    EXPECT_EQ(read("sample.rbm"), sampleBytes);
    // The count was taken after the refusal's own exception, so this shows that the replacement
    // attempt added no further one.
    EXPECT_EQ(platform.exceptions.size(), failures);
  }
  EXPECT_EQ(read("header.rbm"), badHeader);
}

TEST_F(RbmBrowse, AnImageThatFailsItsChecksLeavesWhatWasShown) {
  auto images = sampleImages();
  // Image 1 stays intact, so opening shows a good picture first. The four added images each break
  // one check and have their own IDs, which tell whose values the grid holds.
  images.resize(1);
  images.push_back(rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16, false, 20));
  images.back().entryMarker = 0;
  images.push_back(rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16, false, 30));
  images.back().header.Unknown3 = 27;
  images.push_back(rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16, false, 40));
  images.back().header.BitFormat = 17;
  images.push_back(rbmImage(patternPicture(2, 2, PixelFormat::Rgb565), 16, false, 50));
  images.back().header.ImageDataSize = 1000;
  const auto bytes = rbmArchive(images);
  open(write("checks.rbm", bytes));
  const auto firstShown = shownImage();

  // The index entry's marker and then Unknown3 are checked before the page changes, so images 2
  // and 3 leave both the grid and the picture of image 1 in place.
  choose(1);
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "ERROR: Valores SubHeader Diferentes", "SubHeader ERROR", MsgIcon::Error, &frm);
  EXPECT_EQ(values(), kFirstValues);
  EXPECT_EQ(shownImage(), firstShown);

  choose(2);
  ASSERT_EQ(platform.boxes.size(), 2u);
  expectBox(platform, 1, "Valores SubImgInfo Diferentes", "Valores diferentes", MsgIcon::None, &frm);
  EXPECT_EQ(values(), kFirstValues);
  EXPECT_EQ(shownImage(), firstShown);

  // The format is found unknown after the grid is filled, so the values are those of ID 40 and the
  // picture is emptied. This box has no owner window, unlike the two before it.
  choose(3);
  ASSERT_EQ(platform.boxes.size(), 3u);
  expectBox(platform, 2, "No se reconoce el formato de imagen", "Formato desconocido", MsgIcon::None, nullptr);
  EXPECT_EQ(values(), (QStringList{"40", "140", "False", "2", "2", "17 bits", "False", "28"}));
  EXPECT_TRUE(image->pixmap().isNull());
  EXPECT_FALSE(panel->shownPicture());

  choose(4);
  // Pixel data starts 40 bytes into an image's record. Index 4 is image 5 in the message, which
  // counts from 1.
  const auto pixels = rbmOffsets(images)[4] + 40;
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0].toStdString(),
            "RBM image 5: pixel data runs past the end of the file (offset " + std::to_string(pixels) +
                ", 1000 bytes, file " + std::to_string(bytes.size()) + " bytes)");
  EXPECT_EQ(values().first(), "50");
  EXPECT_TRUE(image->pixmap().isNull());
  EXPECT_EQ(platform.boxes.size(), 3u);
}

// A picture whose bottom-left pixel has `key` and whose top row has `key` once more.
Picture keyedPicture(std::uint32_t key, std::uint32_t other) {
  Picture picture(3, 2, PixelFormat::Rgb565);
  // With other = 0x8010 and key = 0x0000 the rows become 8010, 8011, 0000 and 0000, 8011, 8012:
  // the key stands at the top right and the bottom left, and no other pixel has its value.
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) picture.setPixel(x, y, other + x);
  picture.setPixel(0, 1, key);
  picture.setPixel(2, 0, key);
  return picture;
}

// The alpha of every pixel, row by row.
std::vector<int> alphas(const QImage& image) {
  std::vector<int> values;
  // pixel() reports alpha 255 for an image format without an alpha channel, so an opaque picture
  // gives 255 throughout whatever its format.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) values.push_back(qAlpha(image.pixel(x, y)));
  return values;
}

TEST_F(RbmBrowse, TransparencyHidesTheBottomLeftColourOfEveryImageWhileChecked) {
  const auto blackKey = keyedPicture(0x0000, 0x8010);
  // The top-left pixel here is 0x0000, the key of the first image. It must stay opaque, which
  // fails if the key is kept from one image to the next instead of being read from each image's
  // own corner.
  const auto whiteKey = keyedPicture(0xFFDF, 0x0000);
  const auto bytes = rbmArchive({rbmImage(blackKey, 16), rbmImage(whiteKey, 16)});
  open(write("keyed.rbm", bytes));
  const std::vector<int> opaque(6, 255);
  // Row by row for the 3 x 2 picture: the third value is the top right pixel and the fourth the
  // bottom left, the two places that hold the key.
  const std::vector<int> keyedOut = {255, 255, 0, 0, 255, 255};
  EXPECT_EQ(alphas(shownImage()), opaque);

  transparency->click();
  EXPECT_EQ(alphas(shownImage()), keyedOut);
  choose(1);
  EXPECT_EQ(alphas(shownImage()), keyedOut) << "the setting stays for the next image";
  transparency->click();
  EXPECT_EQ(alphas(shownImage()), opaque);
  // Transparency affects the drawing alone: the picture held by the panel stays as decoded, and
  // the archive on disk keeps its bytes.
  EXPECT_EQ(shownImage(), drawn(*panel->shownPicture()));
  EXPECT_EQ(read("keyed.rbm"), bytes);
}

using RbmExport = RbmPanelFixture;

TEST_F(RbmExport, ExtractProposesTheDerivedNameAndWritesBmpUnderAnyBmpOrPngName) {
  const auto images = sampleImages();
  open(write("icons.rbm", rbmArchive(images)));
  choose(1);
  extract(path("icons2.BMP"));
  ASSERT_EQ(platform.saveDialogs.size(), 1u);
  EXPECT_EQ(platform.saveDialogs[0].filter, "Bitmaps (*.bmp)|*.bmp");
  // The proposed name is the archive's path without its extension, then the image number counted
  // from 1, then ".BMP": index 1 of icons.rbm gives icons2.BMP.
  EXPECT_EQ(platform.saveDialogs[0].fileName, path("icons2.BMP"));
  const auto second = read("icons2.BMP");
  EXPECT_EQ(second, tolvane::writeBmp(decoded(images[1])));
  // Offset 28 of a BMP is the low byte of the bits per pixel: 14 bytes of file header, then 14
  // into the info header. The compression field follows at offset 30.
  EXPECT_EQ(second[28], 32) << "18-bit images are saved at 32 bits";

  choose(0);
  extract(path("mine.png"));
  EXPECT_EQ(platform.saveDialogs[1].fileName, path("icons1.BMP")) << "a new derived name, not the last one chosen";
  const auto first = read("mine.png");
  EXPECT_EQ(first, tolvane::writeBmp(decoded(images[0])));
  EXPECT_EQ(first[28], 16);
  // A 16-bit BMP without bit fields is read as 5-5-5, so the masks are needed to keep the sixth
  // green bit of Rgb565.
  EXPECT_EQ(first[30], 3) << "bit fields";
  extract(path("lower.bmp"));
  EXPECT_EQ(read("lower.bmp"), first);
  EXPECT_EQ(frm.imageExport().SaveImgDlg.fileName, path("lower.bmp"));
  EXPECT_TRUE(platform.boxes.empty());

  extract(path("photo.jpg"));
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "Pictures are saved as BMP: choose a name ending in .bmp", "ERROR", MsgIcon::Error,
            &frm);
  EXPECT_FALSE(exists("photo.jpg"));

  const auto shownBefore = shownImage();
  extract(std::nullopt);
  // The default-built {} is the end iterator, so this counts folder entries. The pictures are
  // icons2.BMP, mine.png and lower.bmp; icons1.BMP was proposed but not chosen.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4) << "icons.rbm and three pictures";
  EXPECT_EQ(shownImage(), shownBefore);
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmExport, ExtractNeverWritesOverTheOpenArchive) {
  const auto bytes = rbmArchive(sampleImages());
  // The .png ending gets the archive past the check on names that stopped photo.jpg above, so the
  // refusal has to come from comparing the target with the open file.
  const auto archive = write("pics.png", bytes);
  open(archive);
  extract(archive);
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0], "Cannot create file \"" + archive + "\". It is the file being read.");
  EXPECT_EQ(read("pics.png"), bytes);
}

TEST_F(RbmExport, ExtractAllWritesEveryImageItCanShowBesideTheArchive) {
  auto images = sampleImages();
  images.push_back(rbmImage(patternPicture(2, 3, PixelFormat::Rgb565, 4), 16, false, 10));
  images[2].entryMarker = 0;
  // Only the last extension is dropped, so the pictures are named after "a.b" and not "a".
  open(write("a.b.rbm", rbmArchive(images)));
  // An existing file at a derived name is overwritten without a question, since Extract All opens
  // no save dialog.
  write("a.b1.BMP", Bytes{'o', 'l', 'd'});

  find<QPushButton>("ExtractAllRBMBtn")->click();
  EXPECT_TRUE(platform.saveDialogs.empty());
  EXPECT_EQ(read("a.b1.BMP"), tolvane::writeBmp(decoded(images[0])));
  EXPECT_EQ(read("a.b2.BMP"), tolvane::writeBmp(decoded(images[1])));
  EXPECT_FALSE(exists("a.b3.BMP")) << "image 3 could not be shown";
  // Numbers follow the position in the archive, so a skipped image leaves a gap and image 4 does
  // not become a.b3.BMP.
  EXPECT_EQ(read("a.b4.BMP"), tolvane::writeBmp(decoded(images[3])));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, "ERROR: Valores SubHeader Diferentes");
  // The run ends with no list entry selected, although the last image it could show stays on the
  // page.
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_FALSE(image->isHidden());
  EXPECT_EQ(shownImage(), drawn(decoded(images[3])));
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0], "Extract All skipped 1 of 4 pictures, which cannot be shown:\n"
                                    "RBM image 3: its index entry's EntryMarker is 0, not 256");

  // A target that cannot be written ends the run there; the picture is shown again.
  std::filesystem::remove(dir / "a.b4.BMP");
  std::filesystem::remove(dir / "a.b2.BMP");
  // A folder with the target's name makes creating the file fail. Image 2 comes before image 4, so
  // the absence of a.b4.BMP, removed above, proves that the run stopped.
  std::filesystem::create_directory(dir / "a.b2.BMP");
  find<QPushButton>("ExtractAllRBMBtn")->click();
  // One more exception than before: the run that broke off reports the failed target and adds no
  // summary of skipped images.
  ASSERT_EQ(platform.exceptions.size(), 2u);
  EXPECT_TRUE(platform.exceptions[1].startsWith("Cannot create file \"" + path("a.b2.BMP") + "\""))
      << platform.exceptions[1].toStdString();
  EXPECT_FALSE(exists("a.b4.BMP"));
  EXPECT_FALSE(image->isHidden());
}

// Whatever keeps an image from being shown, "Extract All" goes on with the next one and
// names every image it skipped at the end.
TEST_F(RbmExport, ExtractAllSkipsEveryImageItCannotShowAndNamesThemAtTheEnd) {
  std::vector<RbmImage> images;
  for (std::uint32_t i = 0; i < 7; ++i)
    images.push_back(rbmImage(patternPicture(3, 2, PixelFormat::Rgb565, i), 16, false, i));
  // Images 2 to 6 each get a different fault, between a good first and a good last image, so
  // d7.BMP proves that the run got past all five.
  images[1].entryMarker = 0;
  images[2].header.ImageDataSize = 5000;
  images[3].header.BitFormat = 17;
  images[4].header.Unknown3 = 27;
  images[5].header.Width = 0;
  const auto bytes = rbmArchive(images);
  open(write("d.rbm", bytes));
  platform.boxes.clear();

  find<QPushButton>("ExtractAllRBMBtn")->click();
  EXPECT_EQ(read("d1.BMP"), tolvane::writeBmp(decoded(images[0])));
  EXPECT_EQ(read("d7.BMP"), tolvane::writeBmp(decoded(images[6])));
  for (const char* skipped : {"d2.BMP", "d3.BMP", "d4.BMP", "d5.BMP", "d6.BMP"}) EXPECT_FALSE(exists(skipped)) << skipped;
  const auto pixels = rbmOffsets(images)[2] + 40;
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0].toStdString(),
            "Extract All skipped 5 of 7 pictures, which cannot be shown:\n"
            "RBM image 2: its index entry's EntryMarker is 0, not 256\n"
            "RBM image 3: pixel data runs past the end of the file (offset " + std::to_string(pixels) +
                ", 5000 bytes, file " + std::to_string(bytes.size()) + " bytes)\n"
            "RBM image 4: its BitFormat 17 is neither 16 nor 18 in its low 8 bits\n"
            "RBM image 5: its image header's Unknown3 is 27, not 28\n"
            "RBM image 6: Picture size 0 x 2 is outside 1 to 65535 pixels per side");
  // Five images are skipped but three boxes appear, for images 2, 4 and 5. Pixel data past the end
  // and a zero width have no box of their own and show up just in the summary.
  ASSERT_EQ(platform.boxes.size(), 3u);
  const QStringList boxes = {platform.boxes[0].text, platform.boxes[1].text, platform.boxes[2].text};
  EXPECT_EQ(boxes, (QStringList{"ERROR: Valores SubHeader Diferentes", "No se reconoce el formato de imagen",
                                "Valores SubImgInfo Diferentes"}))
      << "the browser's own messages, as it shows each image";
  EXPECT_FALSE(image->isHidden());
  EXPECT_EQ(shownImage(), drawn(decoded(images[6])));

  // A long list is cut so that the message fits on the screen.
  std::vector<RbmImage> damaged(23, images[2]);
  open(write("many.rbm", rbmArchive(damaged)));
  // Opening shows image 1, which is itself damaged here, so its exception is cleared to leave the
  // summary alone in the list.
  platform.exceptions.clear();
  find<QPushButton>("ExtractAllRBMBtn")->click();
  ASSERT_EQ(platform.exceptions.size(), 1u);
  const auto lines = platform.exceptions[0].split('\n');
  // One heading, 20 named images and a closing line make 22. With the heading at index 0,
  // lines[20] is image 20, and 23 - 20 leaves the 3 counted at the end.
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines[0], "Extract All skipped 23 of 23 pictures, which cannot be shown:");
  EXPECT_TRUE(lines[20].startsWith("RBM image 20: pixel data runs past the end of the file"));
  EXPECT_EQ(lines[21], "and 3 more");
}

}  // namespace
