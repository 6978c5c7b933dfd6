/*
 * Turns the bytes of a GIF file into whole-screen pictures and pictures back into a GIF in memory,
 * with giflib doing the coding. Reading walks the file twice: the first pass checks the screen
 * size and counts the images without decompressing them, the second decodes each image onto one
 * shared canvas, hands that canvas to the caller's sink and then applies the frame's disposal.
 * Writing keeps one giflib handle open from the GifWriter constructor to finish(), each add()
 * appending a full-screen frame with its own colour table. giflib reaches the bytes through two
 * callbacks, one reading from a span and one appending to a vector.
 */
#include "base/Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Errors.h"
#include "base/IndexedColours.h"
#include "base/PictureLoader.h"
#include "base/SharedLibrary.h"

namespace tolvane {
namespace {

// The functions of giflib the reader and the writer call.
struct Giflib {
  // Stays the first member: members are built in the order they are declared, and each entry below
  // takes it as an argument.
  SharedLibrary library{TOLVANE_GIFLIB, "Reading or writing GIF files"};
  TOLVANE_LIBRARY_FUNCTION(library, DGifCloseFile);
  TOLVANE_LIBRARY_FUNCTION(library, DGifExtensionToGCB);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetCode);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetCodeNext);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetExtension);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetExtensionNext);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetImageDesc);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetLine);
  TOLVANE_LIBRARY_FUNCTION(library, DGifGetRecordType);
  TOLVANE_LIBRARY_FUNCTION(library, DGifOpen);
  TOLVANE_LIBRARY_FUNCTION(library, EGifCloseFile);
  TOLVANE_LIBRARY_FUNCTION(library, EGifGCBToExtension);
  TOLVANE_LIBRARY_FUNCTION(library, EGifOpen);
  TOLVANE_LIBRARY_FUNCTION(library, EGifPutExtension);
  TOLVANE_LIBRARY_FUNCTION(library, EGifPutImageDesc);
  TOLVANE_LIBRARY_FUNCTION(library, EGifPutLine);
  TOLVANE_LIBRARY_FUNCTION(library, EGifPutScreenDesc);
  TOLVANE_LIBRARY_FUNCTION(library, EGifSetGifVersion);
  TOLVANE_LIBRARY_FUNCTION(library, GifBitSize);
  TOLVANE_LIBRARY_FUNCTION(library, GifErrorString);
  TOLVANE_LIBRARY_FUNCTION(library, GifFreeMapObject);
  TOLVANE_LIBRARY_FUNCTION(library, GifMakeMapObject);
};

// Built at the first call and shared from then on; the language makes that safe between threads.
// When building it throws, the next call tries again.
const Giflib& giflib() {
  static const Giflib functions;
  return functions;
}

