// Container builder: the fuzzer's bytes lay out a folder on disk (nested folders and files
// with names from a mixed alphabet, some too long or not representable in Windows-1252,
// hidden entries, read-only files, links) and choose the usual rule or --all's. Packing it is
// refused exactly when a name that is packed cannot be; otherwise the container reads back as
// the tree it was built from (names in Windows-1252, entries sorted by the host's name, every
// file's bytes at a multiple of 4), the build names every entry it left out with its reason
// (links always; hidden entries and read-only files under the usual rule), and extracting it
// gives the same folder again.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Files.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "support/Require.h"
#include "support/ScratchFolder.h"

namespace {

using namespace tolvane;
using tolvane::fuzz::require;
using Bytes = std::vector<std::uint8_t>;

struct DiskFile {
  std::string name;  // UTF-8
  Bytes bytes;
  bool readOnly = false;
};

struct DiskFolder {
  std::string name;  // UTF-8
  std::vector<DiskFolder> folders;
  std::vector<DiskFile> files;
  std::vector<std::string> links;  // links to the folder itself
};

// Pieces of names: plain ASCII, blanks and dots inside names, characters Windows-1252 has
// in its upper half and one it does not have.
const char* const kPieces[] = {"a", "B", "z9", "-", "_", " ", ".", "\xC3\xA9", "\xE2\x82\xAC", "\xC3\xBF",
                               "\xC5\xA0", "\xE2\x80\x9C", "\xC4\x81"};

std::string chooseName(FuzzedDataProvider& in) {
  std::string name;
  const auto pieces = in.ConsumeIntegralInRange<int>(1, in.ConsumeIntegralInRange<int>(0, 7) == 0 ? 50 : 6);
  for (int i = 0; i < pieces; ++i) name += in.PickValueInArray(kPieces);
  // Leading and trailing blanks are not part of a name as a container shows it.
  if (name.front() == ' ') name.front() = 'x';
  if (name.back() == ' ') name.back() = 'x';
  return name;
}

bool hasName(const DiskFolder& folder, const std::string& name) {
  const auto same = [&](const auto& entry) { return entry.name == name; };
  return std::any_of(folder.folders.begin(), folder.folders.end(), same) ||
         std::any_of(folder.files.begin(), folder.files.end(), same) ||
         std::find(folder.links.begin(), folder.links.end(), name) != folder.links.end();
}

std::optional<std::string> newName(FuzzedDataProvider& in, const DiskFolder& folder) {
  auto name = chooseName(in);
  if (name == "." || name == ".." || hasName(folder, name)) return std::nullopt;
  return name;
}

DiskFolder chooseFolder(FuzzedDataProvider& in, std::string name, int depth) {
  DiskFolder folder{std::move(name), {}, {}, {}};
  const auto entries = in.ConsumeIntegralInRange<int>(0, 5);
  for (int i = 0; i < entries; ++i) {
    const auto kind = in.ConsumeIntegralInRange<int>(0, 9);
    const auto entryName = newName(in, folder);
    if (!entryName) continue;
    if (kind < 3 && depth < 4) {
      folder.folders.push_back(chooseFolder(in, *entryName, depth + 1));
    } else if (kind == 3) {
      folder.links.push_back(*entryName);
    } else {
      DiskFile file{*entryName, in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 24)),
                    kind == 4};
      folder.files.push_back(std::move(file));
    }
  }
  return folder;
}

void writeFolder(const std::filesystem::path& path, const DiskFolder& folder) {
  std::filesystem::create_directory(path);
  for (const auto& sub : folder.folders) writeFolder(path / sub.name, sub);
  for (const auto& file : folder.files) {
    writeWholeFile(path / file.name, file.bytes);
    if (file.readOnly) ::chmod((path / file.name).c_str(), 0444);
  }
  for (const auto& link : folder.links) std::filesystem::create_directory_symlink(".", path / link);
}

// What the builder takes of a folder: no links, nor hidden entries or read-only files under the
// usual rule; the rest sorted by its UTF-8 name.
bool hidden(const std::string& name) { return name.starts_with('.'); }

DiskFolder packedPart(const DiskFolder& folder, PackRule rule) {
  const bool all = rule == PackRule::All;
  DiskFolder part{folder.name, {}, {}, {}};
  for (const auto& sub : folder.folders)
    if (all || !hidden(sub.name)) part.folders.push_back(packedPart(sub, rule));
  for (const auto& file : folder.files)
    if (all || (!hidden(file.name) && !file.readOnly)) part.files.push_back(file);
  const auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(part.folders.begin(), part.folders.end(), byName);
  std::sort(part.files.begin(), part.files.end(), byName);
  return part;
}

