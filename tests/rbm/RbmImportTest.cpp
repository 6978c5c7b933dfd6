/*
 * Tests the import of a folder of pictures into an RBM archive, and the reading of image numbers
 * from exported names. The folder tests write pictures named after the archive into a test folder
 * and call planRbmImport(), which sorts what it finds into replaced images, ignored names and
 * problems, and counts the unchanged images. Nothing is changed by the plan itself: plan.splice()
 * takes the archive's bytes and returns the new ones. Plans number images from 0 in k, while file
 * names and problem texts number them from 1.
 */
#include "rbm/RbmImport.h"

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/Files.h"
#include "base/LittleEndian.h"
#include "rbm/RbmBytes.h"
#include "base/DerivedNames.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::decoded;
using testing::patternPicture;
using testing::rbmArchive;
using testing::rbmImage;
using testing::RbmImage;
using testing::unpacked;

// The picture at 32 bits with every bit below those the image keeps set: the bits the
// encoder drops, the lowest green bit of a 16-bit image's 5-6-5 value included.
Picture withDroppedBitsSet(Picture picture, std::uint8_t bitFormat) {
  // The masks are for 8-bit channels, so the conversion comes first.
  picture.convertTo(PixelFormat::Bgr0);
  // 0x07 sets bits 0 to 2 of a channel. Five-bit red and blue drop just these, but six-bit green
  // keeps bit 2, so for green the mask reaches one bit into the 5-6-5 value. The other format
  // keeps six bits a channel and drops two, 0x03.
  const std::uint32_t dropped = bitFormat == kBitFormat16 ? 0x070707 : 0x030303;
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) picture.setPixel(x, y, picture.pixel(x, y) | dropped);
  return picture;
}

std::vector<std::string> problemTexts(const RbmImport& plan) {
  std::vector<std::string> texts;
  for (const auto& problem : plan.problems) texts.push_back(problem.what());
  return texts;
}

class RbmImportTest : public ::testing::Test {
protected:
  // Has to stay the first member: dir is initialised from it, and archivePath from dir.
  TestFolder folder_;
  fs::path dir = folder_.path();
  fs::path archivePath = dir / "icons.rbm";

  // The content is BMP whatever extension the name has.
  void picture(const std::string& name, const Picture& picture) { writeWholeFile(dir / name, writeBmp(picture)); }
  // Every image's export, as rbm export writes it.
  void exportAll(const std::vector<RbmImage>& images) {
    for (std::size_t k = 0; k < images.size(); ++k)
      picture(withSuffix(archivePath.filename(), rbmExportSuffix(k)).string(), decoded(images[k]));
  }
};

TEST_F(RbmImportTest, PicturesThatEncodeAsTheImagesDoKeepEveryByte) {
  const auto images = testing::mixedImages();
  const auto bytes = rbmArchive(images);
  const auto archive = RbmArchive::load(bytes, "icons.rbm");
  // Puts the archive among the pictures, where the plan has to list it as ignored.
  writeWholeFile(archivePath, bytes);
  exportAll(images);
  // The second round writes over the files of the first, so each image still has one picture.
  for (const bool droppedBits : {false, true}) {
    SCOPED_TRACE(droppedBits ? "the bits the encoder drops set" : "the export");
    if (droppedBits)
      for (std::size_t k = 0; k < images.size(); ++k)
        picture("icons" + std::to_string(k + 1) + ".BMP",
                withDroppedBitsSet(decoded(images[k]), std::uint8_t(images[k].header.BitFormat)));
    const auto plan = planRbmImport(archive, archivePath, dir);
    EXPECT_EQ(problemTexts(plan), std::vector<std::string>{});
    EXPECT_TRUE(plan.replaced.empty());
    // Image 2 is packed and image 4 cut short, so their stored bytes differ from a fresh unpacked
    // encoding (4 and 8 bytes against 24 and 12). They still count as unchanged, because what they
    // show is the same.
    EXPECT_EQ(plan.unchanged, 4u);
    EXPECT_EQ(plan.ignored, std::vector<std::string>{"icons.rbm"});
    EXPECT_EQ(plan.splice(bytes).bytes(), bytes);
  }
}

