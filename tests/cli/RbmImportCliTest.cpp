// tolvane-cli rbm import, run as a program on archives and folders of pictures in a
// temporary folder.
#include <gtest/gtest.h>

#include "FolderNames.h"
#include "TestFolder.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/Files.h"
#include "base/LittleEndian.h"
#include "cli/CliRun.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmBytes.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::decoded;
using testing::patternPicture;
using testing::rbmArchive;
using testing::rbmImage;
using testing::RbmImage;
using testing::runCli;
using testing::unpacked;

// The mixed images, then unpacked 16-bit and 18-bit.
std::vector<RbmImage> sixImages() {
  // The mixed images are numbers 1 to 4, so these two become images 5 and 6. Their pixel data
  // takes 10 bytes (5 x 1 pixels of 2 bytes) and 36 bytes (3 x 3 pixels of 4 bytes), the sizes the
  // reports below name.
  auto images = testing::mixedImages();
  images.push_back(rbmImage(patternPicture(5, 1, PixelFormat::Rgb565, 5), 16, false, 5));
  images.push_back(rbmImage(patternPicture(3, 3, PixelFormat::Bgr0, 6), 18, false, 6));
  return images;
}

// The members are initialised in the order they are declared, and later ones use earlier ones:
// file calls write(), which needs dir, and takes original, which is built from images. Moving a
// member up or down can make an initialiser read one that does not exist yet.
class RbmImportCli : public ::testing::Test {
protected:
  TestFolder folder_;
  fs::path dir = folder_.path();
  std::vector<RbmImage> images = sixImages();
  Bytes original = rbmArchive(images);
  std::string file = write("icons.rbm", original);
  // This is just the path as text. The folder itself is made in SetUp, after the archive has been
  // written beside it.
  std::string pictures = (dir / "pictures").string();

  void SetUp() override { fs::create_directory(pictures); }

