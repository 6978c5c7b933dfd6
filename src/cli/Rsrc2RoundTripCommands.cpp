// tolvane-cli rsrc2 export-gif|import-gif|import: an animation out as a GIF and back, and a
// folder of exported pictures back into the file.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/Errors.h"
#include "base/Files.h"
#include "cli/Commands.h"
#include "cli/Report.h"
#include "cli/Rsrc2Arguments.h"
#include "rsrc2/Rsrc2FolderImport.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Gif.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// One set of fields serves all three commands, and each command binds only those its own arguments
// fill. `gif` is the file export-gif writes but the file import-gif reads, and `keepDurations`
// matters to import-gif alone.
struct RoundTripOptions {
  fs::path file;
  std::string animation;
  fs::path gif;
  fs::path folder;
  // Stays empty unless -o is given, which save takes to mean that `file` itself is replaced.
  std::optional<fs::path> output;
  bool keepDurations = false;
};

// Writes the new file, in place unless -o names another; an import that changes nothing
// writes nothing.
void save(const RoundTripOptions& o, const RSRC2File& before, const RSRC2File& after) {
  const auto target = o.output.value_or(o.file);
  // The whole images are compared, and the test comes before any write. It holds for an -o path
  // too: with nothing changed, that file is not created, yet the command still ends normally.
  if (after.image == before.image) {
    std::cout << "nothing to change: " << target.string() << " not written\n";
    return;
  }
  replaceFile(target, after.image);
  cli::reportWritten(target);
}

void exportGif(const RoundTripOptions& o) {
  // The argument counts from 1 but the index from 0, which is why importGif prints `animation +
  // 1`.
  const int animation = animationOf(o.animation);
  const auto file = LoadRSRC2(o.file);
  const auto gif = inFile(o.file, [&] { return ExportRSRC2Gif(file, animation); });
  writeWholeFile(o.gif, gif, fileIdentity(o.file));
  cli::reportWritten(o.gif);
}

void importGif(const RoundTripOptions& o) {
  const int animation = animationOf(o.animation);
  const auto file = LoadRSRC2(o.file);
  // Reading goes under the GIF's path and building the new file under FILE's, so each step is tied
  // to the file it works on. `frames` is not const because the import takes it over by move.
  auto frames = inFile(o.gif, [&] { return ReadRSRC2GifFrames(file, animation, readWholeFile(o.gif)); });
  const auto import =
      inFile(o.file, [&] { return ImportRSRC2GifFrames(file, animation, std::move(frames), o.keepDurations); });
  // Printed before save, so the counts appear even when nothing is written or the write fails.
  std::cout << "animation " << animation + 1 << " (" << kRSRC2AnimationNames[std::size_t(animation)]
            << "): " << import.replaced << " replaced, " << import.unchanged << " unchanged, " << import.added
            << " added, " << import.removed << " removed\n";
  save(o, file, import.file);
}

void importFolder(const RoundTripOptions& o) {
  const auto file = LoadRSRC2(o.file);
  // The path goes in beside the loaded file because the pictures' names begin with FILE's name.
  const auto import = inFile(o.file, [&] { return ImportRSRC2Folder(file, o.file, o.folder); });
  for (const auto& [name, target] : import.replaced) std::cout << name << ": " << RSRC2Describe(target) << '\n';
  for (const auto& name : import.ignored) std::cout << "ignored: " << name << '\n';
  std::cout << import.replaced.size() << " replaced, " << import.unchanged << " unchanged, "
            << import.ignored.size() << " ignored\n";
  // Comes last, so an exception from the load or the import leaves the function with nothing
  // written.
  save(o, file, import.file);
}

}  // namespace
}  // namespace tolvane

void addRsrc2RoundTripCommands(CLI::App& app) {
  using tolvane::RoundTripOptions;
  // get_subcommand throws when the name is not registered, so `rsrc2` has to exist by now; main
  // calls addRsrc2Commands before this function.
  auto* rsrc2 = app.get_subcommand("rsrc2");
  // CLI11 keeps references to these fields and fills them when main parses the line, after this
  // function has returned. The callbacks' copies of the pointer keep the fields alive until then;
  // a plain local object would leave the references dangling.
  auto options = std::make_shared<RoundTripOptions>();
  // Positionals are filled in the order they are added, so this must be called before OUT or GIF
  // is added. With `a.bin 2 b.gif`, `a.bin` goes to `file`, `2` to `animation` and `b.gif` to
  // `gif`.
  const auto addFileAndAnimation = [&](CLI::App* command) {
    command->add_option("FILE", options->file, "RSRC2 file")->required();
    command->add_option("ANIMATION", options->animation, "Animation 1-4")->required();
  };
  // Only the two imports use this; export-gif names its output with the required OUT.
  const auto addOutput = [&](CLI::App* command) {
    command->add_option("-o,--output", options->output, "Write the new file here instead of replacing FILE");
  };

  auto* exportGif = rsrc2->add_subcommand("export-gif", "An animation as an animated GIF, played once");
  exportGif->footer(
      "Each frame's delay is its time rounded to the nearest hundredth of a second (5 ms up), at least\n"
      "0.01 s, at most 655.35 s. A frame of at most 256 colours keeps them exactly; any other gets 256\n"
      "colours of its own by median cut, its pixels spread over them by Floyd-Steinberg error diffusion.");
  addFileAndAnimation(exportGif);
  exportGif->add_option("OUT", options->gif, "GIF file to write")->required();
  // Runs inside app.parse, so whatever exportGif throws reaches the catch clauses in main.
  exportGif->callback([options] { tolvane::exportGif(*options); });

  auto* importGif = rsrc2->add_subcommand("import-gif", "An animation's frames from a GIF, in one write");
  importGif->footer(
      "The GIF must have the animation's size and at most 32 frames, which are taken as a browser shows\n"
      "them (what stays transparent is white). A frame with the pixels of the frame it replaces keeps its\n"
      "bytes; others are replaced, frames beyond the old count added as insert adds them, and old frames\n"
      "beyond the GIF's removed from the last one back: their bytes are cut out and what lies behind\n"
      "them moves back. Each frame's time is its delay x 10 ms unless --keep-durations.");
  addFileAndAnimation(importGif);
  importGif->add_option("GIF", options->gif, "GIF file to read")->required();
  importGif->add_flag("--keep-durations", options->keepDurations,
                      "Keep the old frames' times, in order, and give added frames 100 ms");
  addOutput(importGif);
  importGif->callback([options] { tolvane::importGif(*options); });

  auto* import = rsrc2->add_subcommand("import", "Pictures and frames from a folder of exported pictures, in one write");
  import->footer(
      "Pictures named as export names them (FILE_LCD, FILE_SubLCD, FILE<A>_<F>, with .bmp, .png, .jpg\n"
      "or .jpeg in any case) replace their items; a picture whose pixels are its item's leaves the item\n"
      "as it is, other names are ignored. Every problem is listed before anything is written.");
  import->add_option("FILE", options->file, "RSRC2 file")->required();
  import->add_option("DIR", options->folder, "Folder of pictures")->required();
  addOutput(import);
  import->callback([options] { tolvane::importFolder(*options); });
}
