// tolvane-cli rbm list|export|replace: the RBM browser's, export's and replacement's core
// operations for scripts. Images are numbered from 1, as in the window's list.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/ImageUtils.h"
#include "base/Bmp.h"
#include "base/DerivedNames.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Report.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmRecords.h"
#include "rbm/RbmSplice.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Shared by the three commands: `numbers` is export's list, where empty means every image, while
// `number` is the one image that replace changes.
struct RbmOptions {
  fs::path file;
  bool json = false;
  std::optional<fs::path> into;
  std::vector<std::uint32_t> numbers;
  std::uint32_t number = 0;
  fs::path picture;
  std::optional<fs::path> output;
};

// A codec message is a failure here: the callers have made sure none can arise.
const CodecMessageSink kFailOnMessage = failOnCodecMessage;

RbmArchive readArchive(const fs::path& file) { return RbmArchive::load(readWholeFile(file), file.string()); }

// Turns a number counted from 1 into an index counted from 0: in an archive of 5 images, 5 gives 4
// and 6 is refused. `number` must be at least 1, since 0 would pass the test and wrap round in the
// subtraction; the Range checks on the options see to that.
std::size_t indexOf(const fs::path& file, const RbmArchive& archive, std::uint32_t number) {
  if (number > archive.imageCount())
    inFile(file, [&] {
      throw Error("there is no RBM image " + std::to_string(number) + ": the archive has " +
                  std::to_string(archive.imageCount()) + " images");
    });
  return number - 1;
}

// ---- list -------------------------------------------------------------------------

const char* statusName(RbmImageStatus status) {
  switch (status) {
    case RbmImageStatus::Ok: return "ok";
    case RbmImageStatus::EntryCheck: return "entry_check";
    case RbmImageStatus::ImageCheck: return "image_check";
    case RbmImageStatus::BadBitFormat: return "bad_bitformat";
    case RbmImageStatus::ReadError: return "read_error";
  }
  // Reached only by a value outside the cases above, which is then listed as a read error.
  return "read_error";
}

// What the list says of one image: the browser's checks first; an image that passes them
// all but whose record overlaps another image's is listed as overlapping that image.
struct ListedImage {
  RbmImageInfo info;
  std::optional<std::size_t> overlaps;
};

ListedImage listedImage(const RbmArchive& archive, const RbmRecords& records, std::size_t k) {
  ListedImage listed{archive.inspect(k), std::nullopt};
  // An image that fails its own checks keeps that status and problem and is not tested for
  // overlap. So `overlaps` is set only when the status is Ok, and the functions that print the
  // image can let it take the place of "ok".
  if (listed.info.status != RbmImageStatus::Ok) return listed;
  listed.overlaps = records.overlapping(k);
  if (listed.overlaps) listed.info.problem = rbmOverlapProblem(records, k, *listed.overlaps);
  return listed;
}

std::string imageJson(std::size_t k, const ListedImage& listed) {
  // Each field brings its own leading comma, so optional fields can be added or left out without
  // further care; the number and status, written first, need none.
  const auto field = [](const char* name, std::uint64_t value) {
    return ",\"" + std::string(name) + "\":" + std::to_string(value);
  };
  const auto& info = listed.info;
  std::string out = "{\"number\":" + std::to_string(k + 1) + ",\"status\":\"" +
                    (listed.overlaps ? "overlaps" : statusName(info.status)) + "\"";
  // Indexes are shown counted from 1, like the image's own number: an overlap with index 1 is
  // written as 2.
  if (listed.overlaps) out += field("overlaps_image", *listed.overlaps + 1);
  out += field("entry_marker", info.entry.EntryMarker) + field("entry_spare", info.entry.EntrySpare) +
         field("offset", info.entry.ImageOffset) + field("record_size", info.entry.RecordSize);
  // An image without a header is still listed, with just the fields of its index entry.
  if (const auto& h = info.header)
    out += field("id", h->ID) + field("num", h->Num) + field("data_size", h->ImageDataSize) +
           field("compressed", h->Compressed) + field("width", h->Width) + field("height", h->Height) +
           field("bit_format", h->BitFormat) + field("transparent", h->Transparent) +
           field("header_spare", h->HeaderSpare) + field("unknown3", h->Unknown3);
  return out + "}";
}

// "2\tok\t10 x 10\t16 bits\t200 bytes", then what is wrong with an image that is not ok.
std::string imageLine(std::size_t k, const ListedImage& listed) {
  const auto& info = listed.info;
  std::string line = std::to_string(k + 1) + "\t" +
                     (listed.overlaps ? "overlaps image " + std::to_string(*listed.overlaps + 1)
                                      : std::string(statusName(info.status)));
  // Without a header these three columns are missing, so the problem text, if there is one,
  // follows the status directly.
  if (const auto& h = info.header)
    line += "\t" + std::to_string(h->Width) + " x " + std::to_string(h->Height) + "\t" +
            std::to_string(h->BitFormat) + " bits\t" + std::to_string(h->ImageDataSize) + " bytes";
  if (!info.problem.empty()) line += "\t" + info.problem;
  return line + "\n";
}

void listImages(const RbmOptions& options) {
  const auto archive = readArchive(options.file);
  // Built once from the whole index, then asked about each image in turn.
  const RbmRecords records(archive.bytes(), archive.index());
  std::string out;
  // image_count is the figure in the archive's header, while the list runs to
  // archive.imageCount().
  if (options.json) out = "{\"image_count\":" + std::to_string(archive.header().ImageCount) + ",\"images\":[";
  // An image with a problem is listed like the others and does not make the command fail, unlike
  // in exportImages.
  for (std::size_t k = 0; k < archive.imageCount(); ++k) {
    const auto listed = listedImage(archive, records, k);
    if (options.json)
      out += (k ? "," : "") + imageJson(k, listed);
    else
      out += imageLine(k, listed);
  }
  if (options.json) out += "]}\n";
  std::cout << out;
}

