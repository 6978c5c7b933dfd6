// "&Replace" on the RBM half: same-length overwrite, splice with a size change, refusals and
// failed writes.
#include <sys/resource.h>

#include <QImage>
#include <csignal>
#include <cstring>
#include <set>

#include "FaultWalk.h"
#include "FolderNames.h"
#include "RbmPanelFixture.h"
#include "base/Bmp.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmSplice.h"

namespace {

using tolvane::Picture;
using tolvane::PixelFormat;
using tolvane::testing::patternPicture;
using tolvane::testing::rbmArchive;
using tolvane::testing::rbmImage;
using tolvane::testing::rbmOffsets;
using tolvane::testing::RbmImage;

// 4 x 3 unpacked 16-bit; 4 x 3 packed 16-bit of one colour (Compressed); 2 x 2 18-bit.
std::vector<RbmImage> sampleImages() {
  Picture plain(4, 3, PixelFormat::Rgb565);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) plain.setPixel(x, y, 0x841F);
  return {rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16), rbmImage(plain, 16, true),
          rbmImage(patternPicture(2, 2, PixelFormat::Bgr0, 2), 18)};
}

// The device pixel stream of `picture` as a replacement makes it: unpacked.
std::vector<std::uint8_t> unpacked(Picture picture, std::uint8_t bitFormat) {
  const auto stream = tolvane::EncodeBitmap(picture, bitFormat, false, [](const tolvane::CodecMessage&) {});
  return {stream->bytes().begin(), stream->bytes().end()};
}

class RbmReplace : public RbmPanelFixture {
protected:
  std::vector<RbmImage> images = sampleImages();
  Bytes original = rbmArchive(images);
  QString archive = write("sample.rbm", original);
  void SetUp() override { open(archive); }

  // Marks the grid, so that a test sees whether the image was shown again.
  void markGrid() { grid->item(0, 1)->setText("x"); }
  bool shownAgain() const { return grid->item(0, 1)->text() != "x"; }
};

