#pragma once

// What every picture reader promises about a picture it gives: the size its header reader
// declares, and pixels that survive our BMP writer and reader unchanged.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>

#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/Picture.h"
#include "support/Require.h"

namespace tolvane::fuzz {

// Larger pictures are valid but only cost time in a BMP round trip.
inline constexpr std::uint64_t kRoundTripPixels = std::uint64_t{1} << 20;

inline void checkLoadedPicture(const Picture& picture, const PictureHeader& header) {
  require(header.size == PictureSize{picture.width(), picture.height()});
  if (picture.pixelCount() <= kRoundTripPixels) require(readBmp(writeBmp(picture)) == picture);
}

// A file as it stands: the loader gives a picture that keeps the promises above, and then
// the header reader may not fail; or the loader fails with an Error. Gives the picture and
// its header, if any.
template <typename Load, typename ReadHeader>
std::optional<std::pair<Picture, PictureHeader>> checkAnyFile(std::span<const std::uint8_t> file, Load load,
                                                              ReadHeader readHeader) {
  std::optional<Picture> picture;
  try {
    picture.emplace(load(file));
  } catch (const Error&) {
    return std::nullopt;
  }
  const auto header = readHeader(file);
  checkLoadedPicture(*picture, header);
  return std::pair{std::move(*picture), header};
}

// The loader must refuse the file with an Error.
template <typename Load>
void requireRefused(std::span<const std::uint8_t> file, Load load) {
  try {
    load(file);
  } catch (const Error&) {
    return;
  }
  std::abort();
}

}  // namespace tolvane::fuzz
