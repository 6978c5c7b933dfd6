// fuzz_seeds FOLDER: writes the seeds of every fuzz target into FOLDER/<target>/, small valid
// inputs made by the project's own writers (and by libpng and libjpeg-turbo for the picture
// loaders), so that a campaign starts from inputs every reader accepts.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "codec/ImageUtils.h"
#include "base/ByteStream.h"
#include "base/Bmp.h"
#include "base/Files.h"
#include "base/Gif.h"
#include "container/ContainerBuilder.h"
#include "rbm/RbmFormat.h"
#include "rsr/PoExport.h"
#include "rsr/RsrFormat.h"
#include "rsrc2/Rsrc2Assemble.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "support/GifFile.h"
#include "support/JpegFile.h"
#include "support/PngFile.h"
#include "support/ScratchFolder.h"

namespace {

using namespace tolvane;
using Bytes = std::vector<std::uint8_t>;

// Puts one file per seed at folder/target/name. The seed functions below share one const instance,
// and since nothing but the root path is kept, they can run in any order.
class SeedWriter {
public:
  explicit SeedWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void write(const std::string& target, const std::string& name, const Bytes& bytes) const {
    // create_directories accepts a folder that is already there, so a target's second and later
    // seeds go through the same call. A real failure throws and ends the run.
    std::filesystem::create_directories(folder_ / target);
    writeWholeFile(folder_ / target / name, bytes);
  }
  void write(const std::string& target, const std::string& name, std::string_view text) const {
    // The text's bytes go out as they are, with no terminator and no change of encoding, which the
    // Windows-1252 seeds depend on.
    write(target, name, Bytes(text.begin(), text.end()));
  }

private:
  std::filesystem::path folder_;
};

// Bytes that look random but are the same on every run: inputs of the targets that build
// their files from the fuzzer's bytes.
Bytes pseudoRandom(std::size_t count, std::uint32_t seed) {
  // A count of 0 gives an empty result.
  Bytes bytes(count);
  for (auto& byte : bytes) {
    // A linear congruential step that relies on unsigned arithmetic wrapping at 2^32.
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // Seeds 0, 1 and 2 all give 60 as their first byte and part from the second one on.
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Colours follow from the position alone, so equal arguments give equal pictures. Pixel (2, 1) is
// packed from 80, 60 and 184.
Picture gradient(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  Picture picture(width, height, format);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // At the sizes used here, up to 5 x 3, no value leaves the byte range: x * 40 reaches 160, y
      // * 60 reaches 120 and the last falls no lower than 136. A larger picture would wrap in the
      // casts.
      const auto rgb = packBgr0(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60),
                                static_cast<std::uint8_t>(200 - x * y * 8));
      // setPixel is given the value in the picture's own format, so the 16-bit case has to convert
      // first.
      picture.setPixel(x, y, format == PixelFormat::Rgb565 ? bgr0ToRgb565(rgb) : rgb);
    }
  return picture;
}

// Takes the picture by value, so encoding works on a private copy. Messages are dropped, and the
// result is used without a check, so the arguments must be ones that EncodeBitmap accepts.
Bytes encoded(Picture picture, std::uint8_t bitFormat, bool pack) {
  const auto stream = EncodeBitmap(picture, bitFormat, pack, [](const CodecMessage&) {});
  // The bytes are copied out because the stream ends with this function.
  return {stream->bytes().begin(), stream->bytes().end()};
}

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

// An 8-bit palette BMP, plain or run-length coded, written field by field.
Bytes paletteBmp(bool runLength) {
  const std::uint32_t width = 4, height = 2, colours = 3;
  // Both forms hold the same 4 x 2 indices. The coded one reads: four times 1, end of line, twice
  // 2, twice 0, end of line, end of bitmap. The plain rows are 4 bytes wide, so they need no
  // padding.
  const Bytes rows = runLength ? Bytes{4, 1, 0, 0, 2, 2, 2, 0, 0, 0, 0, 1} : Bytes{1, 1, 1, 1, 2, 2, 0, 0};
  BmpInfoHeader info;
  info.width = width;
  info.height = height;
  info.bitCount = 8;
  info.compression = runLength ? kBiRle8 : kBiRgb;
  info.imageSize = static_cast<std::uint32_t>(rows.size());
  info.colorsUsed = colours;
  // Each palette entry takes 4 bytes, so three colours put the pixels 12 bytes after the info
  // header.
  const std::uint32_t pixelOffset = BmpFileHeader::kSize + BmpInfoHeader::kInfoSize + 4 * colours;
  // The file is sized up to the pixels first because both headers and the palette are written in
  // place. The rows are appended last and so begin exactly at pixelOffset.
  Bytes file(pixelOffset);
  BmpFileHeader{static_cast<std::uint32_t>(pixelOffset + rows.size()), pixelOffset}.write(file);
  info.write(file);  // at offset 14, as the reader reads it
  // Entries are stored blue, green, red, zero, which makes the three colours red, green and blue.
  const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  std::copy(palette.begin(), palette.end(), file.begin() + BmpFileHeader::kSize + BmpInfoHeader::kInfoSize);
  append(file, rows);
  return file;
}

// The two palette files differ only in how their rows are stored, so they lead the reader to the
// same picture by two routes.
void bmpSeeds(const SeedWriter& out) {
  out.write("bmp_fuzz", "rgb565", writeBmp(gradient(5, 3, PixelFormat::Rgb565)));
  out.write("bmp_fuzz", "bgr0", writeBmp(gradient(3, 2, PixelFormat::Bgr0)));
  out.write("bmp_fuzz", "palette8", paletteBmp(false));
  out.write("bmp_fuzz", "rle8", paletteBmp(true));
}

// colorType takes PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. The bit
// depth must be one that PNG allows for that type.
fuzz::PngRecipe pngRecipe(int colorType, int bitDepth, bool interlaced) {
  fuzz::PngRecipe recipe;
  recipe.colorType = colorType;
  recipe.bitDepth = bitDepth;
  recipe.width = 5;
  recipe.height = 4;
  recipe.interlaced = interlaced;
  recipe.transparency = colorType == 3;
  if (colorType == 3) recipe.palette = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}};
  // 20 is 5 x 4 pixels, so this must change together with the width and height above.
  const std::size_t count = 20 * fuzz::pngChannels(colorType);
  // A palette sample must stay below the three entries, although 4 bits could hold 15. Other types
  // use the full depth, up to 65536 values at 16 bits.
  const unsigned limit = colorType == 3 ? 3 : 1u << bitDepth;
  // The step of 7919 spreads the samples: palette indices run 0, 2, 1, 0 and so on, and 1-bit grey
  // alternates 0 and 1.
  for (std::size_t i = 0; i < count; ++i) recipe.samples.push_back(static_cast<std::uint16_t>(i * 7919 % limit));
  return recipe;
}

