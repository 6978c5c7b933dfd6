// tolvane-cli rsrc2: show, export, replace and insert the pictures, frames and sounds of an
// RSRC2 startup resource file.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/DerivedNames.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Report.h"
#include "cli/Json.h"
#include "cli/Rsrc2Arguments.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2FrameTime.h"
#include "rsrc2/Rsrc2Items.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Shared by the five subcommands. target, animation and duration stay text until the command runs,
// so that targetOf, animationOf and durationOf can word their own errors. An empty output means
// FILE is replaced, and an unset into means the folder of FILE.
struct Rsrc2Options {
  fs::path file;
  fs::path picture;
  fs::path output;
  std::optional<fs::path> into;
  std::string target;
  std::string animation;
  std::optional<std::string> duration;
  bool json = false;
};

// "internal", "external" or ANIMATION:FRAME, both numbered from 1; a frame the animation
// does not have is a failure of the file's, named with it.
RSRC2Target targetOf(const Rsrc2Options& o, const RSRC2File& file) {
  const std::string& text = o.target;
  if (text == "internal") return RSRC2Target::internalPicture();
  if (text == "external") return RSRC2Target::externalPicture();
  const auto colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text: "2" is then a good animation
  // number, but the frame stays unset and the target is refused.
  const auto animation = numberIn(std::string_view(text).substr(0, colon), 1, kRSRC2Animations);
  // Reads everything after the first colon, so "2:" and "2:3:4" are refused. The upper limit is
  // just the largest 32-bit number; the real limit is the frame count checked below.
  const auto frame = colon == std::string::npos ? std::nullopt
                                                : numberIn(std::string_view(text).substr(colon + 1), 1, 0xFFFFFFFFu);
  if (!animation || !frame)
    throw CLI::ValidationError("TARGET", "\"" + text +
                                             "\" is no target: give internal, external or ANIMATION:FRAME "
                                             "(animation 1 to 4, frame from 1)");
  // Needs the loaded table, which is why the target is not checked while the command line is
  // parsed.
  const auto frames = RSRC2UsedFrames(file.table, int(*animation) - 1);
  if (*frame > frames)
    inFile(o.file, [&] {
      throw Error("there is no frame " + std::to_string(*frame) + " of animation " + std::to_string(*animation) +
                  ": it has " + std::to_string(frames) + " frames, numbered from 1");
    });
  // Both numbers shift to count from 0: "2:5" becomes frame(1, 4), and is reached when animation 2
  // has at least 5 frames.
  return RSRC2Target::frame(int(*animation) - 1, *frame - 1);
}

// Nothing when --duration was not given, which the callers treat in their own way: replaceItem
// keeps the old time and insertFrame takes 100. A given 0 is a time like the others and not the
// same as none.
std::optional<std::uint32_t> durationOf(const Rsrc2Options& o) {
  if (!o.duration) return std::nullopt;
  if (const auto time = ParseFrameTime(*o.duration)) return time;
  throw CLI::ValidationError("--duration", "\"" + *o.duration +
                                               "\" is no frame time: give whole milliseconds from 0 to 4294967295 "
                                               "(-2147483648 to -1 stand for 2147483648 to 4294967295)");
}

// --- info -----------------------------------------------------------------------------

bool pastTheEnd(const RSRC2File& file, RSRC2Place place) {
  // Added in 64 bits, because in 32 bits an offset of 4294967290 and a size of 10 would wrap to 4
  // and seem to lie inside the file. An item that ends exactly at the end of the file is not past
  // it.
  return std::uint64_t{place.offset} + place.size > file.image.size();
}

// Brings its own leading comma, so it can follow the last member of an object. The key is absent,
// not false, for an item inside the file.
std::string pastEndJson(const RSRC2File& file, RSRC2Place place) {
  return pastTheEnd(file, place) ? ",\"past_end\":true" : "";
}

