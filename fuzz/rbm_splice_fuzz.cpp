// RBM splice: an archive laid out from the fuzzer's bytes (records back to back, or shuffled
// with gaps, stray offsets and bytes behind the last record) has one image's pixel data
// replaced by a random stream. The splice refuses exactly the archives it must refuse, and
// what it makes reads back with the same header, the same entries moved as they must be,
// the new pixels in place, and every other image's record byte for byte as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "base/Errors.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmSplice.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace tolvane;

void check(bool condition) {
  if (!condition) std::abort();
}

Bytes buildArchive(FuzzedDataProvider& in) {
  const auto count = in.ConsumeIntegralInRange<std::uint32_t>(0, 6);
  const bool shuffled = in.ConsumeBool();
  Bytes bytes(TRBMHeader::kSize + TRBMIndexEntry::kSize * count);
  TRBMHeader{0, kRbmMarker, count}.write(bytes);
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  if (shuffled)
    for (std::size_t i = count; i > 1; --i)
      std::swap(order[i - 1], order[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
  std::vector<TRBMIndexEntry> index(count);
  for (const auto i : order) {
    if (shuffled) {
      const auto gap = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8));
      bytes.insert(bytes.end(), gap.begin(), gap.end());
    }
    const auto pixels = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 48));
    TRBMImageHeader header;
    header.ID = in.ConsumeIntegral<std::uint32_t>();
    header.ImageDataSize = static_cast<std::uint32_t>(pixels.size());
    header.Width = header.Height = 1;
    header.BitFormat = kBitFormat16;
    header.HeaderSpare = in.ConsumeIntegral<std::uint32_t>();
    header.Unknown3 = kRbmUnknown3;
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
      header.ImageDataSize = in.ConsumeIntegral<std::uint32_t>();
    index[i] = {in.ConsumeBool() ? kRbmMarker : 0u, in.ConsumeIntegral<std::uint32_t>(),
                static_cast<std::uint32_t>(bytes.size()), header.ImageDataSize + 40};
    if (shuffled && in.ConsumeIntegralInRange<int>(0, 7) == 0)
      index[i].ImageOffset = in.ConsumeIntegral<std::uint32_t>();
    Bytes record(TRBMImageHeader::kSize);
    header.write(record);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  }
  for (std::size_t i = 0; i < count; ++i)
    index[i].write(std::span(bytes).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
  if (shuffled) {
    const auto tail = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
  }
  return bytes;
}

// Where image k's old pixel data lies, if the splice may replace it.
struct Target {
  std::uint64_t recordStart, pixelStart, pixelEnd;
};

std::optional<Target> spliceable(std::span<const std::uint8_t> archive,
                                 const std::vector<TRBMIndexEntry>& index, std::size_t k) {
  const std::uint64_t indexEnd = TRBMHeader::kSize + TRBMIndexEntry::kSize * index.size();
  if (k >= index.size() || index[k].ImageOffset < indexEnd) return std::nullopt;
  const std::uint64_t pixelStart = std::uint64_t{index[k].ImageOffset} + TRBMImageHeader::kSize;
  if (pixelStart > archive.size()) return std::nullopt;
  const auto dataSize = TRBMImageHeader::read(archive.subspan(index[k].ImageOffset)).ImageDataSize;
  if (pixelStart + dataSize > archive.size()) return std::nullopt;
  return Target{index[k].ImageOffset, pixelStart, pixelStart + dataSize};
}

// The record of image j, if it lies whole in the file apart from the header, the index and
// image k's record.
std::optional<std::span<const std::uint8_t>> untouchedRecord(std::span<const std::uint8_t> archive,
                                                             const TRBMIndexEntry& entry, const Target& k,
                                                             std::uint64_t indexEnd) {
  const std::uint64_t start = entry.ImageOffset;
  if (start < indexEnd || start + TRBMImageHeader::kSize > archive.size()) return std::nullopt;
  const auto dataSize = TRBMImageHeader::read(archive.subspan(start)).ImageDataSize;
  const std::uint64_t end = start + TRBMImageHeader::kSize + dataSize;
  if (end > archive.size() || (start < k.pixelEnd && end > k.recordStart)) return std::nullopt;
  return archive.subspan(start, end - start);
}

void checkSplice(const Bytes& before, const Bytes& after, std::size_t k, const Target& target,
                 const Bytes& stream) {
  const std::uint64_t oldLength = target.pixelEnd - target.pixelStart;
  const bool sameLength = stream.size() == oldLength;
  const std::uint32_t moved = static_cast<std::uint32_t>(stream.size() - oldLength);
  check(after.size() == before.size() - oldLength + stream.size());
  check(std::equal(before.begin(), before.begin() + TRBMHeader::kSize, after.begin()));
  const auto header = readRBMHeader(before);
  const auto was = readRBMIndex(before, header);
  const auto is = readRBMIndex(after, header);
  for (std::size_t j = 0; j < was.size(); ++j) {
    check(is[j].EntryMarker == was[j].EntryMarker && is[j].EntrySpare == was[j].EntrySpare);
    const bool behind = !sameLength && j != k && was[j].ImageOffset >= target.pixelEnd;
    check(is[j].ImageOffset == was[j].ImageOffset + (behind ? moved : 0u));
    const bool resized = j == k && !sameLength;
    check(is[j].RecordSize == (resized ? static_cast<std::uint32_t>(stream.size()) + 40 : was[j].RecordSize));
    if (j == k) continue;
    const auto record = untouchedRecord(before, was[j], target, header.indexEnd());
    if (!record) continue;
    check(std::equal(record->begin(), record->end(), after.begin() + is[j].ImageOffset));
  }
  auto imageHeader = readRBMImageHeader(before, k, was[k]);
  imageHeader.ImageDataSize = static_cast<std::uint32_t>(stream.size());
  check(readRBMImageHeader(after, k, is[k]) == imageHeader);
  const auto newPixels = after.begin() + static_cast<std::ptrdiff_t>(target.pixelStart);
  check(std::equal(stream.begin(), stream.end(), newPixels));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto archive = buildArchive(in);
  const auto index = readRBMIndex(archive, readRBMHeader(archive));
  const auto k = in.ConsumeIntegralInRange<std::size_t>(0, index.size());
  const auto stream = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 96));
  const auto target = spliceable(archive, index, k);
  Bytes after;
  try {
    after = SpliceRBM(archive, k, stream);
  } catch (const Error&) {
    check(!target);
    return 0;
  }
  check(target.has_value());
  checkSplice(archive, after, k, *target, stream);
  return 0;
}