void pngSeeds(const SeedWriter& out) {
  out.write("png_fuzz", "grey1", fuzz::pngFile(pngRecipe(0, 1, false)));
  out.write("png_fuzz", "grey16", fuzz::pngFile(pngRecipe(0, 16, false)));
  out.write("png_fuzz", "rgb8", fuzz::pngFile(pngRecipe(2, 8, false)));
  out.write("png_fuzz", "palette-interlaced", fuzz::pngFile(pngRecipe(3, 4, true)));
  out.write("png_fuzz", "grey-alpha8", fuzz::pngFile(pngRecipe(4, 8, false)));
  out.write("png_fuzz", "rgba16-interlaced", fuzz::pngFile(pngRecipe(6, 16, true)));
  for (std::uint32_t i = 0; i < 3; ++i) out.write("png_fuzz", "choice" + std::to_string(i), pseudoRandom(200, i));
}

// Frames over a red screen: a patch with a transparent pixel restored afterwards, an
// interlaced one cleared afterwards, one from a local table.
Bytes disposalsGif() {
  // Each patch is 2 x 3 with rows 1 2, 3 1, 2 3, so the transparent index 3 leaves two holes
  // through which the frame below shows.
  const auto patch = [](std::uint16_t left, std::uint16_t top, int disposal) {
    fuzz::GifImageBytes image;
    image.left = left, image.top = top, image.width = 2, image.height = 3;
    image.indices = {1, 2, 3, 1, 2, 3};
    image.disposal = disposal;
    image.transparent = 3;
    image.delay = 10;
    return image;
  };
  fuzz::GifFileBytes file{6, 5, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}, {}};
  fuzz::GifImageBytes screen;
  screen.width = 6, screen.height = 5;
  // 30 is 6 x 5 pixels, all index 0, the red of the global table.
  screen.indices.assign(30, 0);
  // The list copies its frames, so the changes below go to file.images. The last patch, at (4, 2),
  // ends exactly in the screen's bottom right corner.
  file.images = {screen, patch(1, 1, 3), patch(3, 0, 2), patch(4, 2, 1)};
  // Three rows are the fewest that interlacing reorders: they are stored as rows 0, 2, 1.
  file.images[2].interlaced = true;
  // With this table index 1 shows 0x654321, index 2 lies beyond its two colours and index 3 stays
  // transparent.
  file.images[3].localTable = {0x123456, 0x654321};
  return fuzz::gifBytes(file);
}