// Prints the numbers the file holds without decoding the items, so a file with items past its end
// can still be described.
void printInfoJson(const RSRC2File& file) {
  const auto& h = file.header;
  // Both pictures share the header object, so the key carries the picture's name, as in
  // "internal_past_end", where frames and sounds have a plain "past_end" in objects of their own.
  const auto still = [&](const char* name, RSRC2Target target) {
    return pastTheEnd(file, RSRC2PlaceOf(file, target)) ? ",\"" + std::string(name) + "_past_end\":true" : "";
  };
  // Collected here and printed in one go at the end, so an exception on the way does not leave
  // half an object on stdout.
  std::ostringstream out;
  out << "{\"header\":{\"internal_offset\":" << h.InternalOffset << ",\"internal_size\":" << h.InternalSize
      << ",\"external_offset\":" << h.ExternalOffset << ",\"external_size\":" << h.ExternalSize
      << ",\"follows_internal\":" << h.FollowsInternal << ",\"follows_all\":" << h.FollowsAll
      << ",\"internal_width\":" << h.InternalWidth << ",\"internal_height\":" << h.InternalHeight
      << ",\"external_width\":" << h.ExternalWidth << ",\"external_height\":" << h.ExternalHeight
      << ",\"has_internal\":" << h.HasInternal << ",\"has_external\":" << h.HasExternal
      << still("internal", RSRC2Target::internalPicture()) << still("external", RSRC2Target::externalPicture())
      << "},\"animations\":[";
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    out << (animation ? "," : "") << "{\"number\":" << animation + 1
        << ",\"name\":" << jsonString(kRSRC2AnimationNames[std::size_t(animation)]) << ",\"frames\":[";
    const auto& slots = RSRC2Slots(file.table, animation);
    // Stops at the used frames and leaves the other slots out. The frames carry no number: the
    // place in the list, counted from 1, is the FRAME that replace takes.
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(file.table, animation); ++slot)
      out << (slot ? "," : "") << "{\"offset\":" << slots[slot].Offset << ",\"size\":" << slots[slot].Size
          << ",\"duration\":" << slots[slot].Duration
          << pastEndJson(file, {slots[slot].Offset, slots[slot].Size}) << "}";
    out << "]}";
  }
  out << "],\"sounds\":[";
  // The two sounds are sections 0 and 1, the same index for the place, the name and, in
  // extractSounds, the file suffix.
  for (int section = 0; section < 2; ++section) {
    const auto place = RSRC2SoundPlace(file.table, section);
    out << (section ? "," : "") << "{\"name\":" << jsonString(kRSRC2SoundNames[std::size_t(section)])
        << ",\"offset\":" << place.offset << ",\"size\":" << place.size << pastEndJson(file, place) << "}";
  }
  out << "]}\n";
  std::cout << out.str();
}

// ", past the end of the file (34500 bytes)" for an item whose bytes the file does not hold.
std::string pastEndText(const RSRC2File& file, RSRC2Place place) {
  return pastTheEnd(file, place) ? ", past the end of the file (" + std::to_string(file.image.size()) + " bytes)"
                                 : "";
}

// Follows the order of printInfoJson but prints as it goes. A field added to one of the two has to
// be added to the other by hand.
void printInfoText(const RSRC2File& file) {
  const auto& h = file.header;
  const auto still = [&](const char* name, RSRC2Target target, std::uint32_t width, std::uint32_t height,
                         std::uint32_t present) {
    const auto place = RSRC2PlaceOf(file, target);
    // A picture counts as present when its flag is exactly 1, the test exportPictures also makes,
    // so "not present" here marks the pictures that export leaves out. Size and offset are printed
    // either way.
    std::cout << name << ": " << width << " x " << height << ", " << place.size << " bytes at " << place.offset
              << (present == 1 ? "" : " (not present)") << pastEndText(file, place) << '\n';
  };
  still("internal picture", RSRC2Target::internalPicture(), h.InternalWidth, h.InternalHeight, h.HasInternal);
  still("external picture", RSRC2Target::externalPicture(), h.ExternalWidth, h.ExternalHeight, h.HasExternal);
  std::cout << "follows internal: " << h.FollowsInternal << ", follows all: " << h.FollowsAll << '\n';
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto frames = RSRC2UsedFrames(file.table, animation);
    std::cout << "animation " << animation + 1 << " " << kRSRC2AnimationNames[std::size_t(animation)] << ": "
              << frames << " frames\n";
    const auto& slots = RSRC2Slots(file.table, animation);
    // Frames are numbered from 1 here, so the numbers can be typed as they are in ANIMATION:FRAME
    // for replace.
    for (std::uint32_t slot = 0; slot < frames; ++slot)
      std::cout << "  frame " << slot + 1 << ": " << slots[slot].Size << " bytes at " << slots[slot].Offset << ", "
                << slots[slot].Duration << " ms" << pastEndText(file, {slots[slot].Offset, slots[slot].Size})
                << '\n';
  }
  for (int section = 0; section < 2; ++section) {
    const auto place = RSRC2SoundPlace(file.table, section);
    std::cout << kRSRC2SoundNames[std::size_t(section)] << " sound: " << place.size << " bytes at "
              << place.offset << pastEndText(file, place) << '\n';
  }
}

// --- export and sounds ----------------------------------------------------------------

// Where the files go: --into, made when missing, or the RSRC2 file's folder.
FolderHandle exportFolder(const Rsrc2Options& o) { return FolderHandle::open(o.into ? *o.into : folderOf(o.file), true); }

