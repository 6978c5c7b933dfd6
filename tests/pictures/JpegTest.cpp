// JPEG files written in code through libjpeg-turbo, then damaged where the loader must
// notice it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Jpeg.h"
#include "support/JpegFile.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 64 x 64 baseline colour file with a varied picture, so that its scan has data to lose.
Bytes baselineFile() {
  fuzz::JpegSpec spec;
  spec.width = spec.height = 64;
  spec.quality = 90;
  for (std::uint32_t i = 0; i < 64 * 64 * 3; ++i) spec.samples.push_back(static_cast<std::uint8_t>(i * 37 % 251));
  return fuzz::jpegFile(spec);
}

// Where the scan's entropy-coded data starts: behind the start-of-scan marker and its header.
std::size_t scanData(const Bytes& file) {
  static constexpr std::uint8_t kSos[] = {0xFF, 0xDA};
  const auto at = std::search(file.begin(), file.end(), std::begin(kSos), std::end(kSos));
  const auto sos = static_cast<std::size_t>(at - file.begin());
  return sos + 2 + (std::size_t{file[sos + 2]} << 8 | file[sos + 3]);
}

std::string loadError(const Bytes& file) {
  try {
    readJpeg(file);
  } catch (const Error& error) {
    return error.what();
  }
  return "(loaded)";
}

// Without these checks the decoder fills the blocks it never got with grey and says nothing.
TEST(JpegTest, AScanWhoseDataEndsEarlyIsDamaged) {
  const auto file = baselineFile();
  ASSERT_EQ(readJpeg(file).width(), 64u);
  const std::size_t data = scanData(file);
  const std::size_t half = data + (file.size() - 2 - data) / 2;

  Bytes cutShort(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(half));
  Bytes endedByMarker = cutShort;
  endedByMarker.insert(endedByMarker.end(), {0xFF, 0xD9});  // end of image, half the scan missing

  EXPECT_THAT(loadError(cutShort), testing::StartsWith("JPEG file is damaged: "));
  EXPECT_THAT(loadError(endedByMarker), testing::StartsWith("JPEG file is damaged: "));
}

}  // namespace
}  // namespace tolvane