// The two real files start with "GIF", which sends gif_fuzz down its whole-file path. The choice
// seeds start with byte 60, not 'G', so they drive its chosen-file path instead.
void gifSeeds(const SeedWriter& out) {
  GifWriter writer({5, 3});
  writer.add(gradient(5, 3, PixelFormat::Bgr0), 4);
  writer.add(gradient(5, 3, PixelFormat::Rgb565), 0);
  out.write("gif_fuzz", "written", writer.finish());
  out.write("gif_fuzz", "disposals", disposalsGif());
  for (std::uint32_t i = 0; i < 3; ++i) out.write("gif_fuzz", "choice" + std::to_string(i), pseudoRandom(120, i));
}

// 11 x 9 is no multiple of the 8 x 8 JPEG block, so blocks at the right and bottom edges are only
// partly covered by the picture.
fuzz::JpegRecipe jpegRecipe(bool grey, bool progressive, bool arithmetic) {
  fuzz::JpegRecipe recipe;
  recipe.width = 11;
  recipe.height = 9;
  recipe.colours = grey ? fuzz::JpegColours::grey : fuzz::JpegColours::rgb;
  recipe.progressive = progressive;
  recipe.arithmetic = arithmetic;
  // Colour pictures sample luma at 2 x 2 against the chroma. Grey has a single component, so there
  // is nothing to subsample.
  recipe.lumaH = recipe.lumaV = grey ? 1 : 2;
  recipe.restartRows = arithmetic ? 1 : 0;
  // One byte per component: 99 samples for grey, 297 for RGB.
  recipe.samples = pseudoRandom(std::size_t{11} * 9 * (grey ? 1 : 3), 7);
  return recipe;
}

void jpegSeeds(const SeedWriter& out) {
  out.write("jpeg_fuzz", "baseline", fuzz::jpegFile(jpegRecipe(false, false, false)));
  out.write("jpeg_fuzz", "grey", fuzz::jpegFile(jpegRecipe(true, false, false)));
  out.write("jpeg_fuzz", "progressive", fuzz::jpegFile(jpegRecipe(false, true, false)));
  out.write("jpeg_fuzz", "arithmetic-restarts", fuzz::jpegFile(jpegRecipe(false, false, true)));
  for (std::uint32_t i = 0; i < 3; ++i) out.write("jpeg_fuzz", "choice" + std::to_string(i), pseudoRandom(120, i));
}

// Records that each name the next one twice, `levels` deep, the last holding one file: every
// record but the first is shared, and from 5 levels on the tree multiplies past the limit.
Bytes doublingRecords(std::uint32_t levels) {
  ByteStream out;
  TContainerHeader{1, TContainerHeader::kOtherKind}.write(out);
  // 56 is the offset that this root entry names for the first record, so it must change if
  // anything else is written ahead of that record.
  TDirEntry{nameField("Twice"), 56}.write(out);
  // Runs levels - 1 times, and each pass doubles the paths to the last record: 4 paths for 3
  // levels, 2^29 for 30, while the file grows by only one small record a level.
  for (std::uint32_t level = 1; level < levels; ++level) {
    // Must be computed before the writes: out.size() is still the start of this record, and the
    // next one begins after its head and two entries.
    const auto next = static_cast<std::uint32_t>(out.size() + TDirRecord::kSize + 2 * TDirEntry::kSize);
    TDirRecord{0, 2, 0}.write(out);
    TDirEntry{nameField("x"), next}.write(out);
    TDirEntry{nameField("y"), next}.write(out);
  }
  TDirRecord{0, 0, 1}.write(out);
  TFileEntry{nameField("f.txt"), 0, 4}.write(out);
  return {out.bytes().begin(), out.bytes().end()};
}

