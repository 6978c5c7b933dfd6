// tolvane-cli rsrc2: show, export, replace and insert the pictures, frames and sounds of an
// RSRC2 startup resource file.
#include <CLI/CLI.hpp>

#include <charconv>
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
#include "cli/Json.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2FrameTime.h"
#include "rsrc2/Rsrc2Items.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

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

// Runs `read` on the open file; an error names the file it was read from.
template <typename Read>
auto fromFile(const fs::path& file, Read read) {
  try {
    return read();
  } catch (const Error& e) {
    throw Error(file.string() + ": " + e.what());
  }
}

// A whole number from `low` to `high` written with decimal digits only.
std::optional<std::uint32_t> numberIn(std::string_view text, std::uint32_t low, std::uint32_t high) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
      value < low || value > high)
    return std::nullopt;
  return value;
}

int animationOf(std::string_view text) {
  if (const auto number = numberIn(text, 1, kRSRC2Animations)) return int(*number) - 1;
  throw Error("Invalid animation \"" + std::string(text) + "\": give a number from 1 to 4");
}

// "internal", "external" or ANIMATION:FRAME, both numbered from 1.
RSRC2Target targetOf(const std::string& text, const RSRC2File& file) {
  if (text == "internal") return RSRC2Target::internalPicture();
  if (text == "external") return RSRC2Target::externalPicture();
  const auto colon = text.find(':');
  const auto animation = numberIn(std::string_view(text).substr(0, colon), 1, kRSRC2Animations);
  if (colon == std::string::npos || !animation)
    throw Error("Invalid target \"" + text +
                "\": give internal, external or ANIMATION:FRAME (animation 1 to 4, frame from 1)");
  const auto frames = RSRC2UsedFrames(file.table, int(*animation) - 1);
  const auto frame = numberIn(std::string_view(text).substr(colon + 1), 1, frames);
  if (!frame)
    throw Error("Invalid target \"" + text + "\": animation " + std::to_string(*animation) + " has " +
                std::to_string(frames) + " frames, numbered from 1");
  return RSRC2Target::frame(int(*animation) - 1, *frame - 1);
}

// --- info -----------------------------------------------------------------------------

void printInfoJson(const RSRC2File& file) {
  const auto& h = file.header;
  std::ostringstream out;
  out << "{\"header\":{\"internal_offset\":" << h.InternalOffset << ",\"internal_size\":" << h.InternalSize
      << ",\"external_offset\":" << h.ExternalOffset << ",\"external_size\":" << h.ExternalSize
      << ",\"follows_internal\":" << h.FollowsInternal << ",\"follows_all\":" << h.FollowsAll
      << ",\"internal_width\":" << h.InternalWidth << ",\"internal_height\":" << h.InternalHeight
      << ",\"external_width\":" << h.ExternalWidth << ",\"external_height\":" << h.ExternalHeight
      << ",\"has_internal\":" << h.HasInternal << ",\"has_external\":" << h.HasExternal << "},\"animations\":[";
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    out << (animation ? "," : "") << "{\"number\":" << animation + 1
        << ",\"name\":" << jsonString(kRSRC2AnimationNames[std::size_t(animation)]) << ",\"frames\":[";
    const auto& slots = RSRC2Slots(file.table, animation);
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(file.table, animation); ++slot)
      out << (slot ? "," : "") << "{\"offset\":" << slots[slot].Offset << ",\"size\":" << slots[slot].Size
          << ",\"duration\":" << slots[slot].Duration << "}";
    out << "]}";
  }
  out << "],\"sounds\":[";
  for (int section = 0; section < 2; ++section) {
    const auto place = RSRC2SoundPlace(file.table, section);
    out << (section ? "," : "") << "{\"name\":" << jsonString(kRSRC2SoundNames[std::size_t(section)])
        << ",\"offset\":" << place.offset << ",\"size\":" << place.size << "}";
  }
  out << "]}\n";
  std::cout << out.str();
}

