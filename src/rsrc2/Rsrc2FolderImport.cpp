/*
 * Replaces items of an RSRC2 file by the pictures of a folder, in two phases. First each name is
 * parsed, matched to an item, and its picture loaded, compared and encoded, with problems gathered
 * instead of ending the run at the first one. Only when there were none are the changes applied,
 * in item order, to a single edit. FolderReading carries the state between the phases, so take()
 * must have seen all the names before changes() is called.
 */
#include "rsrc2/Rsrc2FolderImport.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "base/DerivedNames.h"
#include "base/Files.h"
#include "base/PictureLoader.h"
#include "rsrc2/Rsrc2Edit.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Decimal digits without a leading zero, at most 9 of them.
std::optional<std::uint64_t> numberOf(std::string_view digits) {
  // Nine digits cannot overflow the value. "01" is refused, so a number has one spelling; "0"
  // passes here and is reported by targetOf as out of range.
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so "12a" is caught by the end lying
  // short of the text.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A folder listing has no order to rely on. Sorting makes the ignored names, the problems and the
// choice of which duplicate came first the same on each run.
std::vector<std::string> sortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : FolderReader::open(folder).list()) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A picture to put in place of an item: its file's name and the item's new data.
struct Change {
  RSRC2Target target;
  std::string name;
  std::vector<std::uint8_t> data;
};

class FolderReading {
public:
  FolderReading(const RSRC2File& file, fs::path folder) : file_(file), folder_(std::move(folder)) {}

  // Looks at one name of the folder.
  void take(const std::string& name, const RSRC2ExportName& parsed, RSRC2FolderImport& import) {
    const auto target = targetOf(name, parsed);
    if (!target) return;
    // The first name keeps the item, since emplace leaves an existing entry alone: after
    // boot_LCD.bmp, boot_LCD.png is reported along with the earlier name. The item is claimed
    // before loading, so a picture that fails to load still holds it.
    const auto [at, fresh] = takenBy_.emplace(orderOf(*target), name);
    if (!fresh) return problem(name, RSRC2Describe(*target) + " has a picture already, " + at->second);
    try {
      auto picture = loadPicture(folder_ / name, RSRC2PictureSize(file_.header, *target));
      // The comparison and the encoding both work on the 16-bit picture, so the conversion has to
      // come before them.
      picture.convertTo(PixelFormat::Rgb565);
      if (RSRC2ItemShows(file_, *target, picture)) {
        ++import.unchanged;
        return;
      }
      changes_.push_back({*target, name, EncodeRSRC2Item(std::move(picture), *target)});
    } catch (const Error& e) {
      // Only Error counts as a problem with one picture; other exceptions end the import.
      problems_.push_back(e.what());
    }
  }

  // The changes in the order of the items; throws Error listing every problem there was.
  std::vector<Change> changes() {
    if (!problems_.empty()) {
      std::string text = "the pictures in \"" + folder_.string() + "\" cannot be imported (" +
                         std::to_string(problems_.size()) + (problems_.size() == 1 ? " problem" : " problems") +
                         "):";
      for (const auto& problem : problems_) text += "\n" + problem;
      throw Error(text);
    }
    // No two changes share a key, because takenBy_ admits one name per item, so the sort needs no
    // rule for ties.
    std::sort(changes_.begin(), changes_.end(),
              [](const Change& a, const Change& b) { return orderOf(a.target) < orderOf(b.target); });
    // Moves the list out of the member, so this is to be called once.
    return std::move(changes_);
  }

private:
  // Serves both as the key for finding duplicates and as the sort order: rank first, then the
  // slot, which counts as 0 for a still picture.
  static std::pair<int, std::uint32_t> orderOf(RSRC2Target target) {
    return {target.rank, target.isFrame() ? target.slot : 0};
  }

  void problem(const std::string& name, const std::string& what) {
    problems_.push_back((folder_ / name).string() + ": " + what);
  }

  std::optional<RSRC2Target> targetOf(const std::string& name, const RSRC2ExportName& parsed) {
    using Kind = RSRC2ExportName::Kind;
    if (parsed.kind == Kind::Internal) return RSRC2Target::internalPicture();
    if (parsed.kind == Kind::External) return RSRC2Target::externalPicture();
    // Names count from 1, targets from 0: animation 2, frame 3 becomes frame(1, 2). The checks
    // against 1 come first, so the subtractions below cannot wrap.
    if (parsed.animation < 1 || parsed.animation > kRSRC2Animations) {
      problem(name, "there is no animation " + std::to_string(parsed.animation) + ", only 1 to " +
                        std::to_string(kRSRC2Animations));
      return std::nullopt;
    }
    const int animation = int(parsed.animation) - 1;
    const auto frames = RSRC2UsedFrames(file_.table, animation);
    if (parsed.frame < 1 || parsed.frame > frames) {
      problem(name, "animation " + std::to_string(parsed.animation) + " (" +
                        std::string(kRSRC2AnimationNames[std::size_t(animation)]) + ") has " +
                        std::to_string(frames) + (frames == 1 ? " frame" : " frames") + ", numbered from 1");
      return std::nullopt;
    }
    return RSRC2Target::frame(animation, static_cast<std::uint32_t>(parsed.frame - 1));
  }

  // Held by reference, so the file must outlive the reading.
  const RSRC2File& file_;
  fs::path folder_;
  std::map<std::pair<int, std::uint32_t>, std::string> takenBy_;
  std::vector<Change> changes_;
  std::vector<std::string> problems_;
};

}  // namespace

RSRC2ExportName ParseRSRC2ExportName(std::string_view name, std::string_view base) {
  using Kind = RSRC2ExportName::Kind;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || !isPictureExtension(name.substr(dot))) return {};
  auto stem = name.substr(0, dot);
  if (!stem.starts_with(base)) return {};
  stem.remove_prefix(base.size());
  // The stills' names are the export's without its extension.
  const auto still = [&](RSRC2Target target) {
    const auto suffix = RSRC2ExportSuffix(target);
    return stem == std::string_view(suffix).substr(0, suffix.rfind('.'));
  };
  if (still(RSRC2Target::internalPicture())) return {Kind::Internal};
  if (still(RSRC2Target::externalPicture())) return {Kind::External};
  // For base "boot", "boot1_12.png" has left "1_12" by now, which gives animation 1, frame 12. A
  // second underscore ends up in the frame part and makes numberOf refuse it.
  const auto underscore = stem.find('_');
  if (underscore == std::string_view::npos) return {};
  const auto animation = numberOf(stem.substr(0, underscore)), frame = numberOf(stem.substr(underscore + 1));
  if (!animation || !frame) return {};
  return {Kind::Frame, *animation, *frame};
}

RSRC2FolderImport ImportRSRC2Folder(const RSRC2File& file, const fs::path& filePath, const fs::path& folder) {
  const auto base = derivedBase(filePath);
  RSRC2FolderImport import;
  FolderReading reading(file, folder);
  for (const auto& name : sortedNames(folder)) {
    const auto parsed = ParseRSRC2ExportName(name, base);
    if (parsed.kind == RSRC2ExportName::Kind::Other)
      import.ignored.push_back(name);
    else
      reading.take(name, parsed, import);
  }
  RSRC2Edit edit(file);
  // changes() throws before the loop starts if there was any problem, so no replacement is made
  // from a partly usable folder.
  for (auto& change : reading.changes()) {
    edit.replace(change.target, std::move(change.data));
    import.replaced.emplace_back(change.name, change.target);
  }
  import.file = edit.build();
  return import;
}

}  // namespace tolvane