// ---- export -----------------------------------------------------------------------

// Every image asked for that can be shown is written; each one that cannot is named with
// the reason, and the command then ends with status 1.
void exportImages(const RbmOptions& options) {
  const auto archive = readArchive(options.file);
  std::vector<std::size_t> wanted;
  // The numbers are all turned into indexes before the target folder is opened, so one number out
  // of range ends the command before anything is made or written.
  for (const auto number : options.numbers) wanted.push_back(indexOf(options.file, archive, number));
  if (options.numbers.empty())
    for (std::size_t k = 0; k < archive.imageCount(); ++k) wanted.push_back(k);
  const auto folder = FolderHandle::open(options.into ? *options.into : folderOf(options.file), true);
  const auto reading = fileIdentity(options.file);
  bool skipped = false;
  for (const auto k : wanted) {
    // Only inspect decides here, without the overlap test that the list adds, so an image listed
    // as overlapping another is exported if it passes its own checks.
    const auto info = archive.inspect(k);
    if (info.status != RbmImageStatus::Ok) {
      cli::reportSkipped(Error(info.problem));
      skipped = true;
      continue;
    }
    // The header may be dereferenced because images whose status is not Ok have been passed over
    // above.
    const auto picture = archive.decodeImage(k, *info.header, kFailOnMessage);
    const auto name = withSuffix(options.file.filename(), rbmExportSuffix(k));
    // Only a refused target counts as a skipped image. Any other error leaves the loop and ends
    // the command, and the images written before it stay.
    try {
      folder.writeFile(name.string(), [&](FileSink& sink) { sink.write(writeBmp(*picture)); }, reading);
      cli::reportWritten(folder.path() / name);
    } catch (const RefusedTarget& e) {
      cli::reportSkipped(e, rbmImageLabel(k));
      skipped = true;
    }
  }
  // Thrown after the loop, so the images that can be saved are written even when the status is
  // going to be 1.
  if (skipped) throw CLI::RuntimeError(cli::kExitFailed);
}

// ---- replace ----------------------------------------------------------------------

void replaceImage(const RbmOptions& options) {
  // The new stream and the changed archive are prepared in full before save is called, so a wrong
  // number, an unusable picture or an archive that cannot be changed leaves the target as it was.
  const auto archive = readArchive(options.file);
  const auto k = indexOf(options.file, archive, options.number);
  const auto header = inFile(options.file, [&] { return archive.imageHeader(k); });
  // Has to come before codecBitFormat is used below, since EncodeBitmap is to be given only a
  // format that the codec has.
  if (!header.hasCodecBitFormat())
    inFile(options.file, [&] { throw rbmBitFormatError(k, header, ": it cannot be replaced"); });
  // The size comes from the image's present header, so the picture is loaded against the size of
  // the image it replaces.
  auto picture = loadPicture(options.picture, PictureSize{header.Width, header.Height});
  // The `false` asks for a stream without run-length packing.
  const auto stream = EncodeBitmap(picture, header.codecBitFormat(), false, kFailOnMessage);
  const auto splice = inFile(options.file, [&] { return RbmSplice(archive.bytes(), k, stream->bytes()); });
  // Without -o the target is the archive that was read, so it is replaced in place.
  const auto target = options.output.value_or(options.file);
  splice.save(target);
  cli::reportWritten(target);
}

}  // namespace
}  // namespace tolvane

void addRbmCommands(CLI::App& app) {
  using tolvane::RbmOptions;
  auto* rbm = addCommandGroup(app, "rbm", "RBM image archives (.rbm)");
  // The callbacks share ownership, so the fields that the options write to outlive this function.
  // All three commands use the same object, which works because the group takes exactly one of
  // them.
  auto options = std::make_shared<RbmOptions>();

  auto* list = rbm->add_subcommand(
      "list", "List the images: number, status, size, BitFormat and data size, tab-separated");
  list->add_option("FILE", options->file, "RBM archive")->required();
  list->add_flag("--json", options->json, "Print every field of the index entries and image headers as JSON");
  list->callback([options] { tolvane::listImages(*options); });

  auto* exportImages = rbm->add_subcommand(
      "export",
      "Save images as BMP files named as the window names them (icons.rbm: icons1.BMP, ...); an image "
      "that cannot be shown is skipped, named with its reason, and the status is then 1");
  exportImages->add_option("FILE", options->file, "RBM archive")->required();
  exportImages->add_option("--into", options->into,
                           "Folder to write into, made when missing (default: the archive's folder)");
  // The lower bound keeps 0 away from indexOf. Whether the archive has that many images can only
  // be told once it is read, so indexOf tests the upper end.
  exportImages->add_option("N", options->numbers, "Numbers of the images to save, from 1 (default: all)")
      ->check(CLI::Range(1u, 4294967295u));
  exportImages->callback([options] { tolvane::exportImages(*options); });

  auto* replace = rbm->add_subcommand(
      "replace",
      "Replace image N by a BMP, JPEG or PNG picture of its size (in place, atomically, unless -o)");
  replace->add_option("FILE", options->file, "RBM archive")->required();
  // Required and single, unlike export's list: there is no default image to replace.
  replace->add_option("N", options->number, "Number of the image, from 1")
      ->required()
      ->check(CLI::Range(1u, 4294967295u));
  replace->add_option("PICTURE", options->picture, "Picture file (.bmp, .jpg, .jpeg, .png)")->required();
  replace->add_option("-o,--output", options->output, "Write the archive to this file instead");
  replace->callback([options] { tolvane::replaceImage(*options); });
}