void printInfoText(const RSRC2File& file) {
  const auto& h = file.header;
  const auto still = [](const char* name, std::uint32_t width, std::uint32_t height, std::uint32_t offset,
                        std::uint32_t size, std::uint32_t present) {
    std::cout << name << ": " << width << " x " << height << ", " << size << " bytes at " << offset
              << (present == 1 ? "" : " (not present)") << '\n';
  };
  still("internal picture", h.InternalWidth, h.InternalHeight, h.InternalOffset, h.InternalSize, h.HasInternal);
  still("external picture", h.ExternalWidth, h.ExternalHeight, h.ExternalOffset, h.ExternalSize, h.HasExternal);
  std::cout << "follows internal: " << h.FollowsInternal << ", follows all: " << h.FollowsAll << '\n';
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto frames = RSRC2UsedFrames(file.table, animation);
    std::cout << "animation " << animation + 1 << " " << kRSRC2AnimationNames[std::size_t(animation)] << ": "
              << frames << " frames\n";
    const auto& slots = RSRC2Slots(file.table, animation);
    for (std::uint32_t slot = 0; slot < frames; ++slot)
      std::cout << "  frame " << slot + 1 << ": " << slots[slot].Size << " bytes at " << slots[slot].Offset << ", "
                << slots[slot].Duration << " ms\n";
  }
  for (int section = 0; section < 2; ++section) {
    const auto place = RSRC2SoundPlace(file.table, section);
    std::cout << kRSRC2SoundNames[std::size_t(section)] << " sound: " << place.size << " bytes at "
              << place.offset << '\n';
  }
}

// --- export and sounds ----------------------------------------------------------------

// Where the window puts a file derived from the RSRC2 file's name, or into `into`.
fs::path derivedName(const Rsrc2Options& o, const std::string& suffix) {
  const auto beside = o.into ? *o.into / o.file.filename() : o.file;
  return withSuffix(beside, suffix);
}

// Writes what `bytes` gives, or reports on stderr why it could not; false when refused.
template <typename Bytes>
bool writeOne(const Rsrc2Options& o, const fs::path& target, Bytes bytes) {
  try {
    writeWholeFile(target, bytes(), fileIdentity(o.file));
  } catch (const Error& e) {
    std::cerr << "refused: " << o.file.string() << ": " << e.what() << '\n';
    return false;
  }
  std::cout << target.string() << '\n';
  return true;
}

bool exportPicture(const Rsrc2Options& o, const RSRC2File& file, RSRC2Target target, const std::string& suffix) {
  return writeOne(o, derivedName(o, suffix), [&] { return writeBmp(DecodeRSRC2Item(file, target)); });
}

void exportPictures(const Rsrc2Options& o) {
  const auto file = LoadRSRC2(o.file);
  bool refused = false;
  const struct {
    RSRC2Target target;
    std::uint32_t present;
    const char* suffix;
  } stills[] = {{RSRC2Target::internalPicture(), file.header.HasInternal, "_LCD.BMP"},
                {RSRC2Target::externalPicture(), file.header.HasExternal, "_SubLCD.BMP"}};
  for (const auto& still : stills) {
    if (still.present != 1) {
      std::cerr << "skipped: " << RSRC2Describe(still.target) << " (the file says it has none)\n";
      continue;
    }
    refused |= !exportPicture(o, file, still.target, still.suffix);
  }
  for (int animation = 0; animation < kRSRC2Animations; ++animation)
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(file.table, animation); ++slot)
      refused |= !exportPicture(o, file, RSRC2Target::frame(animation, slot),
                                std::to_string(animation + 1) + "_" + std::to_string(slot + 1) + ".BMP");
  if (refused) throw CLI::RuntimeError(1);
}

void extractSounds(const Rsrc2Options& o) {
  const auto file = LoadRSRC2(o.file);
  const char* const endings[] = {"_MMFIn.mmf", "_MMFOut.mmf"};
  bool refused = false;
  for (int section = 0; section < 2; ++section)
    refused |= !writeOne(o, derivedName(o, endings[section]), [&] { return ReadRSRC2Sound(file, section); });
  if (refused) throw CLI::RuntimeError(1);
}

// --- replace and insert ---------------------------------------------------------------

std::vector<std::uint8_t> newDataFor(const Rsrc2Options& o, const RSRC2File& file, RSRC2Target target) {
  return EncodeRSRC2Item(loadPicture(o.picture, RSRC2PictureSize(file.header, target)), target);
}

