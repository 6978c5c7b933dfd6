// RBM reader: any bytes either open as an archive, fail the header check, or fail with an
// Error; every image of an archive that opens is inspected, and every image the browser
// would show decodes to the picture of the pixel data behind its image header, which
// survives export as BMP and reading back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/Errors.h"
#include "rbm/RbmArchive.h"
#include "support/PictureChecks.h"

namespace {

// Larger pictures are valid but only cost time here; the codecs have their own target.
constexpr std::uint64_t kMaxDecodedPixels = 1u << 20;

void showImage(const tolvane::RbmArchive& archive, std::size_t k) {
  const auto info = archive.inspect(k);
  if (info.entry != archive.index()[k]) std::abort();
  if (info.status == tolvane::RbmImageStatus::EntryCheck) {
    if (info.header || info.entry.passesCheck()) std::abort();
    return;
  }
  const bool ok = info.status == tolvane::RbmImageStatus::Ok;
  if (!ok && info.status != tolvane::RbmImageStatus::BadBitFormat) return;
  const auto& header = *info.header;
  if (std::uint64_t{header.Width} * header.Height > kMaxDecodedPixels) return;
  bool shown = false;
  const auto picture = archive.decodeImage(k, header, [&](const tolvane::CodecMessage&) { shown = true; });
  if (picture.has_value() != ok || shown == ok) std::abort();
  if (!picture) return;
  // The pixels are the ImageDataSize bytes right behind the image header.
  const auto file = archive.bytes();
  const auto start = archive.index()[k].ImageOffset + tolvane::TRBMImageHeader::kSize;
  const auto pixels = file.subspan(start, header.ImageDataSize);
  const auto expected = tolvane::DecodeBitmap(pixels, header.codecBitFormat(), header.Width, header.Height,
                                              [](const tolvane::CodecMessage&) { std::abort(); });
  if (!expected || !(*picture == *expected)) std::abort();
  tolvane::fuzz::require(tolvane::readBmp(tolvane::writeBmp(*picture)) == *picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tolvane::RbmArchive> archive;
  try {
    archive = tolvane::RbmArchive::open(std::vector<std::uint8_t>(data, data + size), "fuzz.rbm");
  } catch (const tolvane::Error&) {
    return 0;
  }
  if (!archive) return 0;
  if (archive->imageCount() != archive->header().ImageCount) std::abort();
  for (std::size_t k = 0; k < archive->imageCount(); ++k) showImage(*archive, k);
  return 0;
}
