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

std::string lowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

using Reader = Picture (*)(std::span<const std::uint8_t>);

Reader readerFor(const std::string& extension) {
  if (extension == ".bmp") return readBmp;
  if (extension == ".jpg" || extension == ".jpeg") return readJpeg;
  if (extension == ".png") return readPng;
  return nullptr;
}

}  // namespace

PictureSizeMismatch::PictureSizeMismatch(const std::filesystem::path& path, PictureSize declared,
                                         PictureSize expected)
    : Error("The picture \"" + path.string() + "\" is " + std::to_string(declared.width) + " x " +
            std::to_string(declared.height) + " pixels, not " + std::to_string(expected.width) +
            " x " + std::to_string(expected.height)),
      declared(declared), expected(expected) {}

Picture loadPicture(const std::filesystem::path& path, std::optional<PictureSize> expected) {
  const auto prefix = "Cannot load picture \"" + path.string() + "\": ";
  const std::string extension = lowerExtension(path);
  const Reader reader = readerFor(extension);
  if (!reader)
    throw Error(prefix + "the extension \"" + extension +
                "\" is none of .bmp, .jpg, .jpeg and .png");
  const auto bytes = readWholeFile(path);
  std::optional<Picture> picture;
  try {
    picture.emplace(reader(bytes));
  } catch (const Error& e) {
    throw Error(prefix + e.what());
  }
  const PictureSize size{picture->width(), picture->height()};
  if (expected && size != *expected) throw PictureSizeMismatch(path, size, *expected);
  return std::move(*picture);
}

}  // namespace tolvane