void save(const Rsrc2Options& o, const RSRC2File& result, RSRC2Target target) {
  replaceFile(o.output.empty() ? o.file : o.output, result.image);
  const auto place = RSRC2PlaceOf(result, target);
  std::cout << RSRC2Describe(target) << ": " << place.size << " bytes at " << place.offset << '\n';
}

void replaceItem(const Rsrc2Options& o) {
  const auto file = LoadRSRC2(o.file);
  const auto target = targetOf(o.target, file);
  if (o.duration && !target.isFrame()) throw Error("--duration applies to frames only");
  const std::optional<std::uint32_t> duration =
      o.duration ? std::optional(FrameTimeOf(*o.duration)) : std::nullopt;
  const auto newData = newDataFor(o, file, target);
  auto result = fromFile(o.file, [&] { return RewriteRSRC2(file, target, newData, duration); });
  // Asked for explicitly, the time is set even when the data keeps its length.
  if (duration) {
    RSRC2Slots(result.table, target.animation())[target.slot].Duration = *duration;
    StoreRSRC2Tables(result.image, result.header, result.table);
  }
  save(o, result, target);
}

void insertFrame(const Rsrc2Options& o) {
  auto file = LoadRSRC2(o.file);
  const int animation = animationOf(o.animation);
  const auto duration = FrameTimeOf(o.duration.value_or("100"));
  const auto slot = fromFile(o.file, [&] { return InsertRSRC2Frame(file.table, animation); });
  const auto target = RSRC2Target::frame(animation, slot);
  const auto newData = newDataFor(o, file, target);
  save(o, fromFile(o.file, [&] { return RewriteRSRC2(file, target, newData, duration); }), target);
}

}  // namespace
}  // namespace tolvane

void addRsrc2Commands(CLI::App& app) {
  using tolvane::Rsrc2Options;
  auto* rsrc2 = addCommandGroup(app, "rsrc2", "RSRC2 startup resources (.cnt)");
  auto options = std::make_shared<Rsrc2Options>();
  const auto addFile = [&](CLI::App* command) {
    command->add_option("FILE", options->file, "RSRC2 file")->required();
  };
  const auto addPicture = [&](CLI::App* command) {
    command->add_option("PICTURE", options->picture, "Picture of the same size (.bmp, .jpg, .jpeg, .png)")
        ->required();
    command->add_option("-o,--output", options->output, "Write the new file here instead of replacing FILE");
  };

  auto* info = rsrc2->add_subcommand("info", "Header, frames of the four animations and sounds");
  addFile(info);
  info->add_flag("--json", options->json, "Print JSON");
  info->callback([options] {
    const auto file = tolvane::LoadRSRC2(options->file);
    options->json ? tolvane::printInfoJson(file) : tolvane::printInfoText(file);
  });

  auto* exportCommand = rsrc2->add_subcommand(
      "export", "Both pictures and every frame as BMP files, named as the window names them");
  addFile(exportCommand);
  exportCommand->add_option("--into", options->into, "Folder for the files (default: beside FILE)");
  exportCommand->callback([options] { tolvane::exportPictures(*options); });

  auto* sounds = rsrc2->add_subcommand("sounds", "The startup and shutdown sounds as _MMFIn.mmf and _MMFOut.mmf");
  addFile(sounds);
  sounds->add_option("--into", options->into, "Folder for the files (default: beside FILE)");
  sounds->callback([options] { tolvane::extractSounds(*options); });

  auto* replace = rsrc2->add_subcommand("replace", "Replace a picture or frame with a picture file");
  addFile(replace);
  replace->add_option("TARGET", options->target, "internal, external or ANIMATION:FRAME (1-4, from 1)")
      ->required();
  addPicture(replace);
  replace->add_option("--duration", options->duration, "New time of the frame in ms (default: kept)");
  replace->callback([options] { tolvane::replaceItem(*options); });

  auto* insert = rsrc2->add_subcommand("insert", "Add a frame at the end of an animation");
  addFile(insert);
  insert->add_option("ANIMATION", options->animation, "Animation 1-4")->required();
  addPicture(insert);
  insert->add_option("--duration", options->duration, "Time of the frame in ms (default 100)");
  insert->callback([options] { tolvane::insertFrame(*options); });
}
