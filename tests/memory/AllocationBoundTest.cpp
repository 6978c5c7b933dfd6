// Every reader fed its worst headers: the largest counts, the largest declared pictures,
// offsets at the end of the file. Each case does what the program does with such a file
// (reads it whole, parses it, decodes what the window would show) in a forked child, whose
// peak memory is read with getrusage; it may grow by a small multiple of the file's size,
// plus the pictures really shown, plus a fixed allowance for the libraries' own state.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "TestFolder.h"
#include "codec/ImageUtils.h"
#include "base/Files.h"
#include "base/Gif.h"
#include "base/PictureLoader.h"
#include "container/ContainerBytes.h"
#include "container/ContainerSource.h"
#include "container/ContainerTree.h"
#include "pictures/PictureFixtures.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmBytes.h"
#include "rsr/PoImport.h"
#include "rsr/PoReader.h"
#include "rsr/RsrFormat.h"
#include "rsrc2/Rsrc2Bytes.h"
#include "rsrc2/Rsrc2Items.h"
#include "support/GifFile.h"
#include "support/JpegFile.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow memory and quarantine are no measure of the program's: the
// cases still run there, for its checks, but their memory is measured without it.
constexpr bool kMeasured = false;
#else
constexpr bool kMeasured = true;
#endif

constexpr std::int64_t kAllowance = 4 << 20;

// What a case's work reports: the bytes of the largest picture it built for display.
using Work = std::function<std::uint64_t(const fs::path& file)>;

struct Outcome {
  std::uint64_t shown = 0;
  bool refused = false;  // the work ended in an Error
};

Outcome runWork(const Work& work, const fs::path& file) {
  Outcome outcome;
  try {
    outcome.shown = work(file);
  } catch (const Error&) {
    outcome.refused = true;
  }
  return outcome;
}

// ---- the files ---------------------------------------------------------------------

Bytes containerOfManyFiles(std::uint32_t files) {
  testing::ContainerBytes c;
  c.header(1).dirEntry("Root", 64).u32(0).u32(0).record(0, 0, files);
  const std::uint32_t data = 76 + 52 * files;
  for (std::uint32_t i = 0; i < files; ++i) c.fileEntry("f" + std::to_string(i), data, 0);
  return c.bytes();
}

Bytes rbmIndexOfCount(std::uint32_t count) { return testing::Fields().u32(0).u32(kRbmMarker).u32(count).bytes; }

// One image whose header declares `width` x `height` and `declared` bytes of pixel data, of
// which the file holds 4.
Bytes rbmOneImage(std::uint32_t width, std::uint32_t height, std::uint8_t bitFormat, std::uint32_t declared = 4,
                  std::uint32_t offset = 28) {
  return testing::Fields()
      .u32(0).u32(kRbmMarker).u32(1)                   // header
      .u32(kRbmMarker).u32(0).u32(offset).u32(0)       // index entry
      .u32(1).u32(1).u32(declared).u32(0).u32(width).u32(height).u32(bitFormat).u32(0).u32(0).u32(kRbmUnknown3)
      .pixels(4, 3)
      .bytes;
}

// A packed 16-bit image whose stream is runs of 1023 pixels: the densest a stream can be.
Bytes rbmOfRuns(std::uint32_t width, std::uint32_t height) {
  Picture picture(width, height, PixelFormat::Rgb565);
  return testing::rbmArchive({testing::rbmImage(picture, 16, true)});
}

Bytes rbmOfManyImages(std::uint32_t images) {
  std::vector<testing::RbmImage> list;
  for (std::uint32_t i = 0; i < images; ++i)
    list.push_back(testing::rbmImage(testing::patternPicture(8, 8, PixelFormat::Rgb565, i), 16));
  return testing::rbmArchive(list);
}