TEST_F(RbmReplace, APictureOfTheSameSizeOverwritesThePixelsInTheFile) {
  const auto newPicture = patternPicture(4, 3, PixelFormat::Bgr0, 5);
  write("new.bmp", tolvane::writeBmp(newPicture));
  extract(path("orig.BMP"));
  replace(path("new.bmp"));

  ASSERT_EQ(platform.openDialogs.size(), 2u);
  const auto& dialog = platform.openDialogs[1];
  EXPECT_EQ(dialog.filter,
            "Archivos BMP (*.BMP) |*.BMP| Archivos JPEG (*.JPG;*.JPEG) |*.JPG;*.JPEG| Archivos PNG (*.PNG) |*.PNG");
  EXPECT_EQ(dialog.filterIndex, 1);
  EXPECT_EQ(dialog.defaultExt, "");
  EXPECT_TRUE(dialog.pathMustExist);
  EXPECT_TRUE(dialog.fileMustExist);
  EXPECT_TRUE(dialog.fileName.isEmpty());

  const auto stream = unpacked(newPicture, 16);
  auto expected = original;
  std::copy(stream.begin(), stream.end(), expected.begin() + rbmOffsets(images)[0] + 40);
  EXPECT_EQ(read("sample.rbm"), expected);
  EXPECT_EQ(shownImage(), drawn(*tolvane::DecodeBitmap(stream, 16, 4, 3, {})));

  // The exported bitmap of the old image gives back the old bytes; the dialog remembers nothing.
  replace(path("orig.BMP"));
  EXPECT_TRUE(platform.openDialogs[2].fileName.isEmpty());
  EXPECT_EQ(read("sample.rbm"), original);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmReplace, PngAndJpegPicturesOfTheRightSizeAreTakenLikeBmp) {
  const auto newPicture = patternPicture(4, 3, PixelFormat::Bgr0, 6);
  ASSERT_TRUE(toQImage(newPicture).save(path("new.PNG")));
  replace(path("new.PNG"));
  const auto stream = unpacked(newPicture, 16);
  auto expected = original;
  std::copy(stream.begin(), stream.end(), expected.begin() + rbmOffsets(images)[0] + 40);
  EXPECT_EQ(read("sample.rbm"), expected);

  ASSERT_TRUE(toQImage(patternPicture(4, 3, PixelFormat::Bgr0, 7)).save(path("new.jpeg"), "JPEG"));
  replace(path("new.jpeg"));
  const auto afterJpeg = read("sample.rbm");
  EXPECT_EQ(afterJpeg.size(), original.size());
  EXPECT_NE(afterJpeg, expected);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmReplace, ASizeChangeSplicesTheArchiveAndReadsItBack) {
  choose(1);
  ASSERT_EQ(values()[2], "True");
  const auto second = patternPicture(4, 3, PixelFormat::Rgb565, 8);
  write("second.bmp", tolvane::writeBmp(second));
  replace(path("second.bmp"));

  const auto stream = unpacked(second, 16);
  const auto afterFirst = read("sample.rbm");
  ASSERT_EQ(afterFirst.size(), original.size() - images[1].pixels.size() + stream.size());
  EXPECT_EQ(afterFirst, tolvane::SpliceRBM(original, 1, stream));
  const auto reread = tolvane::RbmArchive::load(afterFirst, "sample.rbm");
  EXPECT_EQ(reread.imageHeader(1).Compressed, 1u);
  EXPECT_EQ(reread.imageHeader(2), images[2].header);
  EXPECT_EQ(Bytes(reread.pixelData(2, images[2].header).begin(), reread.pixelData(2, images[2].header).end()),
            images[2].pixels);
  EXPECT_EQ(values()[2], "True");
  EXPECT_EQ(shownImage(), drawn(*tolvane::DecodeBitmap(stream, 16, 4, 3, {})));

  // The index in memory is the one on disk: the third image is found where it now lies.
  choose(2);
  const auto third = patternPicture(2, 2, PixelFormat::Bgr0, 9);
  write("third.bmp", tolvane::writeBmp(third));
  replace(path("third.bmp"));
  const auto afterSecond = read("sample.rbm");
  const auto thirdStream = unpacked(third, 18);
  const auto moved = tolvane::RbmArchive::load(afterSecond, "sample.rbm");
  const auto pixels = moved.pixelData(2, moved.imageHeader(2));
  EXPECT_EQ(Bytes(pixels.begin(), pixels.end()), thirdStream);
  EXPECT_EQ(afterSecond.size(), afterFirst.size());
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmReplace, RefusalsLeaveTheFileAsItWas) {
  write("wide.bmp", tolvane::writeBmp(patternPicture(5, 3, PixelFormat::Rgb565)));
  write("bad.bmp", Bytes{'B', 'M', 1, 2, 3});
  write("picture.gif", Bytes{'G', 'I', 'F'});

  replace(std::nullopt);
  EXPECT_TRUE(platform.boxes.empty());

  markGrid();
  replace(path("wide.bmp"));
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0, "ERROR: La imagen a introducir no mide lo mismo que la original.", "ERROR",
            MsgIcon::Error, &frm);
  EXPECT_TRUE(shownAgain());

  replace(path("bad.bmp"));
  replace(path("picture.gif"));
  ASSERT_EQ(platform.exceptions.size(), 2u);
  EXPECT_TRUE(platform.exceptions[0].startsWith("Cannot load picture \"" + path("bad.bmp") + "\": "));
  EXPECT_TRUE(platform.exceptions[1].startsWith("Cannot load picture \"" + path("picture.gif") + "\": "));

  // Typed text that names no image: no selection, nothing happens after the dialog.
  list->setEditText("x");
  replace(path("wide.bmp"));
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.exceptions.size(), 2u);
  EXPECT_EQ(read("sample.rbm"), original);
}

