#include "rbm/RbmSplice.h"

#include <limits>
#include <string>

#include "base/Errors.h"
#include "base/Files.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmRecords.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxArchiveSize = std::numeric_limits<std::uint32_t>::max();

void checkFits(std::size_t k, std::uint64_t streamSize, std::uint64_t newSize) {
  if (streamSize > kMaxArchiveSize - TRBMImageHeader::kSize || newSize > kMaxArchiveSize)
    throw Error(rbmImageLabel(k) + ": " + std::to_string(streamSize) +
                " bytes of pixel data would make the archive " + std::to_string(newSize) +
                " bytes long, more than its 32-bit offsets can address");
}

// New pixel data for an image whose record shares bytes with another's would change both.
void checkAlone(std::span<const std::uint8_t> archive, const std::vector<TRBMIndexEntry>& index, std::size_t k) {
  const RbmRecords records(archive, index);
  if (const auto other = records.overlapping(k))
    throw Error(rbmOverlapProblem(records, k, *other) + ": replacing it would change " + rbmImageLabel(*other) +
                " too");
}

}  // namespace

RbmSplice::RbmSplice(std::span<const std::uint8_t> archive, std::size_t k,
                     std::span<const std::uint8_t> stream)
    : archive_(archive), stream_(stream) {
  const auto header = readRBMHeader(archive);
  auto index = readRBMIndex(archive, header);
  if (k >= index.size())
    throw Error("There is no " + rbmImageLabel(k) + ": the archive has " + std::to_string(index.size()) +
                " images");
  auto& entry = index[k];
  if (entry.ImageOffset < header.indexEnd())
    throw Error(rbmImageLabel(k) + ": its record at offset " + std::to_string(entry.ImageOffset) +
                " lies inside the header and index (" + std::to_string(header.indexEnd()) + " bytes)");
  auto image = readRBMImageHeader(archive, k, entry);
  const auto pixels = rbmPixelData(archive, k, entry, image);
  checkAlone(archive, index, k);
  recordStart_ = entry.ImageOffset;
  pixelEnd_ = static_cast<std::uint64_t>(pixels.data() - archive.data()) + pixels.size();
  checkFits(k, stream.size(), archive.size() - pixels.size() + stream.size());

  if (stream.size() != pixels.size()) {
    const auto length = static_cast<std::uint32_t>(stream.size());
    // Unsigned arithmetic: adding the difference moves an offset modulo 2^32.
    const std::uint32_t moved = length - image.ImageDataSize;
    image.ImageDataSize = length;
    entry.RecordSize = length + TRBMImageHeader::kSize;
    for (std::size_t j = 0; j < index.size(); ++j)
      if (j != k && index[j].ImageOffset >= pixelEnd_) index[j].ImageOffset += moved;
  }
  image.write(imageHeader_);
  index_.assign(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(header.indexEnd()));
  for (std::size_t j = 0; j < index.size(); ++j)
    index[j].write(std::span(index_).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * j));
}

std::array<std::span<const std::uint8_t>, 5> RbmSplice::pieces() const {
  const auto between =
      archive_.subspan(index_.size(), static_cast<std::size_t>(recordStart_) - index_.size());
  return {index_, between, imageHeader_, stream_, archive_.subspan(static_cast<std::size_t>(pixelEnd_))};
}

std::uint64_t RbmSplice::size() const {
  std::uint64_t total = 0;
  for (const auto piece : pieces()) total += piece.size();
  return total;
}

std::vector<std::uint8_t> RbmSplice::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size()));
  for (const auto piece : pieces()) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

void RbmSplice::save(const std::filesystem::path& target) const {
  replaceFile(target, [this](FileSink& file) {
    for (const auto piece : pieces()) file.write(piece);
  });
}

std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream) {
  return RbmSplice(archive, k, stream).bytes();
}

}  // namespace tolvane