// An RSRC2 file whose counts are all 4294967295, whose records all point at the end of the
// file with the largest sizes, and whose displays are `width` x `height`.
Bytes rsrc2Worst(std::uint32_t width, std::uint32_t height, bool offsetsAtTheEnd) {
  auto bytes = testing::buildRsrc2().bytes;
  const auto end = static_cast<std::uint32_t>(bytes.size());
  using namespace testing::rsrc2;
  for (const std::size_t field : {40u, 44u, 48u, 52u}) testing::put32(bytes, kHeader + field, field % 8 ? height : width);
  if (!offsetsAtTheEnd) return bytes;
  testing::put32(bytes, kHeader + 8, end);
  testing::put32(bytes, kHeader + 12, 0xFFFFFFFF);
  testing::put32(bytes, kHeader + 16, end);
  testing::put32(bytes, kHeader + 20, 0xFFFFFFFF);
  for (int animation = 0; animation < 4; ++animation) {
    testing::put32(bytes, testing::countPosition(animation), 0xFFFFFFFF);
    for (std::uint32_t slot = 0; slot < 32; ++slot) {
      testing::put32(bytes, testing::slotPosition(animation, slot), end);
      testing::put32(bytes, testing::slotPosition(animation, slot) + 4, 0xFFFFFFFF);
    }
  }
  return bytes;
}

Bytes rsrOfCounts(std::uint32_t languages, std::uint32_t strings) {
  return testing::Fields().u32(1).u32(0).u32(languages).u32(0).u32(0).u32(28).u32(1).u32(strings).u32(0).u32(1).bytes;
}

Bytes rsrOfEmptyStrings(std::uint32_t strings) {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 1;
  table.Header.Langs = {{0, 0, 0, 1}};
  table.RSRStrings = {std::vector<std::string>(strings)};
  return WriteRSR(table);
}

void putBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void pngChunk(Bytes& png, const char* type, const Bytes& data) {
  putBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBigEndian(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// An RGB PNG declaring `width` x `height` whose image data is one zero row, deflated.
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBigEndian(header, width);
  putBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  pngChunk(png, "IHDR", header);
  const Bytes row(1 + 3 * std::size_t{width}, 0);
  Bytes deflated(compressBound(static_cast<uLong>(row.size())));
  uLongf size = static_cast<uLongf>(deflated.size());
  compress2(deflated.data(), &size, row.data(), static_cast<uLong>(row.size()), 9);
  deflated.resize(size);
  pngChunk(png, "IDAT", deflated);
  pngChunk(png, "IEND", {});
  return png;
}

// An 8 x 8 baseline JPEG whose frame header then declares `width` x `height`.
Bytes jpegDeclaring(std::uint16_t width, std::uint16_t height) {
  fuzz::JpegRecipe recipe;
  recipe.width = recipe.height = 8;
  recipe.samples.assign(8 * 8 * 3, 0x80);
  auto file = fuzz::jpegFile(recipe);
  for (std::size_t i = 0; i + 8 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      file[i + 5] = static_cast<std::uint8_t>(height >> 8), file[i + 6] = static_cast<std::uint8_t>(height);
      file[i + 7] = static_cast<std::uint8_t>(width >> 8), file[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return file;
}

// A GIF of `frames` frames of one pixel on a screen of `width` x `height`.
Bytes gifOfDots(std::uint16_t width, std::uint16_t height, std::size_t frames) {
  fuzz::GifFileBytes gif{width, height, {0xFF0000, 0x00FF00}, {}};
  for (std::size_t i = 0; i < frames; ++i) {
    fuzz::GifImageBytes dot;
    dot.left = static_cast<std::uint16_t>(i), dot.width = dot.height = 1;
    dot.indices = {static_cast<std::uint8_t>(i % 2)};
    dot.disposal = 3;
    gif.images.push_back(dot);
  }
  return fuzz::gifBytes(gif);
}

// Entries as short as an import takes them: an index and one-character texts.
std::string poOfShortestEntries(std::uint32_t entries) {
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (std::uint32_t i = 0; i < entries; ++i)
    po += "msgctxt \"" + std::to_string(i) + "\"\nmsgid \"a\"\nmsgstr \"b\"\n";
  return po;
}

std::string poOfEntries(std::uint32_t entries) {
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (std::uint32_t i = 0; i < entries; ++i)
    po += "\nmsgctxt \"" + std::to_string(i) + "\"\nmsgid \"Source text " + std::to_string(i) +
          "\"\nmsgstr \"Translated text " + std::to_string(i) + "\"\n";
  return po;
}

// ---- what the program does with them -----------------------------------------------

std::uint64_t listContainer(const fs::path& file) {
  const FileSource source(file);
  readContainerTree(source);
  return 0;
}

// "Open" on the RBM half: the archive read whole, image 1 shown.
std::uint64_t showRbm(const fs::path& file) {
  const auto archive = RbmArchive::load(readWholeFile(file), file.string());
  const auto header = archive.imageHeader(0);
  const auto picture = archive.decodeImage(0, header, [](const CodecMessage&) {});
  return picture ? picture->bytes().size() : 0;
}

// "Open" on the RSRC2 half, then every picture and frame shown in turn.
std::uint64_t showRsrc2(const fs::path& file) {
  const auto rsrc2 = LoadRSRC2(file);
  std::uint64_t largest = 0;
  std::vector<RSRC2Target> targets = {RSRC2Target::internalPicture(), RSRC2Target::externalPicture()};
  for (int animation = 0; animation < kRSRC2Animations; ++animation)
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(rsrc2.table, animation); ++slot)
      targets.push_back(RSRC2Target::frame(animation, slot));
  bool anyRefused = false;
  for (const auto target : targets) {
    try {
      largest = std::max<std::uint64_t>(largest, DecodeRSRC2Item(rsrc2, target).bytes().size());
    } catch (const Error&) {
      anyRefused = true;  // the window reports it and goes on
    }
  }
  if (anyRefused && largest == 0) throw Error("every item refused");
  return largest;
}

std::uint64_t readRsr(const fs::path& file) {
  if (!ReadRSR(readWholeFile(file))) throw Error("rejected");
  return 0;
}

std::uint64_t loadAnyPicture(const fs::path& file) { return loadPicture(file).bytes().size(); }

// tolvane-cli picture decode of a stream at the size the user gives.
Work decodeStream(std::uint8_t bitFormat, std::uint32_t width, std::uint32_t height) {
  return [=](const fs::path& file) -> std::uint64_t {
    const auto picture = DecodeBitmap(readWholeFile(file), bitFormat, width, height, [](const CodecMessage&) {});
    return picture ? picture->bytes().size() : 0;
  };
}

// What import-gif reads: every frame composited in turn, up to 32.
std::uint64_t readGifFrames(const fs::path& file) {
  std::uint64_t shown = 0;
  readGif(readWholeFile(file), 32, [&](const Picture& frame, std::uint16_t) { shown = frame.bytes().size(); });
  return shown;
}

std::uint64_t importPo(const fs::path& file) {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.LangCount = 1;
  table.Header.Langs = {{0, 0, 0, 1}};
  table.RSRStrings = {std::vector<std::string>(20000, "x")};
  ImportPo(table, 0, ReadPoFile(file));
  return 0;
}

struct Case {
  std::string name;
  std::function<Bytes()> file;
  Work work;
  bool refused;
  std::uint64_t multiple = 4;  // of the file's size
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Case kCases[] = {
    {"ContainerRootCountMax", [] { return testing::ContainerBytes().header(0xFFFFFFFF).dirEntry("R", 56).bytes(); },
     listContainer, true},
    {"ContainerRecordCountsMax",
     [] { return testing::ContainerBytes().header(1).dirEntry("R", 56).record(0, 0xFFFFFFFF, 0xFFFFFFFF).bytes(); },
     listContainer, true},
    {"ContainerRecordAtTheEnd", [] { return testing::ContainerBytes().header(1).dirEntry("R", 56).bytes(); },
     listContainer, true},
    {"Container20000Files", [] { return containerOfManyFiles(20000); }, listContainer, false},
    // Records that each name the next one twice: 30 levels would list 2^31 entries.
    {"ContainerRecordsDoubling30Levels", [] { return testing::doublingContainer(30).bytes(); }, listContainer, true},
    // 17 levels list 196606 entries, which a container of 3145696 bytes may list (one per 16
    // bytes); an entry costs about 70 bytes in the tree.
    {"ContainerSharedRecordsUpToTheLimit", [] { return testing::doublingContainer(17, 3145696 - 1848).bytes(); },
     listContainer, false, 6},
    {"RbmImageCountMax", [] { return rbmIndexOfCount(0xFFFFFFFF); }, showRbm, true},
    {"RbmImageAtTheEnd", [] { return rbmOneImage(8, 8, 16, 4, 72); }, showRbm, true},
    {"RbmImageDataSizeMax", [] { return rbmOneImage(8, 8, 16, 0xFFFFFFFF); }, showRbm, true},
    {"Rbm5000Images", [] { return rbmOfManyImages(5000); }, showRbm, false},
    {"Rbm65535x4096At16BitsFrom4Bytes", [] { return rbmOneImage(65535, 4096, 16); }, showRbm, true},
    {"Rbm65535x4096At18BitsFrom4Bytes", [] { return rbmOneImage(65535, 4096, 18); }, showRbm, true},
    {"Rbm4096x4096OfLongestRuns", [] { return rbmOfRuns(4096, 4096); }, showRbm, false},
    {"Rsrc2CountsMaxOffsetsAtTheEnd", [] { return rsrc2Worst(4, 3, true); }, showRsrc2, true},
    {"Rsrc2Displays65535x4096", [] { return rsrc2Worst(65535, 4096, false); }, showRsrc2, true},
    {"RsrLanguageCountMax", [] { return rsrOfCounts(0xFFFFFFFF, 0); }, readRsr, true},
    {"RsrStringCountMax", [] { return rsrOfCounts(1, 0xFFFFFFFF); }, readRsr, true},
    // A string of the table costs 36 bytes (its std::string and its offset while the
    // language is read) for the 5 bytes it takes in the file at the least.
    {"Rsr250000EmptyStrings", [] { return rsrOfEmptyStrings(250000); }, readRsr, false, 10},
    {"BmpDeclaring65535x4096", [] { return testing::rleBmp(65535, 4096, 1); }, loadAnyPicture, true},
    {"PngDeclaring65535x4096", [] { return pngDeclaring(65535, 4096); }, loadAnyPicture, true},
    {"JpegDeclaring65535x4096", [] { return jpegDeclaring(65535, 4096); }, loadAnyPicture, true},
    {"GifScreen4000x4000FromFewBytes", [] { return gifOfDots(4000, 4000, 1); }, readGifFrames, true},
    // The frames are shown one at a time on one screen: their number costs nothing.
    {"Gif32FramesOnA2048x2048Screen", [] { return gifOfDots(2048, 2048, 32); }, readGifFrames, false},
    {"Decode65535x4096At16BitsFrom4Bytes", [] { return Bytes(4, 0); }, decodeStream(16, 65535, 4096), true},
    {"Decode65535x4096At18BitsFrom4Bytes", [] { return Bytes(4, 0); }, decodeStream(18, 65535, 4096), true},
    {"Decode2048x2048At18BitsFrom4Bytes", [] { return Bytes(4, 0); }, decodeStream(18, 2048, 2048), false},
    // libgettextpo keeps a message record of several hundred bytes for each entry, which
    // takes 36 bytes of the file at the least.
    {"Po20000Entries", [] { return textBytes(poOfEntries(20000)); }, importPo, false, 32},
    {"Po20000ShortestEntries", [] { return textBytes(poOfShortestEntries(20000)); }, importPo, false, 32},
};

class AllocationBound : public ::testing::TestWithParam<Case> {
protected:
  TestFolder folder_;
};

TEST_P(AllocationBound, PeakMemoryStaysWithinAMultipleOfTheFileAndThePicturesShown) {
  const auto& c = GetParam();
  const auto file = folder_.path() / "input";
  writeWholeFile(file, c.file());
  const auto size = fs::file_size(file);
  if (!kMeasured) {
    EXPECT_EQ(runWork(c.work, file).refused, c.refused);
    return;
  }
  if (!testing::peakCanBeReset())
    GTEST_SKIP() << "this kernel has no " << testing::kClearRefs << " to reset a process's peak memory";
  const auto growth = testing::peakGrowthOf<Outcome>([&] { return runWork(c.work, file); });
  const auto& outcome = growth.report;
  ASSERT_TRUE(growth.measured()) << growth.failure;
  EXPECT_EQ(outcome.refused, c.refused);
  const std::int64_t bound =
      static_cast<std::int64_t>(c.multiple * size + outcome.shown) + kAllowance;
  std::cout << "[ memory   ] " << c.name << ": file " << size << " bytes, shown " << outcome.shown
            << " bytes, peak grew by " << growth.grown << " bytes (bound " << bound << ")\n";
  EXPECT_LE(growth.grown, bound);
}

INSTANTIATE_TEST_SUITE_P(Readers, AllocationBound, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tolvane