// The "path: reason" lines of what the build leaves out, in packing order: a folder's own,
// sorted by name, then those of its packed subfolders in turn.
void leftOutOf(const DiskFolder& folder, const std::filesystem::path& inside, PackRule rule,
               std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> own;
  for (const auto& link : folder.links) own.emplace_back(link, "a symbolic link");
  if (rule == PackRule::Usual) {
    for (const auto& sub : folder.folders)
      if (hidden(sub.name)) own.emplace_back(sub.name, "hidden");
    for (const auto& file : folder.files)
      if (hidden(file.name) || file.readOnly) own.emplace_back(file.name, hidden(file.name) ? "hidden" : "read-only");
  }
  std::sort(own.begin(), own.end());
  for (const auto& [name, reason] : own) lines.push_back((inside / name).string() + ": " + reason);
  std::vector<const DiskFolder*> packedFolders;
  for (const auto& sub : folder.folders)
    if (rule == PackRule::All || !hidden(sub.name)) packedFolders.push_back(&sub);
  std::sort(packedFolders.begin(), packedFolders.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
  for (const auto* sub : packedFolders) leftOutOf(*sub, inside / sub->name, rule, lines);
}

bool fitsNameField(const std::string& name) {
  const auto cp1252 = utf8ToCp1252(name);
  return cp1252 && cp1252->size() <= kContainerNameSize;
}

bool allNamesFit(const DiskFolder& folder) {
  if (!fitsNameField(folder.name)) return false;
  for (const auto& sub : folder.folders)
    if (!allNamesFit(sub)) return false;
  for (const auto& file : folder.files)
    if (!fitsNameField(file.name)) return false;
  return true;
}

void checkTree(const ContainerDirectory& read, const DiskFolder& expected, std::span<const std::uint8_t> container) {
  require(read.name == *utf8ToCp1252(expected.name));
  require(read.directories.size() == expected.folders.size() && read.files.size() == expected.files.size());
  for (std::size_t i = 0; i < expected.folders.size(); ++i)
    checkTree(read.directories[i], expected.folders[i], container);
  for (std::size_t i = 0; i < expected.files.size(); ++i) {
    const auto& entry = read.files[i];
    const auto& file = expected.files[i];
    require(entry.name() == *utf8ToCp1252(file.name) && entry.Size == file.bytes.size());
    require(entry.DataOffset % 4 == 0 && entry.fitsIn(container.size()));
    require(std::equal(file.bytes.begin(), file.bytes.end(), container.begin() + entry.DataOffset));
  }
}

// The extracted folder holds exactly what was packed.
void checkDisk(const std::filesystem::path& path, const DiskFolder& expected) {
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    require(!entry.is_symlink());
    ++entries;
  }
  require(entries == expected.folders.size() + expected.files.size());
  for (const auto& sub : expected.folders) checkDisk(path / sub.name, sub);
  for (const auto& file : expected.files) require(readWholeFile(path / file.name) == file.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto rootName = chooseName(in);
  if (rootName == "." || rootName == ".." || in.ConsumeBool()) rootName = "System";
  const auto folder = chooseFolder(in, rootName, 1);
  const auto scratch = fuzz::freshPath("in");
  std::filesystem::create_directory(scratch);
  writeFolder(scratch / folder.name, folder);

  const auto rule = in.ConsumeBool() ? PackRule::All : PackRule::Usual;
  const auto expected = packedPart(folder, rule);
  std::optional<BuiltContainer> built;
  try {
    built.emplace(buildContainer(scratch / folder.name, nullptr, rule));
  } catch (const PackRefused&) {
    require(!allNamesFit(expected));
    return 0;
  }
  require(allNamesFit(expected));
  const auto bytes = built->bytes();
  require(bytes.size() == built->totalSize());
  const MemorySource source(bytes);
  const auto tree = readContainerTree(source);
  require(tree.roots.size() == 1);
  require(built->system == (folder.name == "System"));
  checkTree(tree.roots[0], expected, bytes);
  std::vector<std::string> leftOut;
  leftOutOf(folder, {}, rule, leftOut);
  std::vector<std::string> named;
  for (const auto& entry : built->leftOut) named.push_back(leftOutLine(entry));
  require(named == leftOut);

  const auto out = fuzz::freshPath("out");
  Extractor extractor(source, out);
  for (const auto& leaf : leavesOf(tree)) require(extractor.extract(leaf).result != LeafResult::UnsafeName);
  checkDisk(out / expected.name, expected);
  return 0;
}