TEST_F(RbmReplace, AnUnknownBitFormatIsToldBeforeAnyOtherSize) {
  auto odd = images;
  odd[0].header.BitFormat = 17;
  const auto bytes = rbmArchive(odd);
  open(write("odd.rbm", bytes));
  platform.boxes.clear();
  write("same.bmp", tolvane::writeBmp(patternPicture(4, 3, PixelFormat::Rgb565)));
  write("wide.bmp", tolvane::writeBmp(patternPicture(5, 3, PixelFormat::Rgb565)));

  for (const char* picture : {"same.bmp", "wide.bmp"}) {
    SCOPED_TRACE(picture);
    markGrid();
    replace(path(picture));
    ASSERT_EQ(platform.boxes.size(), 1u);
    expectBox(platform, 0, "Unrecognized bitmap format, can't replace            ",
              "ERROR: Invalid Bitmap    ", MsgIcon::Error, nullptr);
    EXPECT_FALSE(shownAgain());
    platform.boxes.clear();
  }
  EXPECT_EQ(read("odd.rbm"), bytes);
  EXPECT_TRUE(platform.exceptions.empty());
}

TEST_F(RbmReplace, AFailedWriteReadsTheArchiveAgainFromDisk) {
  // The file changes behind the window's back and then cannot be replaced: what the window
  // holds afterwards is what the disk holds.
  auto changed = images;
  changed[0].header.ID = 90;
  changed[1].header.ID = 91;
  write("sample.rbm", rbmArchive(changed));
  const auto onDiskBytes = read("sample.rbm");
  std::filesystem::permissions(dir / "sample.rbm", std::filesystem::perms::owner_read);
  write("same.bmp", tolvane::writeBmp(patternPicture(4, 3, PixelFormat::Rgb565, 3)));
  const auto longer = patternPicture(4, 3, PixelFormat::Rgb565, 4);
  write("longer.bmp", tolvane::writeBmp(longer));

  // Changed size: the message of its own, and the image shown again.
  choose(1);
  markGrid();
  replace(path("longer.bmp"));
  ASSERT_EQ(platform.boxes.size(), 1u);
  expectBox(platform, 0,
            "No se pudo crear el fichero \"" + archive +
                QString::fromUtf8("\".\r\nCompruebe que no est\u00e1 intentando sobreescribir un fichero de "
                                  "solo lectura"),
            "ERROR", MsgIcon::Error, &frm);
  EXPECT_EQ(values()[0], "91");
  EXPECT_TRUE(platform.exceptions.empty());
  EXPECT_EQ(read("sample.rbm"), onDiskBytes);

  // Same size: the central handler, and the image not shown again.
  choose(0);
  markGrid();
  replace(path("same.bmp"));
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0],
            "Cannot create file \"" + archive + "\". It has no write permission for its owner.");
  EXPECT_FALSE(shownAgain());
  EXPECT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(read("sample.rbm"), onDiskBytes);
  choose(0);
  EXPECT_EQ(values()[0], "90");

  // Writable again, a replacement splices the file on disk.
  std::filesystem::permissions(dir / "sample.rbm", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  choose(1);
  replace(path("longer.bmp"));
  EXPECT_EQ(read("sample.rbm"), tolvane::SpliceRBM(onDiskBytes, 1, unpacked(longer, 16)));
  EXPECT_EQ(platform.exceptions.size(), 1u);
}

// Lets no file grow past `bytes` while it lives: a write beyond fails with EFBIG.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(RbmReplace, AWriteThatFailsMidwayIsReportedAndReadBack) {
  auto changed = images;
  changed[1].header.ID = 91;
  write("sample.rbm", rbmArchive(changed));
  const auto onDiskBytes = read("sample.rbm");
  write("longer.bmp", tolvane::writeBmp(patternPicture(4, 3, PixelFormat::Rgb565, 4)));

  choose(1);
  markGrid();
  {
    const FileSizeLimit limit(64);
    replace(path("longer.bmp"));
  }
  ASSERT_EQ(platform.exceptions.size(), 1u);
  EXPECT_EQ(platform.exceptions[0], "Cannot write file \"" + archive + "\". File too large");
  EXPECT_TRUE(platform.boxes.empty()) << "only a file that cannot be created has a message of its own";
  EXPECT_FALSE(shownAgain());
  EXPECT_EQ(read("sample.rbm"), onDiskBytes);
  choose(1);
  EXPECT_EQ(values()[0], "91");
}

