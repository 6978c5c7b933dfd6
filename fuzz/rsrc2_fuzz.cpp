// RSRC2 files: the raw input is recognised or refused; behind a prefix it is loaded and every
// picture, frame and sound is read and decoded, each either succeeding or failing with an
// Error, never reading outside the file; a decoded picture has the size the header gives
// its item and survives export as BMP and reading back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Rsrc2FuzzImage.h"
#include "base/Errors.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "support/PictureChecks.h"

namespace {

using namespace tolvane;

// Decoding fills the whole picture; beyond this the fuzzer would spend its time on memset.
constexpr std::uint64_t kDecodedPixels = 1u << 18;

void decode(const RSRC2File& file, RSRC2Target target) {
  const auto size = RSRC2PictureSize(file.header, target);
  if (std::uint64_t{size.width} * size.height > kDecodedPixels) return;
  try {
    const auto picture = DecodeRSRC2Item(file, target);
    if (picture.width() != size.width || picture.height() != size.height) std::abort();
    fuzz::require(readBmp(writeBmp(picture)) == picture);
  } catch (const Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  try {
    ParseRSRC2({input.begin(), input.end()});
  } catch (const FormatError&) {
  }

  const auto file = ParseRSRC2(rsrc2FuzzImage(input));
  decode(file, RSRC2Target::internalPicture());
  decode(file, RSRC2Target::externalPicture());
  for (int animation = 0; animation < kRSRC2Animations; ++animation)
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(file.table, animation); ++slot)
      decode(file, RSRC2Target::frame(animation, slot));
  for (int section = 0; section < 2; ++section) {
    try {
      const auto sound = ReadRSRC2Sound(file, section);
      if (sound.size() != RSRC2SoundPlace(file.table, section).size) std::abort();
    } catch (const ReadError&) {
    }
  }
  return 0;
}
