#include "rbm/RbmSplice.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/Errors.h"
#include "rbm/RbmArchive.h"

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxArchiveSize = std::numeric_limits<std::uint32_t>::max();

// Where image k's record is, checked against the archive before anything is changed.
struct ReplacedRecord {
  std::vector<TRBMIndexEntry> index;
  TRBMImageHeader image;
  std::uint64_t pixelStart = 0;  // ImageOffset + 40
  std::uint64_t pixelEnd = 0;    // pixelStart + old ImageDataSize
};

ReplacedRecord locate(std::span<const std::uint8_t> archive, std::size_t k) {
  const auto header = readRBMHeader(archive);
  ReplacedRecord record{readRBMIndex(archive, header), {}, 0, 0};
  if (k >= record.index.size())
    throw Error("There is no " + rbmImageLabel(k) + ": the archive has " +
                std::to_string(record.index.size()) + " images");
  const auto& entry = record.index[k];
  if (entry.ImageOffset < header.indexEnd())
    throw Error(rbmImageLabel(k) + ": its record at offset " + std::to_string(entry.ImageOffset) +
                " lies inside the header and index (" + std::to_string(header.indexEnd()) + " bytes)");
  record.image = readRBMImageHeader(archive, k, entry);
  const auto pixels = rbmPixelData(archive, k, entry, record.image);
  record.pixelStart = static_cast<std::uint64_t>(pixels.data() - archive.data());
  record.pixelEnd = record.pixelStart + pixels.size();
  return record;
}

std::vector<std::uint8_t> overwrite(std::span<const std::uint8_t> archive, const ReplacedRecord& record,
                                    std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> out(archive.begin(), archive.end());
  std::copy(stream.begin(), stream.end(), out.begin() + static_cast<std::ptrdiff_t>(record.pixelStart));
  return out;
}

std::vector<std::uint8_t> splice(std::span<const std::uint8_t> archive, std::size_t k, ReplacedRecord record,
                                 std::span<const std::uint8_t> stream) {
  const std::uint64_t newSize = archive.size() - (record.pixelEnd - record.pixelStart) + stream.size();
  if (stream.size() > kMaxArchiveSize - TRBMImageHeader::kSize || newSize > kMaxArchiveSize)
    throw Error(rbmImageLabel(k) + ": " + std::to_string(stream.size()) +
                " bytes of pixel data would make the archive " + std::to_string(newSize) +
                " bytes long, more than its 32-bit offsets can address");
  const auto length = static_cast<std::uint32_t>(stream.size());
  // Unsigned arithmetic: adding the difference moves an offset modulo 2^32.
  const std::uint32_t moved = length - record.image.ImageDataSize;

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(newSize));
  out.insert(out.end(), archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(record.pixelStart));
  out.insert(out.end(), stream.begin(), stream.end());
  out.insert(out.end(), archive.begin() + static_cast<std::ptrdiff_t>(record.pixelEnd), archive.end());

  auto& entry = record.index[k];
  record.image.ImageDataSize = length;
  record.image.write(std::span(out).subspan(entry.ImageOffset, TRBMImageHeader::kSize));
  entry.RecordSize = length + TRBMImageHeader::kSize;
  for (std::size_t j = 0; j < record.index.size(); ++j) {
    auto& other = record.index[j];
    if (j != k && other.ImageOffset >= record.pixelEnd) other.ImageOffset += moved;
    other.write(std::span(out).subspan(TRBMHeader::kSize + TRBMIndexEntry::kSize * j, TRBMIndexEntry::kSize));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream) {
  auto record = locate(archive, k);
  if (stream.size() == record.image.ImageDataSize) return overwrite(archive, record, stream);
  return splice(archive, k, std::move(record), stream);
}

}  // namespace tolvane
