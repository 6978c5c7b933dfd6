// Animated GIF: frames composited as browsers show them, checked against hand-written files
// and ImageMagick's -coalesce; the writer read back; the reader's refusals.
#include <gtest/gtest.h>

#include "TestFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/Gif.h"
#include "base/IndexedColours.h"
#include "support/GifFile.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace tolvane::testing;
using namespace tolvane::fuzz;
using Bytes = std::vector<std::uint8_t>;

// Colours by letter, so that expected frames read as pictures.
const std::map<char, std::uint32_t> kColours = {{'W', 0xFFFFFF}, {'K', 0x000000}, {'R', 0xFF0000},
                                                {'G', 0x00FF00}, {'B', 0x0000FF}, {'Y', 0xFFFF00}};

// "RRGG/..." row by row: the pixels.
std::vector<std::uint32_t> pixelsOfText(const std::string& rows) {
  std::vector<std::uint32_t> pixels;
  // The slashes are there for the reader and are not checked, so a row of the wrong length shows
  // up as a mismatch of pixels. A letter missing from kColours throws.
  for (const char c : rows)
    if (c != '/') pixels.push_back(kColours.at(c));
  return pixels;
}

// "RRGG/..." as indices into `table`.
std::vector<std::uint8_t> indicesOf(const std::string& rows, const std::vector<std::uint32_t>& table) {
  std::vector<std::uint8_t> indices;
  for (const char c : rows) {
    if (c == '/') continue;
    if (c >= '0' && c <= '9') {  // an index as it stands: transparent, or beyond the table
      indices.push_back(static_cast<std::uint8_t>(c - '0'));
      continue;
    }
    // The index is the place of the first matching colour, so B in kGlobal gives 2. A colour the
    // table lacks gives the table's size, an index just beyond it.
    indices.push_back(static_cast<std::uint8_t>(std::find(table.begin(), table.end(), kColours.at(c)) - table.begin()));
  }
  return indices;
}

// Both lists run in step: the delay at an index belongs to the picture at the same index.
struct ReadFrames {
  std::vector<Picture> pictures;
  std::vector<std::uint16_t> delays;
};

// Keeps a copy of each composited screen as the reader hands it over, so that later frames can be
// compared with earlier ones. The limit is passed on to the reader, which refuses a file with more
// frames.
ReadFrames readAll(const Bytes& file, std::size_t maxFrames = 32) {
  ReadFrames frames;
  readGif(file, maxFrames, [&](const Picture& picture, std::uint16_t delay) {
    frames.pictures.push_back(picture);
    frames.delays.push_back(delay);
  });
  return frames;
}