// Image 2 (packed) and image 4 (cut short) get new pictures, image 3 the picture it shows,
// image 1 none: two images replaced, each by its picture unpacked, in one splice.
TEST_F(RbmImportTest, ChangedPicturesReplaceTheirImagesAndNothingElse) {
  const auto images = testing::mixedImages();
  const auto bytes = rbmArchive(images);
  const auto archive = RbmArchive::load(bytes, "icons.rbm");
  const auto second = patternPicture(4, 3, PixelFormat::Bgr0, 7);
  // The pattern image 4 had before it was cut to 8 bytes. Its first 4 pixels agree with the
  // archive; the last 2, white there, make it a change.
  const auto fourth = patternPicture(3, 2, PixelFormat::Rgb565, 4);
  picture("icons2.bmp", second);
  picture("icons3.BMP", decoded(images[2]));
  picture("icons4.Bmp", fourth);

  const auto plan = planRbmImport(archive, archivePath, dir);
  EXPECT_EQ(problemTexts(plan), std::vector<std::string>{});
  ASSERT_EQ(plan.replaced.size(), 2u);
  // Image 3, whose picture matches, and image 1, which has no picture.
  EXPECT_EQ(plan.unchanged, 2u);
  const auto& [k2, name2, old2, stream2] = plan.replaced[0];
  EXPECT_EQ(k2, 1u);
  EXPECT_EQ(name2, "icons2.bmp");
  // The size of the packed data, 4 bytes, not that of the 24 that replace it.
  EXPECT_EQ(old2, images[1].pixels.size());
  EXPECT_EQ(stream2, unpacked(second, 16));
  EXPECT_EQ(plan.replaced[1].k, 3u);
  EXPECT_EQ(plan.replaced[1].oldDataSize, 8u);
  EXPECT_EQ(plan.replaced[1].stream, unpacked(fourth, 16));

  const auto after = plan.splice(bytes).bytes();
  // The reference replaces one image after the other. Its second call works on an archive in which
  // image 2 has already grown by 20 bytes, so the single splice has to account for that shift as
  // well.
  EXPECT_EQ(after, SpliceRBM(SpliceRBM(bytes, 1, unpacked(second, 16)), 3, unpacked(fourth, 16)));
}

// Every problem of the folder is listed, one a picture, in the order of the images.
TEST_F(RbmImportTest, EveryProblemIsListed) {
  std::vector<RbmImage> images;
  for (std::uint32_t id = 1; id <= 9; ++id) images.push_back(rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, id), 16));
  images[4].header.BitFormat = 17;
  // Records are 40 + 24 = 64 bytes, and image 6 starts at 156 + 5 x 64 = 476. With 2 bytes more it
  // ends at 542, past image 7's start at 540. Both images are refused, as a change to either would
  // touch the other.
  images[5].header.ImageDataSize += 2;  // image 6's data runs into image 7's header
  images[7].header.Width = 0;
  // Image 9's data starts at 708 and the file ends at 732; 25 bytes would end at 733.
  images[8].header.ImageDataSize += 1;  // image 9's data runs past the end of the file
  const auto bytes = rbmArchive(images);
  const auto offsets = testing::rbmOffsets(images);
  const auto archive = RbmArchive::load(bytes, "icons.rbm");
  // Has the size of the images, so the files that hold it give no problem of their own.
  const auto right = patternPicture(4, 3, PixelFormat::Rgb565, 20);
  for (const auto* name : {"icons1.BMP", "icons1.png", "icons4.BMP", "icons5.BMP", "icons6.BMP", "icons7.BMP",
                           "icons8.BMP", "icons9.BMP", "icons10.jpg", "icons0.bmp", "icons99999999999999999999.BMP"})
    picture(name, right);
  picture("icons2.BMP", patternPicture(5, 3, PixelFormat::Rgb565));
  writeWholeFile(dir / "icons3.BMP", Bytes{'B', 'M', 0, 0});

  const auto plan = planRbmImport(archive, archivePath, dir);
  // Prefix of the problems tied to one file. The duplicate names the folder instead, and the
  // loader's error brings its own path.
  const auto at = [&](const char* name) { return (dir / name).string() + ": "; };
  // The order is by number, not by text: 10 comes after 9, and 0 before 1. The 20-digit number is
  // held at the largest 64-bit value, so it comes last and is reported as that value.
  EXPECT_EQ(problemTexts(plan),
            (std::vector<std::string>{
                at("icons0.bmp") + "there is no RBM image 0: the archive has 9 images",
                dir.string() + ": RBM image 1: more than one picture: icons1.BMP, icons1.png",
                at("icons2.BMP") + "RBM image 2: the picture is 5 x 3 pixels, the image 4 x 3",
                "Cannot load picture \"" + (dir / "icons3.BMP").string() + "\": BMP file has no \"BM\" signature",
                at("icons5.BMP") +
                    "RBM image 5: its BitFormat 17 is neither 16 nor 18 in its low 8 bits: it cannot be replaced",
                at("icons6.BMP") + "RBM image 6: its record (offset " + std::to_string(offsets[5]) +
                    ", 66 bytes) overlaps the record of RBM image 7 (offset " + std::to_string(offsets[6]) +
                    ", 64 bytes): replacing it would change RBM image 7 too",
                at("icons7.BMP") + "RBM image 7: its record (offset " + std::to_string(offsets[6]) +
                    ", 64 bytes) overlaps the record of RBM image 6 (offset " + std::to_string(offsets[5]) +
                    ", 66 bytes): replacing it would change RBM image 6 too",
                at("icons8.BMP") + "RBM image 8: Picture size 0 x 3 is outside 1 to 65535 pixels per side",
                at("icons9.BMP") + "RBM image 9: pixel data runs past the end of the file (offset " +
                    std::to_string(offsets[8] + 40) + ", 25 bytes, file " + std::to_string(bytes.size()) + " bytes)",
                at("icons10.jpg") + "there is no RBM image 10: the archive has 9 images",
                at("icons99999999999999999999.BMP") +
                    "there is no RBM image 18446744073709551615: the archive has 9 images",
            }));
  // Problems with other images do not keep a good picture out of the plan.
  ASSERT_EQ(plan.replaced.size(), 1u) << "image 4's picture is fine";
  EXPECT_EQ(plan.replaced[0].k, 3u);
}

