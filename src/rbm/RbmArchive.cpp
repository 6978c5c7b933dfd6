/*
 * Reads an RBM archive in two stages. Opening it parses the header and the index once into values
 * of their own; an image's header and pixel data are read from the held bytes only when asked for,
 * the header first because it gives the data's size. The free functions do the reading and the
 * class methods add the stored bytes and index entry. Pixel data comes back as a view into those
 * bytes, so it must not outlive the archive.
 */
#include "rbm/RbmArchive.h"

#include "base/Errors.h"

namespace tolvane {
namespace {

// The bytes at [offset, offset + count) of the file, or a ReadError in the house form:
// "<item>: <what> runs past the end of the file (offset 5120, 400 bytes, file 5300 bytes)".
std::span<const std::uint8_t> within(std::span<const std::uint8_t> file, std::uint64_t offset,
                                     std::uint64_t count, std::string item, const std::string& what) {
  // Comparing count with what is left behind offset avoids the sum offset + count, which could
  // wrap. In a file of 5300 bytes offset 5120 leaves 180, so a count of 400 is refused; an offset
  // equal to the file size passes only with a count of 0.
  if (offset > file.size() || count > file.size() - offset)
    throw ReadError(std::move(item), what + " runs past the end of the file (offset " + std::to_string(offset) +
                                         ", " + std::to_string(count) + " bytes, file " +
                                         std::to_string(file.size()) + " bytes)");
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

constexpr std::string_view kRbmKind = "an RBM archive";

}  // namespace

TRBMHeader readRBMHeader(std::span<const std::uint8_t> file) {
  return TRBMHeader::read(within(file, 0, TRBMHeader::kSize, {}, "the header"));
}

std::vector<TRBMIndexEntry> readRBMIndex(std::span<const std::uint8_t> file, const TRBMHeader& header) {
  // The length is 16 x ImageCount: for 3 images indexEnd() is 60, less 12 gives 48. Being a
  // multiple of the entry size, it leaves no partial entry for the loop below.
  const auto bytes = within(file, TRBMHeader::kSize, header.indexEnd() - TRBMHeader::kSize, {},
                            "the index of " + std::to_string(header.ImageCount) + " images");
  std::vector<TRBMIndexEntry> index;
  index.reserve(header.ImageCount);
  for (std::size_t at = 0; at < bytes.size(); at += TRBMIndexEntry::kSize)
    index.push_back(TRBMIndexEntry::read(bytes.subspan(at, TRBMIndexEntry::kSize)));
  return index;
}

TRBMImageHeader readRBMImageHeader(std::span<const std::uint8_t> file, std::size_t k,
                                   const TRBMIndexEntry& entry) {
  return TRBMImageHeader::read(
      within(file, entry.ImageOffset, TRBMImageHeader::kSize, rbmImageLabel(k), "the image header"));
}

std::span<const std::uint8_t> rbmPixelData(std::span<const std::uint8_t> file, std::size_t k,
                                           const TRBMIndexEntry& entry, const TRBMImageHeader& header) {
  // Widened before adding, so that an ImageOffset of 4294967290 gives 4294967330 and cannot wrap
  // round to 34 where size_t has 32 bits.
  return within(file, std::uint64_t{entry.ImageOffset} + TRBMImageHeader::kSize, header.ImageDataSize,
                rbmImageLabel(k), "pixel data");
}

std::string rbmHeaderProblem(const TRBMHeader& header) {
  return "its header starts with " + std::to_string(header.HeaderZero) + " and " +
         std::to_string(header.HeaderMarker) + ", not 0 and 256";
}

Error rbmBitFormatError(std::size_t k, const TRBMImageHeader& header, std::string_view consequence) {
  return Error(rbmImageLabel(k), "its BitFormat " + std::to_string(header.BitFormat) +
                                     " is neither 16 nor 18 in its low 8 bits" + std::string(consequence));
}

std::optional<RbmArchive> RbmArchive::open(std::vector<std::uint8_t> bytes, std::string_view fileName) {
  return inFile(fileName, kRbmKind, [&]() -> std::optional<RbmArchive> {
    const auto header = readRBMHeader(bytes);
    if (!header.passesCheck()) return std::nullopt;
    auto index = readRBMIndex(bytes, header);
    // The header and the index hold values, not views, so moving the bytes away leaves both valid.
    return RbmArchive(std::move(bytes), header, std::move(index));
  });
}

RbmArchive RbmArchive::load(std::vector<std::uint8_t> bytes, std::string_view fileName) {
  // A file too short for a header skips this check and is left to open, which throws for it. As a
  // failed header check throws here, and that is open's one reason for nullopt, the dereference
  // below always has a value.
  if (bytes.size() >= TRBMHeader::kSize) {
    const auto header = TRBMHeader::read(bytes);
    if (!header.passesCheck())
      inFile(fileName, kRbmKind, [&] { throw FormatError(rbmHeaderProblem(header)); });
  }
  return *open(std::move(bytes), fileName);
}

TRBMImageHeader RbmArchive::imageHeader(std::size_t k) const {
  // A k at or beyond the image count makes at() throw std::out_of_range, not an Error.
  return readRBMImageHeader(bytes_, k, index_.at(k));
}

std::span<const std::uint8_t> RbmArchive::pixelData(std::size_t k, const TRBMImageHeader& header) const {
  return rbmPixelData(bytes_, k, index_.at(k), header);
}

std::optional<Picture> RbmArchive::decodeImage(std::size_t k, const TRBMImageHeader& header,
                                               const CodecMessageSink& show) const {
  // Read outside inItem, because a ReadError from here already carries the image's label.
  const auto pixels = pixelData(k, header);
  return inItem(rbmImageLabel(k), [&] {
    return DecodeBitmap(pixels, header.codecBitFormat(), header.Width, header.Height, show);
  });
}

RbmImageInfo RbmArchive::inspect(std::size_t k) const {
  RbmImageInfo info;
  info.entry = index_.at(k);
  // Returns a copy of info as filled so far, so a failure after the image header was read still
  // hands that header to the caller.
  const auto fail = [&](RbmImageStatus status, const Error& problem) {
    info.status = status;
    info.problem = problem.what();
    return info;
  };
  const auto label = rbmImageLabel(k);
  if (!info.entry.passesCheck())
    return fail(RbmImageStatus::EntryCheck,
                Error(label, "its index entry's EntryMarker is " + std::to_string(info.entry.EntryMarker) +
                                 ", not 256"));
  try {
    info.header = imageHeader(k);
  } catch (const ReadError& e) {
    return fail(RbmImageStatus::ReadError, e);
  }
  const auto& header = *info.header;
  if (!header.passesCheck())
    return fail(RbmImageStatus::ImageCheck,
                Error(label, "its image header's Unknown3 is " + std::to_string(header.Unknown3) + ", not 28"));
  try {
    // Called for its bounds check alone; the view it returns is dropped.
    pixelData(k, header);
  } catch (const ReadError& e) {
    return fail(RbmImageStatus::ReadError, e);
  }
  if (!header.hasCodecBitFormat())
    return fail(RbmImageStatus::BadBitFormat, rbmBitFormatError(k, header));
  try {
    // These checks come after the BitFormat check because the proportion check is given the
    // codec's format. Their errors are rebuilt with the image's label and share the ReadError
    // status.
    checkPictureSize(header.Width, header.Height);
    checkStreamProportion(header.ImageDataSize, header.codecBitFormat(), header.Width, header.Height);
  } catch (const Error& e) {
    return fail(RbmImageStatus::ReadError, Error(label, e.defect()));
  }
  return info;
}

}  // namespace tolvane