// Reads with a limit of 2 frames, which the case of three frames in DamagedFilesAreRefused depends
// on. A file that is accepted gives a text of its own, so it fails the comparison like a wrong
// message would.
std::string errorOf(const Bytes& file) {
  try {
    readAll(file, 2);
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// The order matters: index 3 is yellow in plain frames and also serves as the transparent index in
// the cases that pass 3 for it.
const std::vector<std::uint32_t> kGlobal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};  // R G B Y

// The letters are turned into indices through kGlobal, also when the caller adds a local table
// afterwards. Such a table therefore changes the colours shown, not the indices.
GifImageBytes image(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                    const std::string& rows, std::optional<int> disposal = std::nullopt,
                    std::optional<std::uint8_t> transparent = std::nullopt) {
  GifImageBytes i;
  i.left = left, i.top = top, i.width = width, i.height = height;
  i.indices = indicesOf(rows, kGlobal);
  i.disposal = disposal;
  i.transparent = transparent;
  return i;
}

// There is one expected screen for each image, taken as it stands after that image is drawn and
// before its own disposal is carried out.
struct CompositeCase {
  const char* name;
  std::uint16_t width, height;
  std::vector<GifImageBytes> images;
  std::vector<std::string> expected;  // each frame as shown
  // ImageMagick's -coalesce gives the same frames. Where no frame has painted it shows the
  // screen's background colour, where browsers show nothing (and we white); it does not cut
  // frames at the screen's edge, nor make an index the table lacks black.
  bool imageMagickAgrees = true;
};

// Screens of 4 x 3 (or as given); the first frame is red with a blue corner.
std::vector<CompositeCase> compositeCases() {
  // Covers the whole screen and by default stays in place (disposal 1). The blue corner makes the
  // restored screen recognisable: a first pixel that should come back as B would not be told apart
  // in a plain red one.
  const auto base = [](std::optional<int> disposal = 1) {
    return image(0, 0, 4, 3, "BRRR/RRRR/RRRR", disposal);
  };
  // A disposal takes effect when the next frame arrives. In the case with disposal 3 twice, GG is
  // shown first, then undone before YY is drawn, giving BYYR and not GYYR; YY is undone in turn
  // before the last G, giving BRRG.
  std::vector<CompositeCase> cases = {
      {"a frame at an offset over the one before", 4, 3,
       {base(), image(1, 1, 2, 2, "GG/GG", 1)},
       {"BRRR/RRRR/RRRR", "BRRR/RGGR/RGGR"}},
      {"the transparent index shows what lies below", 4, 3,
       {base(), image(1, 0, 3, 2, "G3G/3G3", 1, 3)},
       {"BRRR/RRRR/RRRR", "BGRG/RRGR/RRRR"}},
      {"disposal 2 clears the frame's rectangle to white", 4, 3,
       {base(), image(2, 1, 2, 2, "GG/GG", 2), image(0, 2, 1, 1, "Y", 1)},
       {"BRRR/RRRR/RRRR", "BRRR/RRGG/RRGG", "BRRR/RRWW/YRWW"}},
      {"disposal 3 restores what lay there before the frame", 4, 3,
       {base(), image(0, 0, 2, 2, "GG/GG", 3), image(3, 2, 1, 1, "Y", 1)},
       {"BRRR/RRRR/RRRR", "GGRR/GGRR/RRRR", "BRRR/RRRR/RRRY"}},
      {"disposal 3 twice restores the frame before both", 4, 3,
       {base(), image(0, 0, 2, 1, "GG", 3), image(1, 0, 2, 1, "YY", 3), image(3, 0, 1, 1, "G", 1)},
       {"BRRR/RRRR/RRRR", "GGRR/RRRR/RRRR", "BYYR/RRRR/RRRR", "BRRG/RRRR/RRRR"}},
      {"disposal 3 restores transparent pixels to what was below", 4, 3,
       {base(), image(0, 0, 3, 1, "G3G", 3, 3), image(0, 1, 1, 1, "Y", 1)},
       {"BRRR/RRRR/RRRR", "GRGR/RRRR/RRRR", "BRRR/YRRR/RRRR"}},
      {"disposal 3 of the first frame leaves the screen white", 4, 3,
       {image(1, 1, 2, 1, "GG", 3), image(0, 0, 1, 1, "Y", 1)},
       {"WWWW/WGGW/WWWW", "YWWW/WWWW/WWWW"}, false},
      {"disposals 4 to 7 leave the frame as 1 does", 4, 3,
       {base(5), image(3, 2, 1, 1, "G", 7), image(0, 2, 1, 1, "Y", 1)},
       {"BRRR/RRRR/RRRR", "BRRR/RRRR/RRRG", "BRRR/RRRR/YRRG"}},
      {"a frame smaller than the screen leaves the rest white", 4, 3,
       {image(1, 1, 2, 1, "RG")},
       {"WWWW/WRGW/WWWW"}, false},
      {"a local table goes before the global one", 4, 3,
       {[] {
          auto i = image(0, 0, 4, 1, "RGBY");
          // The letters RGBY became indices 0, 1, 2, 3 through kGlobal, and this table reads them
          // as blue, yellow, red, green, hence the expected BYRG.
          i.localTable = {0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00};  // indices 0-3 now B Y R G
          return i;
        }()},
       {"BYRG/WWWW/WWWW"}},
      {"interlaced rows land where they belong", 2, 9,
       {[] {
          auto i = image(0, 0, 2, 9, "RR/GG/BB/YY/RG/GB/BY/YR/RB");
          // Nine rows are the fewest that give the first interlace pass two rows, 0 and 8; then
          // come 4, then 2 and 6, then the odd ones. No two rows here are alike, so a row put in
          // the wrong place is noticed.
          i.interlaced = true;
          return i;
        }()},
       {"RR/GG/BB/YY/RG/GB/BY/YR/RB"}},
      {"a frame reaching past the screen is cut at its edge", 4, 3,
       {base(), image(2, 1, 4, 3, "GGYY/GGYY/YYYY", 1)},
       {"BRRR/RRRR/RRRR", "BRRR/RRGG/RRGG"}, false},
      {"an index the table lacks is black", 4, 3,
       {[] {
          GifImageBytes i = image(0, 0, 4, 1, "");
          i.localTable = {0xFF0000, 0x00FF00};  // two entries: 2 and 3 are beyond it
          // Set by hand because the letters would be looked up in kGlobal. Indices 0 and 1 are red
          // and green, 2 and 3 lie past the end of the table, which gives RKGK.
          i.indices = {0, 2, 1, 3};
          return i;
        }()},
       {"RKGK/WWWW/WWWW"}, false},
  };
  return cases;
}

class GifFolder : public ::testing::Test {
protected:
  TestFolder folder_;

  // The assertions return from this helper alone, so a caller goes on after a failure and then
  // works with whatever output there is.
  void convert(const std::string& arguments) {
    ASSERT_NE(std::string(TOLVANE_CONVERT), "") << "ImageMagick's convert is needed; scripts/setup installs it";
    // The command goes through the shell, which is why callers quote the drawing commands and
    // escape the parentheses.
    const std::string command = std::string(TOLVANE_CONVERT) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // ImageMagick's frames of a GIF after -coalesce, transparency shown on white, each as
  // 0x00RRGGBB pixels row by row.
  std::vector<std::vector<std::uint32_t>> coalescedByImageMagick(const fs::path& gif, std::size_t pixelsPerFrame) {
    // Each call writes to the same name, so the result must be read before the next conversion, as
    // it is below.
    const auto raw = folder_.path() / "coalesced.rgb";
    // Transparency is flattened onto white because that is what our reader shows where nothing was
    // painted.
    convert(gif.string() + " -coalesce -background white -alpha remove -alpha off -depth 8 rgb:" + raw.string());
    const auto bytes = readWholeFile(raw);
    std::vector<std::vector<std::uint32_t>> frames;
    // The raw file is the frames back to back, three bytes a pixel: 36 bytes for each 4 x 3 frame.
    // An incomplete frame at the end is dropped, so callers notice it by the number of frames.
    for (std::size_t at = 0; at + 3 * pixelsPerFrame <= bytes.size(); at += 3 * pixelsPerFrame) {
      frames.emplace_back();
      for (std::size_t i = at; i < at + 3 * pixelsPerFrame; i += 3)
        frames.back().push_back(packBgr0(bytes[i], bytes[i + 1], bytes[i + 2]));
    }
    return frames;
  }
};

TEST_F(GifFolder, FramesAreCompositedAsBrowsersShowThem) {
  for (const auto& c : compositeCases()) {
    SCOPED_TRACE(c.name);
    const auto file = gifBytes({c.width, c.height, kGlobal, c.images});
    const auto screen = readGifScreen(file);
    EXPECT_EQ(screen.size, (PictureSize{c.width, c.height}));
    // The count reported with the screen must agree with the number of frames that readAll gets
    // from the same file.
    EXPECT_EQ(screen.frames, c.expected.size());
    const auto frames = readAll(file);
    ASSERT_EQ(frames.pictures.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(frames.pictures[i].format(), PixelFormat::Bgr0);
      EXPECT_EQ(pixelsOf(frames.pictures[i]), pixelsOfText(c.expected[i])) << "frame " << i + 1;
    }
    if (!c.imageMagickAgrees) continue;
    const auto path = folder_.path() / "case.gif";
    writeWholeFile(path, file);
    std::vector<std::vector<std::uint32_t>> ours;
    for (const auto& picture : frames.pictures) ours.push_back(pixelsOf(picture));
    // Compares the whole lists, so a differing number of frames fails as well as a differing
    // pixel.
    EXPECT_EQ(coalescedByImageMagick(path, std::size_t{c.width} * c.height), ours);
  }
}

// The case the import of an animation made by other tools rests on: ImageMagick's own file,
// frames with transparency and disposal "previous" at offsets, local tables.
TEST_F(GifFolder, AFileMadeByImageMagickReadsAsItsCoalescedFrames) {
  const auto gif = folder_.path() / "made.gif";
  // Options stay in force until they are given again, so the last two images share the disposal
  // and the delay set before them. The offsets after -repage put each small image at its place on
  // the 8 x 6 screen.
  convert("-size 8x6 xc:red -fill blue -draw 'rectangle 0,0 3,2' "
          "-dispose previous -delay 7 "
          "\\( -size 3x2 xc:none -fill lime -draw 'point 0,0' -draw 'point 2,1' -repage +2+1 \\) "
          "-dispose background -delay 12 \\( -size 2x3 xc:yellow -alpha set -fill none -draw 'matte 1,1 point' -repage +5+2 \\) "
          "-dispose none -delay 30 \\( -size 4x1 xc:magenta -repage +1+5 \\) "
          "\\( -size 1x1 xc:cyan -repage +0+0 \\) -repage 8x6 " + gif.string());
  const auto frames = readAll(readWholeFile(gif));
  ASSERT_EQ(frames.pictures.size(), 5u);
  const auto expected = coalescedByImageMagick(gif, 8 * 6);
  ASSERT_EQ(expected.size(), 5u);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pixelsOf(frames.pictures[i]), expected[i]) << "frame " << i + 1;
  // The first image precedes any -delay and has 0; the last has none of its own and keeps 30.
  EXPECT_EQ(frames.delays, (std::vector<std::uint16_t>{0, 7, 12, 30, 30}));
}

TEST(GifTest, WrittenFramesReadBackWithTheirDelays) {
  const auto first = pictureOf(5, 3, PixelFormat::Bgr0, pixelsOfText("RGBYW/KKKKK/RRRRR"));
  const auto second = pictureOf(5, 3, PixelFormat::Rgb565,
                                {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x1234, 0x4321, 0x8888, 0x1111, 0x2222, 0, 0, 0, 0, 0});
  // 256 colours in one frame: still exact.
  Picture full(16, 16, PixelFormat::Bgr0);
  // Red is the pixel's number, so no two colours are equal and the frame fills a GIF colour table
  // of 256 exactly.
  for (std::uint32_t i = 0; i < 256; ++i) full.setPixel(i % 16, i / 16, packBgr0(std::uint8_t(i), std::uint8_t(255 - i), 7));
  GifWriter writer({5, 3});
  writer.add(first, 1);
  // 65535 is the largest delay the format's 16-bit field can hold.
  writer.add(second, 65535);
  const auto file = writer.finish();
  const auto frames = readAll(file);
  ASSERT_EQ(frames.pictures.size(), 2u);
  EXPECT_EQ(frames.pictures[0], first);
  // The reader gives 32-bit pictures whatever the writer was fed, so the 5-6-5 source is converted
  // before it is compared.
  auto secondAs32 = second;
  secondAs32.convertTo(PixelFormat::Bgr0);
  EXPECT_EQ(frames.pictures[1], secondAs32);
  EXPECT_EQ(frames.delays, (std::vector<std::uint16_t>{1, 65535}));
  // Played once: no loop extension.
  EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("NETSCAPE2.0"), std::end("NETSCAPE2.0") - 1), file.end());

  // The full picture needs a writer of its own size; the last check shows that a writer refuses a
  // picture that does not match its screen.
  GifWriter one({16, 16});
  one.add(full, 4);
  EXPECT_EQ(readAll(one.finish()).pictures.at(0), full);
  EXPECT_THROW(GifWriter({5, 3}).add(full, 1), Error);
}

