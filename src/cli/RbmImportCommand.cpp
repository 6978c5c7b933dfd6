// tolvane-cli rbm import: a folder of pictures named as `rbm export` names them put back
// into the archive, every changed image in one write.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/Errors.h"
#include "base/Files.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "rbm/RbmImport.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Filled by CLI11 while it parses the command line, then read by importPictures. An empty output
// means -o was not given, and the archive at file is then written over.
struct ImportOptions {
  fs::path file;
  fs::path folder;
  std::optional<fs::path> output;
  bool dryRun = false;
  bool json = false;
};

// "12 replaced, 4,988 unchanged, 3 ignored".
std::string summary(const RbmImport& plan) {
  // The unchanged images are a bare count in the plan, while the other two are lists, so only
  // those two need size().
  return cli::countText(plan.replaced.size()) + " replaced, " + cli::countText(plan.unchanged) + " unchanged, " +
         cli::countText(plan.ignored.size()) + " ignored";
}

// "RBM image 3: replaced by icons3.png, 153,600 bytes of pixel data (was 4,812)".
std::string replacedLine(const RbmImportedImage& image) {
  return rbmImageLabel(image.k) + ": replaced by " + image.picture + ", " + cli::countText(image.stream.size()) +
         " bytes of pixel data (was " + cli::countText(image.oldDataSize) + ")";
}

// It is not told whether the archive was written, so a dry run with changes prints the same lines
// as a real import. Just the last line depends on the plan: it appears when no image is replaced.
std::string text(const RbmImport& plan, const fs::path& target) {
  std::string out;
  for (const auto& image : plan.replaced) out += replacedLine(image) + "\n";
  for (const auto& name : plan.ignored) out += "ignored: " + name + "\n";
  out += summary(plan) + "\n";
  if (plan.replaced.empty()) out += "nothing to change: " + target.string() + " not written\n";
  return out;
}

// Images count from 0 in the plan and from 1 in the output: an image with k = 2 is printed as
// "number":3, as in the label of the text form.
std::string json(const RbmImport& plan, bool written) {
  std::string out = "{\"replaced\":[";
  // The first element is known by its address, so the comma goes before the others. This needs the
  // loop to run by reference: a copy would have an address of its own and the list would start
  // with a comma.
  for (const auto& image : plan.replaced)
    out += std::string(&image == plan.replaced.data() ? "" : ",") + "{\"number\":" + std::to_string(image.k + 1) +
           ",\"picture\":" + jsonString(image.picture) + ",\"data_size\":" + std::to_string(image.stream.size()) +
           ",\"old_data_size\":" + std::to_string(image.oldDataSize) + "}";
  out += "],\"unchanged\":" + std::to_string(plan.unchanged) + ",\"ignored\":[";
  for (const auto& name : plan.ignored) out += (&name == plan.ignored.data() ? "" : ",") + jsonString(name);
  return out + "],\"written\":" + (written ? "true" : "false") + "}\n";
}

// Every problem is found before anything is written; the archive is written once, and only
// when an image changes, and what was done is said after it is done.
void importPictures(const ImportOptions& o) {
  // archive is declared before the splice made from its bytes and so outlives it.
  const auto archive = RbmArchive::load(readWholeFile(o.file), o.file.string());
  const auto plan = planRbmImport(archive, o.file, o.folder);
  // Thrown before the splice is built, with the whole list of problems, so one run tells the user
  // everything to correct in the folder.
  if (!plan.problems.empty()) throw RbmImportRefused(o.folder, plan.problems);
  // Built on a dry run too, so an error raised while splicing shows up there and not first in the
  // real import.
  const auto splice = inFile(o.file, [&] { return plan.splice(archive.bytes()); });
  const auto target = o.output.value_or(o.file);
  // Also the "written" value of the JSON: false for a dry run with 3 replacements, and false for a
  // real run with none.
  const bool written = !o.dryRun && !plan.replaced.empty();
  if (written) splice.save(target);
  // Flushed after the save and before the "wrote:" line, which goes to stderr, so the two come out
  // in order on a terminal.
  std::cout << (o.json ? json(plan, written) : text(plan, target)) << std::flush;
  if (written) cli::reportWritten(target);
}

}  // namespace
}  // namespace tolvane

// The "rbm" command must already be on the app: get_subcommand throws when it is not there.
void addRbmImportCommand(CLI::App& app) {
  // The options are bound to the fields of this object and the callback runs during parsing, after
  // this function has returned. The copy of the pointer held by the callback keeps the object
  // alive until then.
  auto options = std::make_shared<tolvane::ImportOptions>();
  auto* import = app.get_subcommand("rbm")->add_subcommand(
      "import",
      "Put back the pictures in DIR named as export names them (icons.rbm: icons12.BMP; .bmp, .png, .jpg or "
      ".jpeg in any case): each replaces its image, encoded unpacked in the image's BitFormat, and the archive "
      "is written once (in place, atomically, unless -o). A picture that encodes to the pixels the image shows "
      "leaves its bytes as they are; when no image changes, nothing is written. Every problem (a number that "
      "names no image, two pictures for one image, a picture that cannot be read or is not of its image's "
      "size, an image that cannot be replaced) is listed before anything is written, and the command then "
      "writes nothing. Other names in DIR are listed as ignored. Prints a line per replaced image, the "
      "ignored names and \"12 replaced, 4,988 unchanged, 3 ignored\"");
  import->add_option("FILE", options->file, "RBM archive")->required();
  import->add_option("DIR", options->folder, "Folder of pictures")->required();
  import->add_option("-o,--output", options->output, "Write the archive to this file instead");
  import->add_flag("--dry-run", options->dryRun, "Check and say what would be done, but write nothing");
  import->add_flag("--json", options->json,
                   "Print the same as {\"replaced\":[{\"number\":3,\"picture\":\"icons3.png\",\"data_size\":153600,"
                   "\"old_data_size\":4812}],\"unchanged\":4988,\"ignored\":[\"notes.txt\"],\"written\":true}");
  import->callback([options] { tolvane::importPictures(*options); });
}
