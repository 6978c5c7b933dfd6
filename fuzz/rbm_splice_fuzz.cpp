// RBM splice: an archive laid out from the fuzzer's bytes (records back to back, or shuffled
// with gaps, stray offsets and bytes behind the last record; some pixel data running into
// the next record, some entries pointing into another's record) has the pixel data of one to
// four images replaced by random streams in one splice. The splice refuses exactly what it
// must refuse: an image given twice, an image that does not exist, and every image whose
// record overlaps another's among others; what it makes reads back with the same header,
// every entry moved by the length changes of the replaced images lying before it, the new
// pixels in place, and every other image that could be read before with the same header
// fields and pixel bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/Errors.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmRecords.h"
#include "rbm/RbmSplice.h"
#include "support/Require.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace tolvane;
using tolvane::fuzz::require;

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
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
      case 0: header.ImageDataSize = in.ConsumeIntegral<std::uint32_t>(); break;
      case 1:
      case 2: header.ImageDataSize += in.ConsumeIntegralInRange<std::uint32_t>(1, 64); break;  // runs on
      default: break;
    }
    index[i] = {in.ConsumeBool() ? kRbmMarker : 0u, in.ConsumeIntegral<std::uint32_t>(),
                static_cast<std::uint32_t>(bytes.size()), header.ImageDataSize + 40};
    if (shuffled && in.ConsumeIntegralInRange<int>(0, 7) == 0)
      index[i].ImageOffset = in.ConsumeIntegral<std::uint32_t>();
    Bytes record(TRBMImageHeader::kSize);
    header.write(record);
    bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  }
  // Some entries point at or into the record of another.
  for (auto& entry : index)
    if (count > 1 && in.ConsumeIntegralInRange<int>(0, 7) == 0)
      entry.ImageOffset = index[in.ConsumeIntegralInRange<std::size_t>(0, count - 1)].ImageOffset +
                          in.ConsumeIntegralInRange<std::uint32_t>(0, 48);
  for (std::size_t i = 0; i < count; ++i)
    index[i].write(std::span(bytes).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * i));
  if (shuffled) {
    const auto tail = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
  }
  return bytes;
}

// The bytes an image's record claims: its 40-byte header, and the ImageDataSize bytes behind
// it when the header lies in the file.
struct Claim {
  std::uint64_t start, end;
};

Claim claimOf(std::span<const std::uint8_t> archive, const TRBMIndexEntry& entry) {
  Claim claim{entry.ImageOffset, std::uint64_t{entry.ImageOffset} + TRBMImageHeader::kSize};
  if (claim.end <= archive.size()) claim.end += TRBMImageHeader::read(archive.subspan(claim.start)).ImageDataSize;
  return claim;
}

// Of the other images whose claims share bytes with image k's, the one that starts first (the
// lower number on a tie), by looking at every pair.
std::optional<std::size_t> firstOverlapping(std::span<const std::uint8_t> archive,
                                            const std::vector<TRBMIndexEntry>& index, std::size_t k) {
  const auto own = claimOf(archive, index[k]);
  std::optional<std::size_t> first;
  for (std::size_t j = 0; j < index.size(); ++j) {
    const auto other = claimOf(archive, index[j]);
    if (j == k || other.start >= own.end || own.start >= other.end) continue;
    if (!first || other.start < claimOf(archive, index[*first]).start) first = j;
  }
  return first;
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
  if (pixelStart + dataSize > archive.size() || firstOverlapping(archive, index, k)) return std::nullopt;
  return Target{index[k].ImageOffset, pixelStart, pixelStart + dataSize};
}

// Image j's header and pixel data, if they can be read.
struct Image {
  TRBMImageHeader header;
  std::span<const std::uint8_t> pixels;
};

std::optional<Image> readImage(std::span<const std::uint8_t> archive, std::size_t j, const TRBMIndexEntry& entry) {
  try {
    const auto header = readRBMImageHeader(archive, j, entry);
    return Image{header, rbmPixelData(archive, j, entry, header)};
  } catch (const ReadError&) {
    return std::nullopt;
  }
}