// GifErrorString gives null for a code it does not know, and a std::string must not be made from
// null, so the number stands in.
std::string giflibSays(int code) {
  const char* text = giflib().GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

[[noreturn]] void damaged(const std::string& why) { throw Error("GIF file is damaged: " + why); }

std::string sizeText(PictureSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// ---- reading --------------------------------------------------------------------------

struct MemoryInput {
  std::span<const std::uint8_t> file;
  std::size_t offset = 0;
};

// giflib calls this for each piece it wants. The offset never passes the end of the file, so the
// subtraction cannot wrap; near the end fewer bytes than asked are returned, which giflib takes as
// a failed read.
int readInput(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const auto n = std::min(static_cast<std::size_t>(std::max(count, 0)), input->file.size() - input->offset);
  std::memcpy(out, input->file.data() + input->offset, n);
  input->offset += n;
  return static_cast<int>(n);
}

// giflib's decoder over a file in memory, at its first record; closed when it goes.
class GifDecoder {
public:
  explicit GifDecoder(std::span<const std::uint8_t> file) : input_{file} {
    // Six bytes are the signature and the version after it; only the signature is compared here.
    if (file.size() < 6 || std::memcmp(file.data(), "GIF", 3) != 0) throw Error("GIF file has no GIF signature");
    int error = 0;
    gif_ = giflib().DGifOpen(&input_, readInput, &error);
    if (!gif_) damaged(giflibSays(error));
  }
  // giflib holds the address of input_, so a decoder must stay where it was built; these deletions
  // rule out moving as well as copying.
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;
  ~GifDecoder() {
    int ignored = 0;
    giflib().DGifCloseFile(gif_, &ignored);
  }

  GifFileType* get() const { return gif_; }
  void check(int result) const {
    if (result == GIF_ERROR) damaged(giflibSays(gif_->Error));
  }
  // giflib takes just the bytes it needs through readInput, so between two records the offset is
  // the exact place of the next one.
  bool atEnd() const { return input_.offset == input_.file.size(); }

private:
  MemoryInput input_;
  GifFileType* gif_ = nullptr;
};

// What a graphic control extension says about the image after it.
struct FrameControl {
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  std::uint16_t delay = 0;
};

// Changes `control` only for a graphic control extension; comments and application data pass by
// and leave it alone. When several come before one image, the last one counts.
void readExtension(const GifDecoder& gif, FrameControl& control) {
  int code = 0;
  GifByteType* block = nullptr;  // a length byte, then the data
  gif.check(giflib().DGifGetExtension(gif.get(), &code, &block));
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock read{};
    if (giflib().DGifExtensionToGCB(block[0], block + 1, &read) == GIF_ERROR)
      damaged("a graphic control extension of " + std::to_string(block[0]) + " bytes, not 4");
    // The file stores the delay in 16 bits, in hundredths of a second, so the cast loses nothing.
    control = {read.DisposalMode, read.TransparentColor, static_cast<std::uint16_t>(read.DelayTime)};
  }
  while (block) gif.check(giflib().DGifGetExtensionNext(gif.get(), &block));
}

// Steps over the compressed blocks without decoding them, which makes counting frames cheap. It
// must run to the null block, or the next record would be read from the middle of this image.
void skipImage(const GifDecoder& gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  gif.check(giflib().DGifGetCode(gif.get(), &codeSize, &block));
  while (block) gif.check(giflib().DGifGetCodeNext(gif.get(), &block));
}

// Calls `image` with each image descriptor read and the control that applies to it; `image`
// reads or skips the image's data.
template <typename OnImage>
void walkImages(const GifDecoder& gif, OnImage&& image) {
  FrameControl control;
  for (;;) {
    if (gif.atEnd()) return;  // browsers show a file whose trailer is missing
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.check(giflib().DGifGetRecordType(gif.get(), &type));
    if (type == TERMINATE_RECORD_TYPE) return;
    if (type == EXTENSION_RECORD_TYPE) {
      readExtension(gif, control);
      continue;
    }
    gif.check(giflib().DGifGetImageDesc(gif.get()));  // DGifGetRecordType knows no other record
    image(control);
    // A control extension applies to one image only; without the reset, a later image with none of
    // its own would inherit this one's transparency, delay and disposal.
    control = {};
  }
}

// Runs before a canvas of this size is allocated, so a tiny file cannot ask for a huge one. A
// screen passes when it is within either bound: the fixed one for files of any length, or the one
// that grows with the file.
void checkScreen(PictureSize size, std::size_t fileSize) {
  checkPictureSize(size.width, size.height);
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  const std::uint64_t most = fileSize * kGifPixelsPerByte;
  if (pixels > kPixelsOfAnyFile && pixels > most)
    throw Error("GIF file declares a screen of " + sizeText(size) + " pixels (" + std::to_string(pixels) +
                "), out of all proportion to its " + std::to_string(fileSize) +
                " bytes, which can describe at most " + std::to_string(most) + " pixels");
}

// The order in which an interlaced image's rows come: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<std::uint32_t> interlacedRows(std::uint32_t height) {
  std::vector<std::uint32_t> rows;
  rows.reserve(height);
  // For a height of 10 the rows come as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row
  // once, so the n-th decoded line belongs at rows[n].
  for (const auto& [start, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}})
    for (std::uint32_t row = start; row < height; row += step) rows.push_back(row);
  return rows;
}

// The screen as frames leave it.
class Compositor {
public:
  explicit Compositor(PictureSize size) : canvas_(size.width, size.height, PixelFormat::Bgr0) {}

  const Picture& picture() const { return canvas_; }

  // Leaves the frame's rectangle in the members, where dispose() finds it; the two must be called
  // in turn with the same control.
  void draw(const GifDecoder& gif, const FrameControl& control) {
    const GifImageDesc& image = gif.get()->Image;
    const auto width = static_cast<std::uint32_t>(image.Width), height = static_cast<std::uint32_t>(image.Height);
    left_ = static_cast<std::uint32_t>(image.Left), top_ = static_cast<std::uint32_t>(image.Top);
    // A frame may reach past the screen. On a screen 100 wide, a frame at 90 of width 20 ends at
    // 100 and shows 10 columns; one at 120 also gets 100, which is below its left edge, so the
    // loops over it do nothing.
    right_ = std::min<std::uint64_t>(std::uint64_t{left_} + width, canvas_.width());
    bottom_ = std::min<std::uint64_t>(std::uint64_t{top_} + height, canvas_.height());
    // Has to come before the first row is painted, while the canvas still holds what the disposal
    // will bring back.
    if (control.disposal == DISPOSE_PREVIOUS) save();
    if (width == 0 || height == 0) return skipImage(gif);
    // The frame's own table goes before the one for the whole file; both may be missing.
    const ColorMapObject* colours = image.ColorMap ? image.ColorMap : gif.get()->SColorMap;
    const auto rows = image.Interlace ? interlacedRows(height) : std::vector<std::uint32_t>{};
    std::vector<GifPixelType> line(width);
    // Rows below the screen are decoded too: the compressed data can only be read in sequence, and
    // giflib moves on to the next record once the last line is taken.
    for (std::uint32_t i = 0; i < height; ++i) {
      gif.check(giflib().DGifGetLine(gif.get(), line.data(), image.Width));
      paintRow(line, top_ + std::uint64_t{rows.empty() ? i : rows[i]}, colours, control.transparent);
    }
  }