// The packed tree covers nested folders, an empty folder, an empty file and a name outside ASCII.
// The other two container files are written by hand to get shared records.
void containerSeeds(const SeedWriter& out) {
  const auto folder = fuzz::freshPath("pack") / "Data";
  std::filesystem::create_directories(folder / "sub" / "deeper");
  std::filesystem::create_directories(folder / "empty");
  writeWholeFile(folder / "a.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  writeWholeFile(folder / "sub" / "b.bin", pseudoRandom(9, 1));
  writeWholeFile(folder / "sub" / "deeper" / "caf\xC3\xA9", Bytes{});
  out.write("container_fuzz", "tree", buildContainer(folder, nullptr).bytes());
  out.write("container_fuzz", "shared", doublingRecords(3));
  out.write("container_fuzz", "doubling", doublingRecords(30));
  for (std::uint32_t i = 0; i < 3; ++i)
    out.write("container_build_fuzz", "choice" + std::to_string(i), pseudoRandom(150, i));
  // The first byte chooses the builder's layout, another one, or the bytes as they are.
  for (std::uint8_t layout = 0; layout < 3; ++layout)
    for (std::uint32_t i = 0; i < 3; ++i) {
      // The seed depends on i alone, so the three layouts get the same bytes apart from the last
      // one.
      auto choice = pseudoRandom(300, 100 + i);
      choice.back() = layout;  // FuzzedDataProvider takes integers from the end
      out.write("container_put_fuzz", "layout" + std::to_string(layout) + "-" + std::to_string(i), choice);
    }
}

// Records back to back behind the index: an unpacked and a packed 16-bit image, an 18-bit one.
Bytes rbmArchive() {
  const std::vector<std::pair<Bytes, TRBMImageHeader>> images = [] {
    std::vector<std::pair<Bytes, TRBMImageHeader>> list;
    const std::initializer_list<std::pair<std::uint8_t, bool>> kinds = {{16, false}, {16, true}, {18, false}};
    std::uint32_t id = 1;
    for (const auto& [bitFormat, pack] : kinds) {
      auto pixels = encoded(gradient(3, 2, PixelFormat::Bgr0), bitFormat, pack);
      // Reads pixels.size(), so the header has to be built before pixels is moved into the list.
      const TRBMImageHeader header{id, id + 100, static_cast<std::uint32_t>(pixels.size()), pack ? 1u : 0u, 3,
                                   2, bitFormat, 0, 0, kRbmUnknown3};
      list.emplace_back(std::move(pixels), header);
      ++id;
    }
    return list;
  }();
  // Room for the header and the whole index comes first, and the entries are filled in as their
  // records are appended.
  Bytes file(TRBMHeader::kSize + TRBMIndexEntry::kSize * images.size());
  TRBMHeader{0, kRbmMarker, static_cast<std::uint32_t>(images.size())}.write(file);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& [pixels, header] = images[i];
    // file.size() is taken before the record is appended and is therefore its offset. The length
    // covers the image header as well as the pixels.
    const TRBMIndexEntry entry{kRbmMarker, 0, static_cast<std::uint32_t>(file.size()),
                               static_cast<std::uint32_t>(TRBMImageHeader::kSize + pixels.size())};
    // The span is made anew on each pass because append may move the vector's storage.
    entry.write(std::span(file).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
    Bytes record(TRBMImageHeader::kSize);
    header.write(record);
    append(file, record);
    append(file, pixels);
  }
  return file;
}

void rbmSeeds(const SeedWriter& out) {
  out.write("rbm_fuzz", "three-images", rbmArchive());
  for (std::uint32_t i = 0; i < 3; ++i) out.write("rbm_splice_fuzz", "choice" + std::to_string(i), pseudoRandom(160, i));
}

RSRTable rsrTable() {
  RSRTable table;
  table.Header.Version = 1;
  // Must match both the number of Langs and the number of string lists below, and each list holds
  // the same three strings in the same order.
  table.Header.LangCount = 2;
  table.Header.Langs = {{7, 8, 0, 1}, {9, 10, 0, 3}};
  // The second list is in Windows-1252, where 0xFA, 0xED and 0x80 are ú, í and the euro sign. The
  // literal is split after 0xED because a hex escape would take the following "a" as another
  // digit.
  table.RSRStrings = {{"Menu", "Battery low\nPlease charge", ""}, {"Men\xFA", "Bater\xED" "a baja", "\x80" " 5"}};
  return table;
}

void rsrSeeds(const SeedWriter& out) {
  out.write("rsr_fuzz", "two-languages", WriteRSR(rsrTable()));
  // The export's time is a fixed text rather than the clock, so it does not change the seed from
  // run to run.
  out.write("po_text_fuzz", "export", ExportPo(rsrTable(), {1, 0, "table.rsr", "2024-01-01 00:00+0000"}).text);
}

// Gives the assembled file without the part ahead of its header, the form in which the rsrc2
// targets take it.
Bytes rsrc2FromHeader() {
  RSRC2Contents contents;
  contents.header.InternalWidth = 3;
  contents.header.InternalHeight = 2;
  contents.header.ExternalWidth = 2;
  contents.header.ExternalHeight = 2;
  contents.header.HasInternal = contents.header.HasExternal = 1;
  // Picture sizes must agree with the header fields above: 3 x 2 internal, 2 x 2 external.
  contents.internalPicture = encoded(gradient(3, 2, PixelFormat::Rgb565), 16, false);
  contents.externalPicture = encoded(gradient(2, 2, PixelFormat::Rgb565), 16, false);
  contents.sounds = {Bytes{'M', 'M', 'M', 'D'}, Bytes{'b', 'y', 'e'}};
  // Animation 0 uses frames of the internal size and animation 3 of the external size. The numbers
  // given to frame() repeat the animation's index and the frame's place in its list.
  contents.animations[0] = {{EncodeRSRC2Item(gradient(3, 2, PixelFormat::Rgb565), RSRC2Target::frame(0, 0)), 100},
                            {EncodeRSRC2Item(Picture(3, 2, PixelFormat::Rgb565), RSRC2Target::frame(0, 1)), 200}};
  contents.animations[3] = {{EncodeRSRC2Item(gradient(2, 2, PixelFormat::Rgb565), RSRC2Target::frame(3, 0)), 50}};
  const auto file = AssembleRSRC2(contents);
  return {file.begin() + kRSRC2HeaderOffset, file.end()};
}

void rsrc2Seeds(const SeedWriter& out) {
  const auto fromHeader = rsrc2FromHeader();
  out.write("rsrc2_fuzz", "assembled", fromHeader);
  // Rank, slot, flags (1 insert, 2 lay the file out), new length (2 bytes), duration (4 bytes),
  // then the file from its header on or what lays it out.
  const std::initializer_list<std::pair<const char*, Bytes>> rewrites = {
      {"internal-same", {0, 0, 0, 12, 0, 0, 0, 0, 0}},
      {"frame-longer", {2, 1, 0, 40, 0, 100, 0, 0, 0}},
      {"insert-frame", {5, 0, 1, 8, 0, 7, 0, 0, 0}}};
  for (const auto& [name, parameters] : rewrites) {
    // The list's elements are const, so each input starts as a copy of its nine parameter bytes
    // and the file follows them.
    auto input = parameters;
    append(input, fromHeader);
    out.write("rsrc2_rewrite_fuzz", name, input);
  }
  Bytes laidOut = {3, 0, 2, 9, 0, 5, 0, 0, 0};
  // The factor 37 is odd, so the bytes (11, 48, 85 and so on) pass through all 256 values before
  // they repeat.
  for (int i = 0; i < 400; ++i) laidOut.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  out.write("rsrc2_rewrite_fuzz", "laid-out-frame-longer", laidOut);
}

void codecSeeds(const SeedWriter& out) {
  // Flags (bit 0: BitFormat 18), width and height (16 bits each), then the stream.
  const auto stream = [](std::uint8_t flags, std::uint8_t bitFormat, bool pack) {
    // The flags must agree with bitFormat, since decode_bitmap_fuzz picks the format from bit 0.
    // Bit 1 stays clear because it would set the width to 0, and the run would end at the refusal.
    Bytes input{flags, 4, 0, 3, 0};
    append(input, encoded(gradient(4, 3, PixelFormat::Bgr0), bitFormat, pack));
    return input;
  };
  out.write("decode_bitmap_fuzz", "plain16", stream(0, 16, false));
  out.write("decode_bitmap_fuzz", "packed16", stream(0, 16, true));
  out.write("decode_bitmap_fuzz", "plain18", stream(1, 18, false));
  // This and the next seed are the same text in the two encodings, with an accent, the euro sign,
  // curly quotes and 0x81, a byte to which Windows-1252 assigns no character.
  out.write("cp1252_fuzz", "utf8", std::string_view("Caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\x81"));
  out.write("cp1252_fuzz", "cp1252", std::string_view("Caf\xE9 \x80 5 \x93quoted\x94 \x81"));
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is needed. Otherwise nothing is written and the exit code is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const SeedWriter out(argv[1]);
  bmpSeeds(out);
  pngSeeds(out);
  jpegSeeds(out);
  gifSeeds(out);
  containerSeeds(out);
  rbmSeeds(out);
  rsrSeeds(out);
  rsrc2Seeds(out);
  codecSeeds(out);
  return 0;
}