  std::string write(const std::string& name, const Bytes& bytes) {
    writeWholeFile(dir / name, bytes);
    return path(name);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  Bytes read(const std::string& name) const { return readWholeFile(dir / name); }
  // The content is a BMP whatever extension the name has, so a case can put two files with
  // different extensions on the same image.
  void picture(const std::string& name, const Picture& picture) { write("pictures/" + name, writeBmp(picture)); }
  // A failed ASSERT leaves this helper but not the test that called it.
  void exportAll() {
    const auto run = runCli({"rbm", "export", file, "--into", pictures});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Taken before and after a run to show that nothing was added or removed. What the archive holds
  // is compared separately, through read().
  std::set<std::string> everything() const { return testing::everythingIn(dir); }
};

// Without --into the export puts its pictures beside the archive, so the folder to import also
// holds icons.rbm and the empty pictures folder. Those two are the 2 ignored, and the six exported
// pictures are the 6 unchanged.
TEST_F(RbmImportCli, AnUntouchedExportImportsBackWithoutChangingAByte) {
  const auto beside = runCli({"rbm", "export", file});
  ASSERT_EQ(beside.status, 0) << beside.err;
  const auto before = everything();
  const auto run = runCli({"rbm", "import", file, dir.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ignored: icons.rbm\n"
                     "ignored: pictures\n"
                     "0 replaced, 6 unchanged, 2 ignored\n"
                     "nothing to change: " + file + " not written\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read("icons.rbm"), original);
  EXPECT_EQ(everything(), before);
}

// Images 2 (packed: it grows), 3 (18-bit) and 6 (the last) get new pictures, image 4 its own
// export in another case of extension; the others keep their bytes and move by the length
// changes of the edited images before them.
TEST_F(RbmImportCli, ThreeEditedPicturesChangeExactlyTheirImages) {
  exportAll();
  // Each picture has the size of the image it goes to but not always its pixel format: the first
  // is Bgr0 for a 16-bit image (4 x 3 x 2 = 24 bytes), the last Rgb565 for an 18-bit one (3 x 3 x
  // 4 = 36 bytes). The import has to convert them.
  const Picture edited[] = {patternPicture(4, 3, PixelFormat::Bgr0, 12), patternPicture(2, 2, PixelFormat::Bgr0, 13),
                            patternPicture(3, 3, PixelFormat::Rgb565, 16)};
  picture("icons2.BMP", edited[0]);
  picture("icons3.BMP", edited[1]);
  // The exported file has to go first. Where file names are case-sensitive, icons6.BMP and
  // icons6.bmp would both stand for image 6, and two pictures for one image are refused.
  fs::remove(fs::path(pictures) / "icons6.BMP");
  picture("icons6.bmp", edited[2]);
  fs::rename(fs::path(pictures) / "icons4.BMP", fs::path(pictures) / "icons4.bMp");

  const auto run = runCli({"rbm", "import", file, pictures, "-o", path("out.rbm")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "RBM image 2: replaced by icons2.BMP, 24 bytes of pixel data (was 4)\n"
                     "RBM image 3: replaced by icons3.BMP, 16 bytes of pixel data (was 16)\n"
                     "RBM image 6: replaced by icons6.bmp, 36 bytes of pixel data (was 36)\n"
                     "3 replaced, 3 unchanged, 0 ignored\n");
  // The report goes to standard output and the name of the written file to standard error, so the
  // two are checked apart.
  EXPECT_EQ(run.err, "wrote: " + path("out.rbm") + "\n");
  EXPECT_EQ(read("icons.rbm"), original);

  const auto before = RbmArchive::load(original, "before");
  const auto after = RbmArchive::load(read("out.rbm"), "after");
  ASSERT_EQ(after.imageCount(), 6u);
  // Indices count from 0 here, so these are images 2, 3 and 6 of the messages.
  const std::size_t editedImages[] = {1, 2, 5};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto k = editedImages[i];
    SCOPED_TRACE(k);
    const auto header = after.imageHeader(k);
    // The expected bytes are the edited picture unpacked to the bit format in the low 8 bits of
    // the image's header. This holds for image 2 as well, which was packed before: replaced data
    // is stored unpacked.
    const auto stream = unpacked(edited[i], std::uint8_t(header.BitFormat));
    EXPECT_EQ(Bytes(after.pixelData(k, header).begin(), after.pixelData(k, header).end()), stream);
    EXPECT_EQ(after.decodeImage(k, header, {}), decoded({header, stream}));
  }
  // Indexed by image, from 0. Image 2 keeps its own start, and those behind it move by 24 - 4 = 20
  // bytes. Images 3 and 6 keep their lengths and add nothing. The loop below reads entries 0, 3
  // and 4.
  const std::uint32_t moved[] = {0, 0, 20, 20, 20, 20};  // image 2 grew from 4 to 24 bytes
  for (const std::size_t k : {0u, 3u, 4u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(after.index()[k].ImageOffset, before.index()[k].ImageOffset + moved[k]);
    EXPECT_EQ(after.imageHeader(k), before.imageHeader(k));
    const auto was = before.pixelData(k, before.imageHeader(k));
    const auto is = after.pixelData(k, after.imageHeader(k));
    EXPECT_EQ(Bytes(is.begin(), is.end()), Bytes(was.begin(), was.end()));
  }

  // The first run wrote to out.rbm, so icons.rbm is still the original and the same edits apply
  // again. The report and the resulting bytes must match those of the first run, and -q drops the
  // "wrote:" line.
  const auto inPlace = runCli({"rbm", "import", "-q", file, pictures});
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(inPlace.out, run.out);
  EXPECT_EQ(inPlace.err, "");
  EXPECT_EQ(read("icons.rbm"), read("out.rbm"));
  // The archive now holds the edited pictures, so importing the same folder once more finds
  // nothing to replace and leaves the file unwritten.
  const auto again = runCli({"rbm", "import", file, pictures});
  EXPECT_EQ(again.out, "0 replaced, 6 unchanged, 0 ignored\nnothing to change: " + file + " not written\n");
}

// The new picture for image 5 needs 10 bytes, just as the old one did, yet it counts as replaced:
// a change is told by content, not by length. Although -o is given, out.rbm must not appear.
TEST_F(RbmImportCli, DryRunSaysWhatItWouldDoAndWritesNothing) {
  exportAll();
  picture("icons5.BMP", patternPicture(5, 1, PixelFormat::Rgb565, 50));
  write("pictures/notes.txt", Bytes{'x'});
  const auto before = everything();
  const auto run = runCli({"rbm", "import", file, pictures, "--dry-run", "-o", path("out.rbm")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "RBM image 5: replaced by icons5.BMP, 10 bytes of pixel data (was 10)\n"
                     "ignored: notes.txt\n"
                     "1 replaced, 5 unchanged, 1 ignored\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(read("icons.rbm"), original);
}

// The folder has pictures for images 2 and 5 alone, and the second is image 5's own picture.
// Images without a picture count as unchanged too, hence 6 - 1 = 5. The quotes in the third name
// must come out escaped for the JSON to stay valid.
TEST_F(RbmImportCli, JsonSaysTheSameForScripts) {
  picture("icons2.BMP", patternPicture(4, 3, PixelFormat::Rgb565, 20));
  picture("icons5.BMP", decoded(images[4]));
  write("pictures/a \"quoted\" name", Bytes{});
  const auto run = runCli({"rbm", "import", file, pictures, "--json", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"replaced\":[{\"number\":2,\"picture\":\"icons2.BMP\",\"data_size\":24,\"old_data_size\":4}],"
            "\"unchanged\":5,\"ignored\":[\"a \\\"quoted\\\" name\"],\"written\":false}\n");
}

// Every problem is named, the first line counts them, and nothing is written.
TEST_F(RbmImportCli, EveryRefusalLeavesTheArchiveAsItWas) {
  // Index 2 is image 3. Its data stays as it was, and the bit format alone makes it impossible to
  // replace.
  auto odd = images;
  odd[2].header.BitFormat = 17;
  auto overlapping = images;
  overlapping[3].header.ImageDataSize += 1;  // image 4's data runs into image 5's header
  // Taken from the unaltered images, and valid for the overlapping archive too, because there a
  // size in a header grows and no data is added. Image 5's record of 50 bytes is a 40-byte header
  // and 10 bytes of data; image 4's becomes 40 + 9 = 49.
  const auto offsets = testing::rbmOffsets(images);
  const auto at = [&](const std::string& name) { return pictures + "/" + name + ": "; };
  const auto fine = patternPicture(4, 3, PixelFormat::Rgb565, 30);
  // Problems are expected in the order of the image numbers, not in the order the pictures are
  // listed here. In the last case icons3.BMP has both a wrong size and an image that cannot be
  // replaced, and gets one line, for the bit format. The icons1.BMP there fits its image and adds
  // no problem.
  const struct {
    const char* name;
    Bytes archive;
    std::vector<std::pair<std::string, Picture>> pictures;
    std::vector<std::string> problems;
  } cases[] = {
      {"no such image", original, {{"icons7.BMP", fine}, {"icons1.BMP", fine}},
       {at("icons7.BMP") + "there is no RBM image 7: the archive has 6 images"}},
      {"another size", original, {{"icons3.BMP", fine}},
       {at("icons3.BMP") + "RBM image 3: the picture is 4 x 3 pixels, the image 2 x 2"}},
      {"a BitFormat the codecs do not take", rbmArchive(odd), {{"icons3.BMP", patternPicture(2, 2, PixelFormat::Bgr0)}},
       {at("icons3.BMP") + "RBM image 3: its BitFormat 17 is neither 16 nor 18 in its low 8 bits: it cannot be "
                           "replaced"}},
      {"overlapping records", rbmArchive(overlapping), {{"icons5.BMP", patternPicture(5, 1, PixelFormat::Rgb565)}},
       {at("icons5.BMP") + "RBM image 5: its record (offset " + std::to_string(offsets[4]) +
        ", 50 bytes) overlaps the record of RBM image 4 (offset " + std::to_string(offsets[3]) +
        ", 49 bytes): replacing it would change RBM image 4 too"}},
      {"two pictures for one image", original, {{"icons1.BMP", fine}, {"icons1.png", fine}},
       {pictures + ": RBM image 1: more than one picture: icons1.BMP, icons1.png"}},
      {"all of them", rbmArchive(odd), {{"icons3.BMP", fine}, {"icons0.BMP", fine}, {"icons1.BMP", fine}},
       {at("icons0.BMP") + "there is no RBM image 0: the archive has 6 images",
        at("icons3.BMP") + "RBM image 3: its BitFormat 17 is neither 16 nor 18 in its low 8 bits: it cannot be "
                           "replaced"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty folder and its own archive, since pictures left by the case
    // before would add problems of their own and upset the count.
    fs::remove_all(pictures);
    fs::create_directory(pictures);
    write("icons.rbm", c.archive);
    for (const auto& [name, image] : c.pictures) picture(name, image);
    const auto before = everything();
    std::string expected = "tolvane-cli: " + pictures + ": " + std::to_string(c.problems.size()) +
                           (c.problems.size() == 1 ? " problem" : " problems") + ", nothing imported\n";
    for (const auto& problem : c.problems) expected += problem + "\n";
    // A dry run must refuse with the same status and the same text as a real one, so a script can
    // rely on it as a check beforehand.
    for (const bool dryRun : {false, true}) {
      auto args = std::vector<std::string>{"rbm", "import", file, pictures};
      if (dryRun) args.push_back("--dry-run");
      const auto run = runCli(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, expected);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(everything(), before);
      EXPECT_EQ(read("icons.rbm"), c.archive);
    }
  }
}

// A picture that cannot be loaded is counted and listed like the other problems instead of ending
// the run with a message of another form.
TEST_F(RbmImportCli, AnUnreadablePictureIsAProblem) {
  write("pictures/icons1.BMP", Bytes{'B', 'M', 0, 0});
  const auto run = runCli({"rbm", "import", file, pictures});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tolvane-cli: " + pictures + ": 1 problem, nothing imported\nCannot load picture \"" + pictures +
                         "/icons1.BMP\": BMP file has no \"BM\" signature\n");
  EXPECT_EQ(read("icons.rbm"), original);
}

}  // namespace
}  // namespace tolvane