  void dispose(const FrameControl& control) {
    // The rectangle turns white, whatever background colour the file names.
    if (control.disposal == DISPOSE_BACKGROUND) forEachPixel([](std::uint32_t& pixel) { pixel = 0x00FFFFFF; });
    if (control.disposal == DISPOSE_PREVIOUS) {
      // save() went over the same rectangle in the same order, so there is one saved pixel for
      // each one visited.
      auto next = saved_.begin();
      forEachPixel([&](std::uint32_t& pixel) { pixel = *next++; });
    }
  }

private:
  // An index the table lacks (or a frame without any table) shows black, as browsers show it.
  static std::uint32_t colourOf(const ColorMapObject* colours, int index) {
    if (!colours || index >= colours->ColorCount) return 0;
    const GifColorType& c = colours->Colors[index];
    return packBgr0(c.Red, c.Green, c.Blue);
  }

  void paintRow(const std::vector<GifPixelType>& line, std::uint64_t y, const ColorMapObject* colours,
                int transparent) {
    if (y >= bottom_) return;
    for (std::uint32_t x = left_; x < right_; ++x) {
      const GifPixelType index = line[x - left_];
      // A transparent index keeps what earlier frames left there. NO_TRANSPARENT_COLOR is negative
      // and so equals no index.
      if (index != transparent) canvas_.setPixel(x, static_cast<std::uint32_t>(y), colourOf(colours, index));
    }
  }

  // Runs `change` on every pixel of the frame's rectangle on the screen, row by row.
  template <typename Change>
  void forEachPixel(Change&& change) {
    for (std::uint64_t y = top_; y < bottom_; ++y)
      for (std::uint64_t x = left_; x < right_; ++x) {
        std::uint32_t pixel = canvas_.pixel(std::uint32_t(x), std::uint32_t(y));
        change(pixel);
        canvas_.setPixel(std::uint32_t(x), std::uint32_t(y), pixel);
      }
  }

  void save() {
    saved_.clear();
    forEachPixel([&](std::uint32_t& pixel) { saved_.push_back(pixel); });
  }

  Picture canvas_;
  std::uint32_t left_ = 0, top_ = 0;
  std::uint64_t right_ = 0, bottom_ = 0;  // clipped to the screen
  std::vector<std::uint32_t> saved_;      // the rectangle before a frame whose disposal restores it
};

// ---- writing --------------------------------------------------------------------------

int writeOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  // UserData is the vector given to EGifOpen. Returning `count` tells giflib that the whole piece
  // was written.
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A colour table of the palette, padded with black to the power of two GIF tables have.
class ColourTable {
public:
  explicit ColourTable(const std::vector<std::uint32_t>& palette) {
    const auto& lib = giflib();
    // GifBitSize gives the bits needed to number the colours: 5 colours need 3 bits, so the table
    // has 8 entries, the last 3 of them black. GifMakeMapObject refuses a count that is no power
    // of two.
    std::vector<GifColorType> colours(std::size_t{1} << lib.GifBitSize(static_cast<int>(palette.size())));
    for (std::size_t i = 0; i < palette.size(); ++i)
      colours[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                    static_cast<GifByteType>(palette[i])};
    map_ = lib.GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    if (!map_) throw Error("GIF writer could not make a colour table of " + std::to_string(colours.size()) + " colours");
  }
  // A copy would free the same map twice.
  ColourTable(const ColourTable&) = delete;
  ColourTable& operator=(const ColourTable&) = delete;
  ~ColourTable() { giflib().GifFreeMapObject(map_); }
  const ColorMapObject* get() const { return map_; }

private:
  ColorMapObject* map_ = nullptr;
};

}  // namespace