// Each step of writing the archive failed in turn, on both paths: the file keeps its bytes
// and no temporary file stays beside it; the failure is told (a file that cannot be created
// by the changed length's own message, anything else by the central handler); and the window
// holds the archive as it is on disk, which changed behind its back before the save.
TEST_F(RbmReplace, AFailureAtAnyStepOfTheSaveKeepsTheFileAndShowsWhatIsOnDisk) {
  using tolvane::testing::failsToCreate;
  write("same.bmp", tolvane::writeBmp(patternPicture(4, 3, PixelFormat::Rgb565, 3)));
  write("longer.bmp", tolvane::writeBmp(patternPicture(4, 3, PixelFormat::Rgb565, 4)));
  auto changed = images;
  changed[0].header.ID = 90;
  changed[1].header.ID = 91;
  const auto onDisk = rbmArchive(changed);
  const auto names = [this] { return tolvane::testing::namesIn(dir); };
  const std::set<std::string> files = {"sample.rbm", "same.bmp", "longer.bmp"};

  for (const bool sameLength : {true, false}) {
    SCOPED_TRACE(sameLength ? "same length" : "changed length");
    const int k = sameLength ? 0 : 1;
    tolvane::testing::walkFaults(
        [&] {
          write("sample.rbm", original);
          open(archive);
          choose(k);
          write("sample.rbm", onDisk);
          platform.boxes.clear();
          platform.exceptions.clear();
          markGrid();
        },
        [&] { replace(path(sameLength ? "same.bmp" : "longer.bmp")); },
        [&](const tolvane::testing::FaultPoint& point) {
          EXPECT_EQ(read("sample.rbm"), onDisk);
          EXPECT_EQ(names(), files);
          if (!sameLength && failsToCreate(point.step)) {
            EXPECT_TRUE(platform.exceptions.empty());
            expectBox(platform, 0,
                      "No se pudo crear el fichero \"" + archive +
                          QString::fromUtf8("\".\r\nCompruebe que no est\u00e1 intentando sobreescribir un "
                                            "fichero de solo lectura"),
                      "ERROR", MsgIcon::Error, &frm);
            EXPECT_TRUE(shownAgain());
          } else {
            EXPECT_TRUE(platform.boxes.empty());
            ASSERT_EQ(platform.exceptions.size(), 1u);
            EXPECT_EQ(platform.exceptions[0],
                      QString(failsToCreate(point.step) ? "Cannot create file \"" : "Cannot write file \"") +
                          archive + "\". " + std::strerror(tolvane::testing::realisticError(point.step)));
            EXPECT_FALSE(shownAgain());
          }
          choose(k);
          EXPECT_EQ(values()[0], sameLength ? "90" : "91");
          EXPECT_EQ(shownImage(), drawn(decoded(changed[k])));
        });
  }
}

// "&Replace" of an image whose record shares bytes with another's is refused before anything
// is written, naming both, whichever of the two is chosen.
TEST_F(RbmReplace, AnImageWhoseRecordOverlapsAnotherIsNotReplaced) {
  for (const auto& c : tolvane::testing::overlappingArchives(images)) {
    SCOPED_TRACE(c.name);
    const auto file = write("overlap.rbm", c.bytes);
    open(file);
    const auto archive = tolvane::RbmArchive::load(c.bytes, "overlap.rbm");
    for (const auto number : {c.image, c.other}) {
      const auto header = archive.imageHeader(number - 1);
      write("p.bmp", tolvane::writeBmp(patternPicture(header.Width, header.Height, PixelFormat::Bgr0)));
      choose(int(number) - 1);
      platform.exceptions.clear();
      replace(path("p.bmp"));
      ASSERT_EQ(platform.exceptions.size(), 1u);
      EXPECT_EQ(platform.exceptions[0].toStdString(), tolvane::testing::overlapRefusal(c, number));
      EXPECT_EQ(read("overlap.rbm"), c.bytes);
    }
  }
  EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