TEST_F(RbmImportTest, NamesOfAnotherFormAreIgnored) {
  const auto images = testing::mixedImages();
  const auto archive = RbmArchive::load(rbmArchive(images), "icons.rbm");
  // Folders are listed with the ignored names and are not searched.
  fs::create_directory(dir / "icons2.BMP.d");
  fs::create_directory(dir / "sub");
  // The content is no picture, so a name taken for one by mistake would show up as a problem.
  // Icons1.BMP shows that case counts in the archive's part of the name, though not in the
  // extension.
  for (const auto* name : {"notes.txt", "icons01.BMP", "icons1.gif", "Icons1.BMP", "icons1", "icons.BMP",
                           "icons1.BMP.bak", "icons-1.BMP", "icons+1.png", "icons 1.png", "icons1 .png"})
    writeWholeFile(dir / name, Bytes{'x'});
  const auto plan = planRbmImport(archive, archivePath, dir);
  // Sorted by character code: capitals before small letters, and space, +, - and the dot before
  // digits.
  EXPECT_EQ(plan.ignored, (std::vector<std::string>{"Icons1.BMP", "icons 1.png", "icons+1.png", "icons-1.BMP",
                                                    "icons.BMP", "icons01.BMP", "icons1", "icons1 .png",
                                                    "icons1.BMP.bak", "icons1.gif", "icons2.BMP.d", "notes.txt",
                                                    "sub"}));
  EXPECT_EQ(problemTexts(plan), std::vector<std::string>{});
  EXPECT_TRUE(plan.replaced.empty());
  EXPECT_EQ(plan.unchanged, 4u);
}

TEST(RbmExportNumber, TheEndOfAnExportedNameGivesItsImageNumber) {
  // 18446744073709551615 is the largest 64-bit value, and larger numbers are held there instead of
  // wrapping to a small number that might name a real image. A leading zero is refused, so 03
  // cannot be a second spelling of 3, but 0 alone is accepted, and the plan then reports it as an
  // image that does not exist.
  const struct {
    const char* suffix;
    std::optional<std::uint64_t> number;
  } cases[] = {
      {"12.BMP", 12},
      {"12.bmp", 12},
      {"3.PNG", 3},
      {"3.jpg", 3},
      {"3.JpEg", 3},
      {"0.BMP", 0},
      {"18446744073709551615.BMP", 18446744073709551615u},
      {"18446744073709551616.BMP", 18446744073709551615u},
      {"99999999999999999999999.png", 18446744073709551615u},
      {"03.BMP", std::nullopt},
      {".BMP", std::nullopt},
      {"3.gif", std::nullopt},
      {"3", std::nullopt},
      {"3.", std::nullopt},
      {"3a.BMP", std::nullopt},
      {"-3.BMP", std::nullopt},
      {"+3.BMP", std::nullopt},
      {" 3.BMP", std::nullopt},
      {"3.bmp.png", std::nullopt},
      {"3.BMP.bak", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rbmExportNumber(c.suffix), c.number) << c.suffix;
  // Suffixes written for index k read back as k + 1, here with one, two and four digits.
  for (const std::size_t k : {0u, 9u, 4999u}) EXPECT_EQ(rbmExportNumber(rbmExportSuffix(k)), k + 1);
}

}  // namespace
}  // namespace tolvane
