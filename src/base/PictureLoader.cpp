/*
 * Turns a picture file into a Picture, with the reader chosen by the lower-cased extension alone.
 * loadPicture reads the file whole, has its header parsed, compares the size with the expected one
 * or weighs it against the data, and only then decodes, so a file refused by these checks costs no
 * pixel memory. Errors from the readers are caught and rethrown as FileFailure with the path in
 * front.
 */
#include "base/PictureLoader.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/Jpeg.h"
#include "base/Png.h"

namespace tolvane {
namespace {

// tolower is undefined for negative values other than EOF, so each char goes in as unsigned char.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// A picture format: what its header declares, and the whole picture.
struct Format {
  PictureHeader (*readHeader)(std::span<const std::uint8_t>);
  Picture (*read)(std::span<const std::uint8_t>);
};

std::optional<Format> formatFor(const std::string& extension) {
  if (extension == ".bmp") return Format{readBmpHeader, readBmp};
  if (extension == ".jpg" || extension == ".jpeg") return Format{readJpegHeader, readJpeg};
  if (extension == ".png") return Format{readPngHeader, readPng};
  return std::nullopt;
}

// Refuses a picture that its file's data cannot describe even at the format's densest
// coding, before its pixels are built.
void requireProportion(const PictureHeader& header, std::size_t fileSize) {
  const std::uint64_t pixels = std::uint64_t{header.size.width} * header.size.height;
  // A 3000 x 3000 PNG at 24 bits a pixel declares 9000000 pixels; if the file has 1000 bytes, its
  // data can hold 1000 * 1032 * 8 / 24 = 344000, so it is refused. 2048 x 2048 is exactly
  // kPixelsOfAnyFile and passes whatever the file's size.
  if (!header.pixelsTheDataCanHold || pixels <= kPixelsOfAnyFile ||
      pixels <= *header.pixelsTheDataCanHold)
    return;
  throw Error("it declares " + pictureSizeText(header.size) + " pixels (" + std::to_string(pixels) +
              "), out of all proportion to its " + std::to_string(fileSize) +
              " bytes, which can describe at most " + std::to_string(*header.pixelsTheDataCanHold) +
              " pixels");
}

}  // namespace

bool isPictureExtension(std::string_view extension) { return formatFor(lowerCase(extension)).has_value(); }

PictureSizeMismatch::PictureSizeMismatch(const std::filesystem::path& path, PictureSize declared,
                                         PictureSize expected)
    : FileFailure(path, "The picture \"" + path.string() + "\" is " + pictureSizeText(declared) + " pixels, not " +
                            pictureSizeText(expected)),
      declared(declared), expected(expected) {}

Picture loadPicture(const std::filesystem::path& path, std::optional<PictureSize> expected) {
  const auto prefix = "Cannot load picture \"" + path.string() + "\": ";
  const std::string extension = lowerCase(path.extension().string());
  const auto format = formatFor(extension);
  if (!format)
    throw FileFailure(path, prefix + "the extension \"" + extension +
                "\" is none of .bmp, .jpg, .jpeg and .png");
  const auto bytes = readWholeFile(path);
  PictureHeader header;
  try {
    header = format->readHeader(bytes);
  } catch (const Error& e) {
    throw FileFailure(path, prefix + e.what());
  }
  // Stands outside both try blocks, so the mismatch keeps its own type instead of being rewrapped.
  if (expected && header.size != *expected) throw PictureSizeMismatch(path, header.size, *expected);
  try {
    // A size the caller expected has already matched, so its proportion is not questioned.
    if (!expected) requireProportion(header, bytes.size());
    return format->read(bytes);
  } catch (const Error& e) {
    throw FileFailure(path, prefix + e.what());
  }
}

}  // namespace tolvane