// Writes what `bytes` gives under the window's name for the item; an item that cannot be
// read, or a name at which nothing may be written, is skipped and named. False when skipped.
template <typename Bytes>
bool exportItem(const Rsrc2Options& o, const FolderHandle& folder, const std::string& item,
                std::string_view suffix, Bytes bytes) {
  const auto name = withSuffix(o.file.filename(), suffix).string();
  // Set inside the writer below, where the data lives and dies, and needed after it for the note
  // on empty items.
  std::size_t written = 0;
  // The order of the handlers matters: a RefusedTarget is also an Error, and below the last
  // handler it would not be reached. In its own handler the item is always named.
  try {
    folder.writeFile(
        name,
        [&](FileSink& sink) {
          // Called within the try block and not before it, so an item that cannot be decoded ends
          // in the handlers below as a skipped one and does not stop the export.
          const auto data = bytes();
          written = data.size();
          sink.write(data);
        },
        fileIdentity(o.file));
  } catch (const RefusedTarget& e) {
    cli::reportSkipped(e, item);
    return false;
  } catch (const FileFailure&) {
    throw;  // the folder or the disk fails every item alike
  } catch (const Error& e) {
    // Passes the item on just when the error does not name one itself, so that it does not stand
    // twice in the "skipped:" line.
    cli::reportSkipped(e, e.item().empty() ? item : std::string());
    return false;
  }
  // An item of 0 bytes is written as an empty file and counts as a success; the note says why the
  // file is empty.
  cli::reportWritten(folder.path() / name, written == 0 ? "empty: the " + item + " has 0 bytes" : "");
  return true;
}

// The file is loaded before the folder is opened, so a file that cannot be read does not leave a
// new, empty folder behind.
void exportPictures(const Rsrc2Options& o) {
  const auto file = LoadRSRC2(o.file);
  const auto folder = exportFolder(o);
  bool skipped = false;
  const struct {
    RSRC2Target target;
    std::uint32_t present;
  } stills[] = {{RSRC2Target::internalPicture(), file.header.HasInternal},
                {RSRC2Target::externalPicture(), file.header.HasExternal}};
  std::vector<RSRC2Target> targets;
  for (const auto& still : stills) {
    // A picture the file says it has not is no failure: it gets a note, and skipped stays false,
    // so it does not change the exit status.
    if (still.present == 1)
      targets.push_back(still.target);
    else
      cli::reportLine("left out: " + RSRC2Describe(still.target) + ": the file says it has none");
  }
  for (int animation = 0; animation < kRSRC2Animations; ++animation)
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(file.table, animation); ++slot)
      targets.push_back(RSRC2Target::frame(animation, slot));
  // The |= calls exportItem for every target, also after a skip; writing it with || would stop the
  // export at the first item that fails.
  for (const auto target : targets)
    skipped |= !exportItem(o, folder, RSRC2Describe(target), RSRC2ExportSuffix(target),
                           [&] { return writeBmp(DecodeRSRC2Item(file, target)); });
  // Thrown after the last target, so status 1 can stand beside files that were written.
  if (skipped) throw CLI::RuntimeError(cli::kExitFailed);
}

// Works as exportPictures does, with the same rules for skipped items and the exit status, but
// both sounds are tried without asking a header flag first.
void extractSounds(const Rsrc2Options& o) {
  const auto file = LoadRSRC2(o.file);
  const auto folder = exportFolder(o);
  bool skipped = false;
  for (int section = 0; section < 2; ++section) {
    const auto item = std::string(kRSRC2SoundNames[std::size_t(section)]) + " sound";
    skipped |= !exportItem(o, folder, item, RSRC2SoundSuffix(section), [&] { return ReadRSRC2Sound(file, section); });
  }
  if (skipped) throw CLI::RuntimeError(cli::kExitFailed);
}

// --- replace and insert ---------------------------------------------------------------

std::vector<std::uint8_t> newDataFor(const Rsrc2Options& o, const RSRC2File& file, RSRC2Target target) {
  // The picture is loaded with the size the header gives for the target, so the target has to be
  // settled before the picture file is read.
  return EncodeRSRC2Item(loadPicture(o.picture, RSRC2PictureSize(file.header, target)), target);
}

void save(const Rsrc2Options& o, const RSRC2File& result, RSRC2Target target) {
  const auto written = o.output.empty() ? o.file : o.output;
  replaceFile(written, result.image);
  cli::reportWritten(written);
  // Taken from the rewritten file, not the one loaded, so the line shows where the item lies now.
  // It is printed after the write, so a failed write does not announce a new place.
  const auto place = RSRC2PlaceOf(result, target);
  std::cout << RSRC2Describe(target) << ": " << place.size << " bytes at " << place.offset << '\n';
}