// One image given new pixel data, and where its old pixel data lay.
struct Replaced {
  std::size_t k;
  Bytes stream;
  Target target{};
};

// The sum of the length changes of the replaced images whose old pixel data ends at or
// before `offset`, modulo 2^32: how far a record there moves.
std::uint32_t movedBy(const std::vector<Replaced>& replaced, std::uint64_t offset) {
  std::uint32_t moved = 0;
  for (const auto& r : replaced)
    if (r.target.pixelEnd <= offset)
      moved += static_cast<std::uint32_t>(r.stream.size() - (r.target.pixelEnd - r.target.pixelStart));
  return moved;
}

void checkSplice(const Bytes& before, const Bytes& after, const std::vector<Replaced>& replaced) {
  std::uint64_t size = before.size();
  for (const auto& r : replaced) size = size - (r.target.pixelEnd - r.target.pixelStart) + r.stream.size();
  require(after.size() == size);
  require(std::equal(before.begin(), before.begin() + TRBMHeader::kSize, after.begin()));
  const auto header = readRBMHeader(before);
  const auto was = readRBMIndex(before, header);
  const auto is = readRBMIndex(after, header);
  std::vector<const Replaced*> replacing(was.size(), nullptr);
  for (const auto& r : replaced) replacing[r.k] = &r;
  for (std::size_t j = 0; j < was.size(); ++j) {
    require(is[j].EntryMarker == was[j].EntryMarker && is[j].EntrySpare == was[j].EntrySpare);
    require(is[j].ImageOffset == was[j].ImageOffset + movedBy(replaced, was[j].ImageOffset));
    const auto* r = replacing[j];
    const bool resized = r && r->stream.size() != r->target.pixelEnd - r->target.pixelStart;
    require(is[j].RecordSize == (resized ? static_cast<std::uint32_t>(r->stream.size()) + 40 : was[j].RecordSize));
    if (r) {
      auto imageHeader = readRBMImageHeader(before, j, was[j]);
      imageHeader.ImageDataSize = static_cast<std::uint32_t>(r->stream.size());
      require(readRBMImageHeader(after, j, is[j]) == imageHeader);
      const auto newPixels = after.begin() + static_cast<std::ptrdiff_t>(is[j].ImageOffset) + TRBMImageHeader::kSize;
      require(std::equal(r->stream.begin(), r->stream.end(), newPixels));
      continue;
    }
    // A record that starts inside the header and index is made of index bytes, which the
    // splice rewrites.
    if (was[j].ImageOffset < header.indexEnd()) continue;
    const auto old = readImage(before, j, was[j]);
    if (!old) continue;
    const auto now = readImage(after, j, is[j]);
    require(now && now->header == old->header);
    require(std::equal(old->pixels.begin(), old->pixels.end(), now->pixels.begin(), now->pixels.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto archive = buildArchive(in);
  const auto index = readRBMIndex(archive, readRBMHeader(archive));
  const RbmRecords records(archive, index);
  for (std::size_t j = 0; j < index.size(); ++j) require(records.overlapping(j) == firstOverlapping(archive, index, j));

  // One to four images (perhaps one twice, perhaps one that does not exist) get new pixels.
  std::vector<Replaced> replaced(in.ConsumeIntegralInRange<std::size_t>(1, 4));
  std::vector<RbmReplacement> replacements;
  bool refused = false;
  std::vector<bool> seen(index.size() + 1);
  for (auto& r : replaced) {
    r.k = in.ConsumeIntegralInRange<std::size_t>(0, index.size());
    r.stream = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 96));
    const auto target = spliceable(archive, index, r.k);
    refused = refused || !target || seen[r.k];
    seen[r.k] = true;
    if (target) r.target = *target;
    replacements.push_back({r.k, r.stream});
  }
  Bytes after;
  try {
    after = replaced.size() == 1 ? SpliceRBM(archive, replaced[0].k, replaced[0].stream)
                                 : RbmSplice(archive, replacements).bytes();
  } catch (const Error&) {
    require(refused);
    return 0;
  }
  require(!refused);
  checkSplice(archive, after, replaced);
  return 0;
}