// A smooth picture of many colours: 256 of them, and error diffusion keeps every 8 x 8
// block's average colour, where mapping each pixel to its nearest colour alone would leave
// flat bands.
TEST(GifTest, ManyColoursAreReducedWithoutBands) {
  const std::uint32_t width = 128, height = 96;
  Picture picture(width, height, PixelFormat::Bgr0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      picture.setPixel(x, y, packBgr0(std::uint8_t(x * 2), std::uint8_t(y * 255 / (height - 1)), std::uint8_t(255 - x - y / 2)));
  const auto indexed = indexColours(picture);
  ASSERT_EQ(indexed.palette.size(), 256u);
  ASSERT_EQ(indexed.indices.size(), std::size_t{width} * height);
  int worst = 0;
  // Both sides are multiples of 8, so the blocks cover the picture exactly and the inner loops
  // stay inside it.
  for (std::uint32_t by = 0; by < height; by += 8)
    for (std::uint32_t bx = 0; bx < width; bx += 8)
      for (int shift : {16, 8, 0}) {
        int original = 0, reduced = 0;
        for (std::uint32_t y = by; y < by + 8; ++y)
          for (std::uint32_t x = bx; x < bx + 8; ++x) {
            original += int(picture.pixel(x, y) >> shift) & 0xFF;
            reduced += int(indexed.palette.at(indexed.indices[y * width + x]) >> shift) & 0xFF;
          }
        // Sums over 64 pixels are compared, so errors of opposite sign cancel, as diffusion
        // intends. The division drops the remainder: a difference of 191 still counts as 2 and
        // passes, 192 counts as 3 and fails.
        worst = std::max(worst, std::abs(original - reduced) / 64);
      }
  EXPECT_LE(worst, 2);

  GifWriter writer({width, height});
  writer.add(picture, 10);
  const auto frames = readAll(writer.finish());
  ASSERT_EQ(frames.pictures.size(), 1u);
  // The file must show the very pixels that indexColours gave above, so the reduction has to yield
  // the same result each time for the same picture.
  for (std::uint32_t i = 0; i < width * height; ++i)
    EXPECT_EQ(frames.pictures[0].pixel(i % width, i / width), indexed.palette[indexed.indices[i]]);
}

TEST(GifTest, DamagedFilesAreRefused) {
  const auto good = gifBytes({4, 3, kGlobal, {image(0, 0, 4, 3, "RRRR/RRRR/RRRR")}});
  auto withoutTrailer = gifBytes({4, 3, kGlobal, {image(0, 0, 4, 3, "GGGG/GGGG/GGGG")}, false});
  // A file that ends without its trailer is still read in full; it stands here as the exception to
  // the refusals below.
  EXPECT_EQ(pixelsOf(readAll(withoutTrailer).pictures.at(0)), pixelsOfText("GGGG/GGGG/GGGG"));
  auto longControl = gifBytes({4, 3, kGlobal, {image(0, 0, 4, 3, "RRRR/RRRR/RRRR", 1)}});
  const std::uint8_t controlIntroducer[] = {0x21, 0xF9};
  const auto control = std::search(longControl.begin(), longControl.end(), std::begin(controlIntroducer),
                                   std::end(controlIntroducer));
  // The byte after the two introducer bytes is the block's size. The four data bytes follow at 3
  // to 6, so the extra one goes in at 7, before the terminator, and the block stays well formed
  // with its stated size. The size is changed first because inserting invalidates the iterator.
  control[2] = 5, longControl.insert(control + 7, 0);
  const std::size_t imageData = good.size() - 8;  // in the middle of the LZW codes
  // One pixel of image data on a screen of 16000000, so the declared size alone must cause the
  // refusal. The expected text is built from this file's size rather than from a fixed number.
  const auto hugeScreen = gifBytes({4000, 4000, kGlobal, {image(0, 0, 1, 1, "R")}});

  const struct {
    const char* name;
    Bytes file;
    std::string error;
  } cases[] = {
      {"no signature", Bytes{'P', 'N', 'G', '8', '9', 'a', 0, 0}, "GIF file has no GIF signature"},
      {"only the signature", Bytes{'G', 'I', 'F', '8', '9', 'a'}, "GIF file is damaged: No screen descriptor detected"},
      {"a screen of no pixels", gifBytes({0, 3, kGlobal, {image(0, 0, 1, 1, "R")}}),
       "Picture size 0 x 3 is outside 1 to 65535 pixels per side"},
      {"a huge screen in a small file", hugeScreen,
       "GIF file declares a screen of 4000 x 4000 pixels (16000000), out of all proportion to its " +
           std::to_string(hugeScreen.size()) + " bytes, which can describe at most " +
           std::to_string(hugeScreen.size() * 2731) + " pixels"},
      {"no image", gifBytes({4, 3, kGlobal, {}}), "GIF file holds no image"},
      {"a control extension of 5 bytes", longControl,
       "GIF file is damaged: a graphic control extension of 5 bytes, not 4"},
      {"cut in the image data", Bytes(good.begin(), good.begin() + std::ptrdiff_t(imageData)),
       "GIF file is damaged: Failed to read from given file"},
      {"more frames than the caller takes",
       gifBytes({4, 3, kGlobal, {image(0, 0, 1, 1, "R"), image(0, 0, 1, 1, "G"), image(0, 0, 1, 1, "B")}}),
       "GIF file holds 3 frames, more than the 2 it may have"},
  };
  // The messages are compared whole, so a file refused for another reason than the intended one
  // fails too.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.file), c.error) << c.name;
}

}  // namespace
}  // namespace tolvane
