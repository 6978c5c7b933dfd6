// tolvane-cli rbm list|export|replace, run as a program on archives in a temporary folder.
#include <gtest/gtest.h>

#include "FolderNames.h"
#include "TestFolder.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "codec/ImageUtils.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "base/LittleEndian.h"
#include "cli/CliRun.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmBytes.h"
#include "rbm/RbmSplice.h"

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
using testing::runCli;

// 4 x 3 unpacked 16-bit; 4 x 3 packed 16-bit; 2 x 2 18-bit.
std::vector<RbmImage> sampleImages() {
  // Image 2 is the one packed image, and its picture has no pattern, so its record is short. The
  // replace test counts on this: an unpacked picture put in its place makes the archive grow.
  return {rbmImage(patternPicture(4, 3, PixelFormat::Rgb565, 1), 16, false, 1),
          rbmImage(Picture(4, 3, PixelFormat::Rgb565), 16, true, 2),
          rbmImage(patternPicture(2, 2, PixelFormat::Bgr0, 3), 18, false, 3)};
}

// Splits text at its newlines. A newline at the very end adds no empty line, so "a\nb\n" gives "a"
// and "b"; a last line without one is kept too, as substr cuts an overlong count at the end of the
// text.
std::vector<std::string> lineList(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Field `i` (from 0) of a tab-separated line.
std::string field(const std::string& line, std::size_t i) {
  // Each turn moves `at` just past the next tab. `i` must be less than the number of fields: a
  // failed find gives npos, and npos + 1 is 0, which would start again at the first field.
  std::size_t at = 0;
  for (; i > 0; --i) at = line.find('\t', at) + 1;
  return line.substr(at, line.find('\t', at) - at);
}

// Gives each test an empty folder and short names for the files in it. write() returns the full
// path, ready to pass to runCli, while read() and everything() show afterwards what the program
// left there.
class RbmCli : public ::testing::Test {
protected:
  // folder_ has to stay declared before dir, whose initializer calls folder_.path(): members are
  // initialized in the order of their declaration.
  TestFolder folder_;
  fs::path dir = folder_.path();

  std::string write(const std::string& name, const Bytes& bytes) {
    writeWholeFile(dir / name, bytes);
    return path(name);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  Bytes read(const std::string& name) const { return readWholeFile(dir / name); }
  std::set<std::string> everything() const { return testing::everythingIn(dir); }
};

TEST_F(RbmCli, ListGivesEveryImagesFieldsAndStatus) {
  std::vector<RbmImage> images;
  // Six sound images of one 16-bit pixel each, which the lines below then spoil one by one; image
  // 1 is left as it is.
  for (std::uint32_t id = 1; id <= 6; ++id) images.push_back(rbmImage(Picture(1, 1, PixelFormat::Rgb565), 16, false, id));
  images[1].entryMarker = 0;
  images[1].entrySpare = 5;
  images[2].header.Unknown3 = 27;
  images[3].header.BitFormat = 17;
  // Image 6's record starts at 108 + 5 * 42 = 318 and its pixel data at 358, so the 100 bytes
  // declared here run past the end at 360.
  images[5].header.ImageDataSize = 100;
  auto bytes = rbmArchive(images);
  // 12 bytes of header, 6 index entries of 16 and 6 records of 42 (a 40-byte image header and one
  // 2-byte pixel): 12 + 96 + 252 = 360. The offsets expected below rest on this layout.
  ASSERT_EQ(bytes.size(), 360u);
  // Skips the archive header and the entries of images 1 to 4; the record's offset is 8 bytes into
  // an entry.
  writeU32le(bytes, 12 + 4 * 16 + 8, 5000);  // image 5's record lies beyond the file
  const auto file = write("list.rbm", bytes);

  const auto json = runCli({"rbm", "list", file, "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // The part of an image's JSON that comes from its image header. Images 2 and 5 are listed
  // without it: one fails the check of its index entry, the other has its header beyond the end of
  // the file.
  const auto headerFields = [](int id, int unknown3, int bitFormat, int dataSize) {
    return ",\"id\":" + std::to_string(id) + ",\"num\":" + std::to_string(id + 100) + ",\"data_size\":" +
           std::to_string(dataSize) + ",\"compressed\":0,\"width\":1,\"height\":1,\"bit_format\":" +
           std::to_string(bitFormat) + ",\"transparent\":0,\"header_spare\":43981,\"unknown3\":" +
           std::to_string(unknown3) + "}";
  };
  // Damaged images are reported in their status and do not make the command fail. Image 2 has both
  // a wrong marker and a spare of 5, and still gets a single status.
  EXPECT_EQ(json.out,
            "{\"image_count\":6,\"images\":["
            "{\"number\":1,\"status\":\"ok\",\"entry_marker\":256,\"entry_spare\":0,\"offset\":108,"
            "\"record_size\":42" + headerFields(1, 28, 16, 2) + ","
            "{\"number\":2,\"status\":\"entry_check\",\"entry_marker\":0,\"entry_spare\":5,\"offset\":150,"
            "\"record_size\":42},"
            "{\"number\":3,\"status\":\"image_check\",\"entry_marker\":256,\"entry_spare\":0,\"offset\":192,"
            "\"record_size\":42" + headerFields(3, 27, 16, 2) + ","
            "{\"number\":4,\"status\":\"bad_bitformat\",\"entry_marker\":256,\"entry_spare\":0,\"offset\":234,"
            "\"record_size\":42" + headerFields(4, 28, 17, 2) + ","
            "{\"number\":5,\"status\":\"read_error\",\"entry_marker\":256,\"entry_spare\":0,\"offset\":5000,"
            "\"record_size\":42},"
            "{\"number\":6,\"status\":\"read_error\",\"entry_marker\":256,\"entry_spare\":0,\"offset\":318,"
            "\"record_size\":140" + headerFields(6, 28, 16, 100) + "]}\n");

  // The text form gives the same statuses, and adds the reason as the last field of each image
  // that is not ok.
  const auto text = runCli({"rbm", "list", file});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "1\tok\t1 x 1\t16 bits\t2 bytes\n"
            "2\tentry_check\tRBM image 2: its index entry's EntryMarker is 0, not 256\n"
            "3\timage_check\t1 x 1\t16 bits\t2 bytes\tRBM image 3: its image header's Unknown3 is 27, not 28\n"
            "4\tbad_bitformat\t1 x 1\t17 bits\t2 bytes\tRBM image 4: its BitFormat 17 is neither 16 nor 18 in "
            "its low 8 bits\n"
            "5\tread_error\tRBM image 5: the image header runs past the end of the file (offset 5000, 40 bytes, "
            "file 360 bytes)\n"
            "6\tread_error\t1 x 1\t16 bits\t100 bytes\tRBM image 6: pixel data runs past the end of the file "
            "(offset 358, 100 bytes, file 360 bytes)\n");

  const auto empty = runCli({"rbm", "list", write("empty.rbm", rbmArchive({})), "--json"});
  EXPECT_EQ(empty.out, "{\"image_count\":0,\"images\":[]}\n");
}

// Only the last extension of the archive's name is dropped: a.b.rbm gives a.b, followed by the
// image's number and .BMP with nothing between them.
TEST_F(RbmCli, ExportWritesTheWindowsFileNamesBesideTheArchiveOrIntoAFolder) {
  const auto images = sampleImages();
  const auto file = write("a.b.rbm", rbmArchive(images));
  // A file of that name is already there, so the export has to replace its contents rather than
  // refuse or keep them.
  write("a.b1.BMP", Bytes{'o', 'l', 'd'});
  const auto all = runCli({"rbm", "export", file});
  ASSERT_EQ(all.status, 0) << all.err;
  // Progress lines go to the error stream even on success, which leaves standard output empty.
  EXPECT_EQ(all.out, "");
  EXPECT_EQ(all.err, "wrote: " + path("a.b1.BMP") + "\nwrote: " + path("a.b2.BMP") + "\nwrote: " + path("a.b3.BMP") + "\n");
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_EQ(read("a.b" + std::to_string(k + 1) + ".BMP"), writeBmp(decoded(images[k]))) << k;

  fs::create_directory(dir / "out");
  // Images are exported in the order asked for, and image 2, which is not asked for, must not
  // appear in the folder.
  const auto some = runCli({"rbm", "export", file, "--into", path("out"), "3", "1"});
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(read("out/a.b3.BMP"), writeBmp(decoded(images[2])));
  EXPECT_EQ(read("out/a.b1.BMP"), writeBmp(decoded(images[0])));
  EXPECT_FALSE(fs::exists(dir / "out/a.b2.BMP"));
}

// a1.BMP is a hard link to the archive a.rbm: writing the first picture there would write it
// into the archive being read. It is skipped, the others are written.
TEST_F(RbmCli, ExportNeverWritesIntoTheArchiveItReads) {
  const auto bytes = rbmArchive(sampleImages());
  const auto file = write("a.rbm", bytes);
  // The two names differ but lead to one file, so comparing paths would not reveal the clash.
  fs::create_hard_link(dir / "a.rbm", dir / "a1.BMP");
  const auto run = runCli({"rbm", "export", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "skipped: RBM image 1: Cannot create file \"" + path("a1.BMP") +
                         "\". It is the file being read.\nwrote: " + path("a2.BMP") + "\nwrote: " + path("a3.BMP") +
                         "\n");
  // The archive is compared byte for byte, since a write through either name would show here.
  EXPECT_EQ(read("a.rbm"), bytes);
  EXPECT_EQ(everything(), (std::set<std::string>{"a.rbm", "a1.BMP", "a2.BMP", "a3.BMP"}));
}

// An image that cannot be shown keeps no other image from being written: it is named with
// its reason, and the status is 1.
TEST_F(RbmCli, ExportWritesEveryImageItCanAndNamesEachOneSkipped) {
  auto images = sampleImages();
  images[1].entryMarker = 0;
  images[2].header.BitFormat = 17;
  const auto file = write("x.rbm", rbmArchive(images));

  const auto all = runCli({"rbm", "export", file});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "wrote: " + path("x1.BMP") +
                         "\nskipped: RBM image 2: its index entry's EntryMarker is 0, not 256\n"
                         "skipped: RBM image 3: its BitFormat 17 is neither 16 nor 18 in its low 8 bits\n");
  EXPECT_EQ(read("x1.BMP"), writeBmp(decoded(images[0])));
  EXPECT_EQ(everything(), (std::set<std::string>{"x.rbm", "x1.BMP"}));
  // Removed so that the next run has to write the file itself for the check on it to mean
  // anything.
  fs::remove(dir / "x1.BMP");

  // The lines follow the order of the arguments, and image 3 failing first does not keep image 1
  // from being written.
  const auto asked = runCli({"rbm", "export", file, "3", "1"});
  EXPECT_EQ(asked.status, 1);
  EXPECT_EQ(asked.err, "skipped: RBM image 3: its BitFormat 17 is neither 16 nor 18 in its low 8 bits\nwrote: " +
                           path("x1.BMP") + "\n");
  fs::remove(dir / "x1.BMP");

  // A number the archive does not have is treated differently from a damaged image: the whole
  // command is refused, and image 1, though named first and sound, is not written.
  const auto missing = runCli({"rbm", "export", file, "1", "4"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tolvane-cli: " + file + ": there is no RBM image 4: the archive has 3 images\n");
  EXPECT_EQ(everything(), std::set<std::string>{"x.rbm"});

  // Only the images asked for count towards the status, so the damaged images 2 and 3 do not
  // matter here.
  const auto first = runCli({"rbm", "export", file, "1"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(everything(), (std::set<std::string>{"x.rbm", "x1.BMP"}));
}

TEST_F(RbmCli, ReplaceSplicesInPlaceOrIntoAnotherFile) {
  const auto images = sampleImages();
  const auto original = rbmArchive(images);
  const auto file = write("x.rbm", original);
  const auto picture = patternPicture(4, 3, PixelFormat::Bgr0, 9);
  const auto pictureFile = write("new.bmp", writeBmp(picture));
  // SpliceRBM counts images from 0 and the command line from 1, so index 1 here is "2" below. The
  // new image is expected unpacked, though the one it replaces was packed, and in that image's 16
  // bits.
  const auto expected = SpliceRBM(original, 1, unpacked(picture, 16));
  ASSERT_GT(expected.size(), original.size()) << "a packed image grows";

  const auto copy = runCli({"rbm", "replace", file, "2", pictureFile, "-o", path("out.rbm")});
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out, "");
  EXPECT_EQ(copy.err, "wrote: " + path("out.rbm") + "\n");
  EXPECT_EQ(read("out.rbm"), expected);
  // With -o the archive that was read keeps its bytes; without it, as in the next run, the same
  // result goes into the archive itself.
  EXPECT_EQ(read("x.rbm"), original);

  const auto inPlace = runCli({"rbm", "replace", file, "2", pictureFile});
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(read("x.rbm"), expected);
  // Puts image 3's own decoded picture back in its place. The file must stay as the previous
  // replacement left it, which shows that decoding and encoding an 18-bit image loses nothing.
  const auto again = runCli({"rbm", "replace", file, "3", write("third.bmp", writeBmp(decoded(images[2])))});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read("x.rbm"), expected) << "the export of an image gives back its bytes";
}

TEST_F(RbmCli, FailuresSayWhatAndWriteNothing) {
  const auto images = sampleImages();
  auto odd = images;
  odd[0].header.BitFormat = 17;
  auto badHeader = rbmArchive(images);
  // Bytes 4 and 5 are the low end of a little-endian number, so 0 and 2 make 0x200, the 512 in the
  // expected message.
  badHeader[4] = 0;
  badHeader[5] = 2;  // HeaderMarker 0x200
  auto longIndex = rbmArchive({});
  // Sets the image count of an archive that has no index. Five entries of 16 bytes would need 80
  // bytes from offset 12, where the file already ends.
  longIndex[8] = 5;
  const auto file = write("x.rbm", rbmArchive(images));
  const auto oddFile = write("odd.rbm", rbmArchive(odd));
  const auto headerFile = write("header.rbm", badHeader);
  const auto indexFile = write("index.rbm", longIndex);
  // Has the size of image 1, so that cases using it fail for the reason they name and not for the
  // picture's size.
  const auto same = write("same.bmp", writeBmp(patternPicture(4, 3, PixelFormat::Rgb565)));
  const auto wide = write("wide.bmp", writeBmp(patternPicture(5, 3, PixelFormat::Rgb565)));
  const auto out = path("out.rbm");
  // Taken once the inputs are all written, so that an output or a leftover temporary file shows up
  // as a difference.
  const auto before = everything();

  // Status 1 is for an archive or a picture that cannot be used, status 2 for a command line that
  // is wrong in itself. "-2" must be read as a number out of range, not as an unknown option.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"rbm", "list", headerFile}, 1,
       "tolvane-cli: " + headerFile + ": not an RBM archive: its header starts with 0 and 512, not 0 and 256\n"},
      {{"rbm", "export", indexFile}, 1,
       "tolvane-cli: " + indexFile +
           ": not an RBM archive: the index of 5 images runs past the end of the file (offset 12, 80 bytes, "
           "file 12 bytes)\n"},
      {{"rbm", "list", path("none.rbm")}, 1,
       "tolvane-cli: Cannot open file \"" + path("none.rbm") + "\". No such file or directory\n"},
      {{"rbm", "replace", file, "4", same, "-o", out}, 1,
       "tolvane-cli: " + file + ": there is no RBM image 4: the archive has 3 images\n"},
      {{"rbm", "replace", file, "1", wide, "-o", out}, 1,
       "tolvane-cli: The picture \"" + wide + "\" is 5 x 3 pixels, not 4 x 3\n"},
      {{"rbm", "replace", oddFile, "1", same, "-o", out}, 1,
       "tolvane-cli: " + oddFile +
           ": RBM image 1: its BitFormat 17 is neither 16 nor 18 in its low 8 bits: it cannot be replaced\n"},
      {{"rbm", "replace", file, "1", path("none.png"), "-o", out}, 1,
       "tolvane-cli: Cannot open file \"" + path("none.png") + "\". No such file or directory\n"},
      {{"rbm", "replace", file, "0", same, "-o", out}, 2,
       "tolvane-cli: N: Value 0 not in range 1 to 4294967295\nRun with --help for more information.\n"},
      {{"rbm", "replace", file, "-2", same, "-o", out}, 2,
       "tolvane-cli: N: Value -2 not in range 1 to 4294967295\nRun with --help for more information.\n"},
      {{"rbm", "export", file, "0"}, 2,
       "tolvane-cli: N: Value 0 not in range 1 to 4294967295\nRun with --help for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const auto result = runCli(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(everything(), before);
  }
  // The names compared in the loop would not show a change inside the archive, so its bytes are
  // compared too.
  EXPECT_EQ(read("x.rbm"), rbmArchive(images));
}

// A replacement that would change another image too is refused before anything is written,
// naming both images, and the list says which images overlap.
TEST_F(RbmCli, OverlappingRecordsAreListedAndNeverReplaced) {
  for (const auto& c : testing::overlappingArchives(sampleImages())) {
    SCOPED_TRACE(c.name);
    const auto file = write("x.rbm", c.bytes);
    const auto archive = RbmArchive::load(c.bytes, file);
    // Both images of the pair are tried, as the refusal must not depend on which of the two is
    // being replaced.
    for (const auto number : {c.image, c.other}) {
      // The picture is made in the image's own size, so that the overlap is the one reason left to
      // refuse it. imageHeader counts from 0, the command from 1.
      const auto header = archive.imageHeader(number - 1);
      const auto picture = write("p.bmp", writeBmp(patternPicture(header.Width, header.Height, PixelFormat::Bgr0)));
      const auto result = runCli({"rbm", "replace", file, std::to_string(number), picture});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "tolvane-cli: " + file + ": " + testing::overlapRefusal(c, number) + "\n");
      EXPECT_EQ(read("x.rbm"), c.bytes);
      EXPECT_EQ(everything(), (std::set<std::string>{"p.bmp", "x.rbm"}));
    }

    const auto text = runCli({"rbm", "list", file});
    EXPECT_EQ(text.status, 0) << text.err;
    const auto lines = lineList(text.out);
    ASSERT_EQ(lines.size(), 3u) << text.out;
    // The image numbers 1, 2 and 3 add up to 6, so taking away the pair leaves the image that
    // overlaps nothing: for 1 and 3 it is 6 - 1 - 3 = 2.
    const auto third = 6 - c.image - c.other;
    EXPECT_EQ(field(lines[c.image - 1], 1), "overlaps image " + std::to_string(c.other));
    EXPECT_EQ(field(lines[c.other - 1], 1), "overlaps image " + std::to_string(c.image));
    EXPECT_EQ(field(lines[third - 1], 1), "ok");
    EXPECT_NE(lines[c.image - 1].find("\tRBM image " + std::to_string(c.image) + ": its record (offset "),
              std::string::npos);

    const auto json = runCli({"rbm", "list", file, "--json"});
    // The JSON keeps the status a fixed word and gives the other image's number in a key of its
    // own, where the text form puts both in one field.
    EXPECT_NE(json.out.find("{\"number\":" + std::to_string(c.image) + ",\"status\":\"overlaps\",\"overlaps_image\":" +
                            std::to_string(c.other) + ",\"entry_marker\":256,"),
              std::string::npos)
        << json.out;
    // entry_marker follows the status at once here: an image without an overlap has no
    // overlaps_image key.
    EXPECT_NE(json.out.find("{\"number\":" + std::to_string(third) + ",\"status\":\"ok\",\"entry_marker\""),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tolvane
