#include "rbm/RbmImport.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/DerivedNames.h"
#include "base/Files.h"
#include "base/LittleEndian.h"
#include "base/PictureLoader.h"
#include "rbm/RbmRecords.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// The callers make sure no codec message can arise.
const CodecMessageSink kNoCodecMessage = failOnCodecMessage;

std::vector<std::uint8_t> unpackedStream(Picture picture, std::uint8_t bitFormat) {
  auto stream = EncodeBitmap(picture, bitFormat, false, kNoCodecMessage);
  return std::move(*stream).release();
}

// Throws an Error when image k cannot take new pixel data, or its current picture cannot be
// decoded to compare.
void checkReplaceable(const RbmArchive& archive, const RbmRecords& records, std::size_t k) {
  rbmSpliceTarget(archive.bytes(), archive.header(), archive.index(), records, k);
  const auto header = archive.imageHeader(k);
  if (!header.hasCodecBitFormat()) throw rbmBitFormatError(k, header, ": it cannot be replaced");
  inItem(rbmImageLabel(k), [&] {
    checkPictureSize(header.Width, header.Height);
    checkStreamProportion(header.ImageDataSize, header.codecBitFormat(), header.Width, header.Height);
  });
}

// Whether pixel data is what encoding its own decode gives: one word a pixel, none with a
// bit the decoder passes over (the run flag at 16 bits, bits 31-18 at 18).
bool encodedAsItsDecode(std::span<const std::uint8_t> pixels, const TRBMImageHeader& header) {
  const std::uint64_t count = std::uint64_t{header.Width} * header.Height;
  if (header.codecBitFormat() == kBitFormat16) {
    if (pixels.size() != count * 2) return false;
    for (std::size_t at = 0; at < pixels.size(); at += 2)
      if (isRunHeader(readU16le(pixels, at))) return false;
    return true;
  }
  if (pixels.size() != count * 4) return false;
  for (std::size_t at = 0; at < pixels.size(); at += 4)
    if (readU32le(pixels, at) >> 18 != 0) return false;
  return true;
}

// Whether `stream` (unpacked) gives the pixel words of image k's current decode. Most images
// are stored as their decode encodes, and then their bytes are compared as they are.
bool showsAlready(const RbmArchive& archive, std::size_t k, const TRBMImageHeader& header,
                  const std::vector<std::uint8_t>& stream) {
  const auto stored = archive.pixelData(k, header);
  if (std::ranges::equal(stream, stored)) return true;
  if (encodedAsItsDecode(stored, header)) return false;
  return stream == unpackedStream(*archive.decodeImage(k, header, kNoCodecMessage), header.codecBitFormat());
}

// The picture at `path` for image k: nullopt when it encodes to the pixel words of the
// image's current decode, so that the image keeps its bytes, packed or not.
std::optional<RbmImportedImage> importedImage(const RbmArchive& archive, const RbmRecords& records, std::size_t k,
                                              const fs::path& path) {
  inFile(path, [&] { checkReplaceable(archive, records, k); });
  const auto header = archive.imageHeader(k);
  std::optional<Picture> picture;
  try {
    picture = loadPicture(path, PictureSize{header.Width, header.Height});
  } catch (const PictureSizeMismatch& e) {
    inFile(path, [&] {
      throw Error(rbmImageLabel(k), "the picture is " + pictureSizeText(e.declared) + " pixels, the image " +
                                        pictureSizeText(e.expected));
    });
  }
  auto stream = unpackedStream(std::move(*picture), header.codecBitFormat());
  if (showsAlready(archive, k, header, stream)) return std::nullopt;
  return RbmImportedImage{k, path.filename().string(), header.ImageDataSize, std::move(stream)};
}

Error inFolder(const fs::path& place, Error problem) {
  problem.setFile(place);
  return problem;
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The problems of a folder of pictures for an archive, in the order they were found.
std::string refusalText(const fs::path& folder, const std::vector<Error>& problems) {
  std::string text = folder.string() + ": " + std::to_string(problems.size()) +
                     (problems.size() == 1 ? " problem" : " problems") + ", nothing imported";
  for (const auto& problem : problems) {
    text += '\n';
    text += problem.what();
  }
  return text;
}

}  // namespace

RbmImportRefused::RbmImportRefused(const fs::path& folder, const std::vector<Error>& problems)
    : FileFailure(folder, refusalText(folder, problems)) {}

RbmSplice RbmImport::splice(std::span<const std::uint8_t> archive) const {
  std::vector<RbmReplacement> replacements;
  replacements.reserve(replaced.size());
  for (const auto& image : replaced) replacements.push_back({image.k, image.stream});
  return RbmSplice(archive, replacements);
}

RbmImport planRbmImport(const RbmArchive& archive, const fs::path& archivePath, const fs::path& folder) {
  RbmImport plan;
  std::map<std::uint64_t, std::vector<std::string>> pictures;  // by image number
  for (const auto& entry : FolderReader::open(folder).list()) {
    const auto suffix = suffixOf(archivePath, entry.name);
    if (const auto number = suffix ? rbmExportNumber(*suffix) : std::nullopt)
      pictures[*number].push_back(entry.name);
    else
      plan.ignored.push_back(entry.name);
  }
  std::sort(plan.ignored.begin(), plan.ignored.end());

  const RbmRecords records(archive.bytes(), archive.index());
  for (auto& [number, names] : pictures) {
    std::sort(names.begin(), names.end());
    if (number == 0 || number > archive.imageCount()) {
      for (const auto& name : names)
        plan.problems.push_back(inFolder(folder / name, Error("there is no RBM image " + std::to_string(number) +
                                                              ": the archive has " +
                                                              std::to_string(archive.imageCount()) + " images")));
      continue;
    }
    const auto k = static_cast<std::size_t>(number - 1);
    if (names.size() > 1) {
      plan.problems.push_back(inFolder(folder, Error(rbmImageLabel(k), "more than one picture: " + joinedNames(names))));
      continue;
    }
    try {
      if (auto image = importedImage(archive, records, k, folder / names.front()))
        plan.replaced.push_back(std::move(*image));
    } catch (const Error& e) {
      plan.problems.push_back(e);
    }
  }
  plan.unchanged = archive.imageCount() - plan.replaced.size();
  return plan;
}

}  // namespace tolvane