// Finds a broken record structure and a file without images, but not damage inside the compressed
// data, which shows only when the rows are decoded.
GifScreen readGifScreen(std::span<const std::uint8_t> file) {
  const GifDecoder gif(file);
  GifScreen screen{{static_cast<std::uint32_t>(gif.get()->SWidth), static_cast<std::uint32_t>(gif.get()->SHeight)}, 0};
  checkScreen(screen.size, file.size());
  walkImages(gif, [&](const FrameControl&) {
    skipImage(gif);
    ++screen.frames;
  });
  if (screen.frames == 0) throw Error("GIF file holds no image");
  return screen;
}

// The frame limit is enforced before anything is decoded. Damage in a later frame's data throws
// after earlier frames have already gone to the sink.
void readGif(std::span<const std::uint8_t> file, std::size_t maxFrames, const GifFrameSink& sink) {
  const auto screen = readGifScreen(file);
  if (screen.frames > maxFrames)
    throw Error("GIF file holds " + std::to_string(screen.frames) + " frames, more than the " +
                std::to_string(maxFrames) + " it may have");
  const GifDecoder gif(file);
  Compositor compositor(screen.size);
  walkImages(gif, [&](const FrameControl& control) {
    compositor.draw(gif, control);
    // The sink comes before the disposal, which may erase the frame just drawn. picture() is the
    // canvas itself, painted over by the next frame, so a sink that keeps a frame needs a copy.
    sink(compositor.picture(), control.delay);
    compositor.dispose(control);
  });
}

// giflib keeps the address of `out` while the handle is open, so the state must not move in
// memory. A null `gif` means that the file was finished.
struct GifWriter::State {
  PictureSize size;
  std::vector<std::uint8_t> out;
  GifFileType* gif = nullptr;

  void check(int result) const {
    if (result == GIF_ERROR) throw Error("GIF writer failed: " + giflibSays(gif->Error));
  }
};

GifWriter::GifWriter(PictureSize size) : state_(std::make_unique<State>()) {
  checkPictureSize(size.width, size.height);
  state_->size = size;
  int error = 0;
  const auto& lib = giflib();
  state_->gif = lib.EGifOpen(&state_->out, writeOutput, &error);
  if (!state_->gif) throw Error("GIF writer could not start: " + giflibSays(error));
  // Selects GIF89a, the version that has the control extensions add() writes. It must precede the
  // screen descriptor, since the header goes out with that.
  lib.EGifSetGifVersion(state_->gif, true);
  state_->check(lib.EGifPutScreenDesc(state_->gif, static_cast<int>(size.width), static_cast<int>(size.height), 8, 0,
                                      nullptr));
}

// Closes a writer that was never finished. Closing may still write to `out`, which is alive here
// because state_ is destroyed only after this body.
GifWriter::~GifWriter() {
  int ignored = 0;
  if (state_->gif) giflib().EGifCloseFile(state_->gif, &ignored);
}

// Every frame must cover the whole screen, so leaving the previous one in place is enough as
// disposal and no transparent index is needed.
void GifWriter::add(const Picture& frame, std::uint16_t delay) {
  if (!state_->gif) throw Error("A GIF frame added after the file was finished");
  const PictureSize size{frame.width(), frame.height()};
  if (size != state_->size)
    throw Error("A GIF frame of " + sizeText(size) + " pixels on a screen of " + sizeText(state_->size));
  // Not const, because EGifPutLine takes its line as writable memory.
  auto indexed = indexColours(frame);
  const ColourTable colours(indexed.palette);
  const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  const auto& lib = giflib();
  lib.EGifGCBToExtension(&control, extension);
  // The extension must come before the image descriptor, as it applies to the image that follows
  // it.
  state_->check(lib.EGifPutExtension(state_->gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
  const int width = static_cast<int>(size.width);
  state_->check(lib.EGifPutImageDesc(state_->gif, 0, 0, width, static_cast<int>(size.height), false, colours.get()));
  // The descriptor promised exactly this many rows; giflib ends the image's data when the last
  // pixel arrives.
  for (std::uint32_t y = 0; y < size.height; ++y)
    state_->check(lib.EGifPutLine(state_->gif, indexed.indices.data() + std::size_t{y} * size.width, width));
}

std::vector<std::uint8_t> GifWriter::finish() {
  int error = 0;
  // Closing writes the trailer, so `out` is complete only after this call.
  const int result = giflib().EGifCloseFile(state_->gif, &error);
  // Cleared before the result is checked, so that when the error below is thrown the destructor
  // does not close the handle a second time.
  state_->gif = nullptr;
  if (result == GIF_ERROR) throw Error("GIF writer failed: " + giflibSays(error));
  return std::move(state_->out);
}

}  // namespace tolvane