void replaceItem(const Rsrc2Options& o) {
  // Checked before the file is loaded, as is the form of the time below, because both are mistakes
  // in the arguments and need nothing from the file.
  if (o.duration && (o.target == "internal" || o.target == "external"))
    throw CLI::ValidationError("--duration", "applies to frames only, not to the " + o.target + " picture");
  const auto duration = durationOf(o);
  const auto file = LoadRSRC2(o.file);
  const auto target = targetOf(o, file);
  const auto newData = newDataFor(o, file, target);
  auto result = inFile(o.file, [&] { return RewriteRSRC2(file, target, newData, duration); });
  // Asked for explicitly, the time is set even when the data keeps its length.
  if (duration) {
    RSRC2Slots(result.table, target.animation())[target.slot].Duration = *duration;
    // The time was changed in the table in memory, while save writes the image, so without this
    // the new time would not reach the disk.
    StoreRSRC2Tables(result.image, result.header, result.table);
  }
  save(o, result, target);
}

// The animation and the time are checked before the file is read. FILE itself is not touched until
// save, so a picture that cannot be loaded leaves it as it was, though the table in memory already
// has the new frame.
void insertFrame(const Rsrc2Options& o) {
  const int animation = animationOf(o.animation);
  const auto duration = durationOf(o).value_or(100);
  // Not const, unlike in replaceItem, because InsertRSRC2Frame changes its table.
  auto file = LoadRSRC2(o.file);
  // The slot has to exist first: the target is made from it, and the picture's encoding and the
  // rewrite then work on that target as they do for a replaced frame.
  const auto slot = inFile(o.file, [&] { return InsertRSRC2Frame(file.table, animation); });
  const auto target = RSRC2Target::frame(animation, slot);
  const auto newData = newDataFor(o, file, target);
  save(o, inFile(o.file, [&] { return RewriteRSRC2(file, target, newData, duration); }), target);
}

}  // namespace
}  // namespace tolvane

void addRsrc2Commands(CLI::App& app) {
  using tolvane::Rsrc2Options;
  auto* rsrc2 = addCommandGroup(app, "rsrc2", "RSRC2 startup resources (.cnt)");
  auto options = std::make_shared<Rsrc2Options>();
  // This helper and the next capture by reference, which is enough because they are called just
  // within this function. The callbacks run later and so hold a copy of the options pointer.
  const auto addFile = [&](CLI::App* command) {
    command->add_option("FILE", options->file, "RSRC2 file")->required();
  };
  // PICTURE is positional, and CLI11 fills positionals in the order they are added. Call this
  // after TARGET or ANIMATION is added, or the picture would be expected in its place.
  const auto addPicture = [&](CLI::App* command) {
    command->add_option("PICTURE", options->picture, "Picture of the same size (.bmp, .jpg, .jpeg, .png)")
        ->required();
    command->add_option("-o,--output", options->output, "Write the new file here instead of replacing FILE");
  };

  auto* info = rsrc2->add_subcommand(
      "info", "Header, frames of the four animations and sounds; items whose bytes run past the end of the "
              "file are marked");
  addFile(info);
  info->add_flag("--json", options->json, "Print JSON");
  info->callback([options] {
    const auto file = tolvane::LoadRSRC2(options->file);
    options->json ? tolvane::printInfoJson(file) : tolvane::printInfoText(file);
  });

  auto* exportCommand = rsrc2->add_subcommand(
      "export",
      "Both pictures and every frame as BMP files, named as the window names them; a picture the file "
      "says it has not is left out, an item that cannot be read is skipped, named with its reason, and "
      "the status is then 1");
  addFile(exportCommand);
  exportCommand->add_option("--into", options->into, "Folder for the files, made when missing (default: beside FILE)");
  exportCommand->callback([options] { tolvane::exportPictures(*options); });

  auto* sounds = rsrc2->add_subcommand("sounds", "The startup and shutdown sounds as _MMFIn.mmf and _MMFOut.mmf");
  addFile(sounds);
  sounds->add_option("--into", options->into, "Folder for the files, made when missing (default: beside FILE)");
  sounds->callback([options] { tolvane::extractSounds(*options); });

  auto* replace = rsrc2->add_subcommand("replace", "Replace a picture or frame with a picture file");
  addFile(replace);
  replace->add_option("TARGET", options->target, "internal, external or ANIMATION:FRAME (1-4, from 1)")
      ->required();
  addPicture(replace);
  // Stored as text and parsed by durationOf, which can tell an option not given from a time of 0.
  replace->add_option("--duration", options->duration, "New time of the frame in ms (default: kept)");
  replace->callback([options] { tolvane::replaceItem(*options); });

  auto* insert = rsrc2->add_subcommand("insert", "Add a frame at the end of an animation");
  addFile(insert);
  insert->add_option("ANIMATION", options->animation, "Animation 1-4")->required();
  addPicture(insert);
  insert->add_option("--duration", options->duration, "Time of the frame in ms (default 100)");
  insert->callback([options] { tolvane::insertFrame(*options); });
}
