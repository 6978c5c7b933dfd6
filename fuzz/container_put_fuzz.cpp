// put and rm on containers laid out from the input (as the builder lays them out, or
// otherwise: several roots, shared records, records and data in any order, a file past the
// end) or taken as the input's bytes, at a path picked from the tree or made up. A change is
// refused with an EditRefused (a FormatError where the container does not read), or gives a
// container that reads back with the change and nothing else: the new file's bytes at the
// path, every other entry with its name, its place among its siblings and its bytes (at its
// old offset too, where the container was rewritten in place). A container in the builder's
// layout is rebuilt in it, and one whose folders are sorted by the host's names stays
// sorted. In the builder's layout, removing an entry, or replacing a file, that the path
// names is never refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ContainerFuzzLayout.h"
#include "base/Cp1252.h"
#include "base/Errors.h"
#include "container/BuilderLayout.h"
#include "container/ContainerChange.h"
#include "container/ContainerEdit.h"
#include "container/ContainerGraph.h"
#include "container/ContainerTree.h"
#include "support/Require.h"

namespace {

using namespace tolvane;
using tolvane::fuzz::require;
using Bytes = std::vector<std::uint8_t>;

// A tree with the files' bytes (none for a file past the end) and their offsets.
struct File {
  std::string name;
  std::optional<Bytes> bytes;
  std::uint32_t offset = 0;
};
struct Dir {
  std::string name;
  std::vector<Dir> dirs;
  std::vector<File> files;
};

Dir withBytes(const ContainerDirectory& dir, const ByteSource& source) {
  Dir out{dir.name, {}, {}};
  for (const auto& sub : dir.directories) out.dirs.push_back(withBytes(sub, source));
  for (const auto& file : dir.files)
    out.files.push_back({file.name(), file.fitsIn(source.size()) ? std::optional(source.bytesAt(file.DataOffset, file.Size))
                                                                 : std::nullopt,
                         file.DataOffset});
  return out;
}

std::vector<Dir> treeOf(const Bytes& container) {
  const MemorySource source(container);
  std::vector<Dir> roots;
  for (const auto& root : readContainerTree(source).roots) roots.push_back(withBytes(root, source));
  return roots;
}

bool same(const Dir& a, const Dir& b, bool offsets) {
  if (a.name != b.name || a.dirs.size() != b.dirs.size() || a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.dirs.size(); ++i)
    if (!same(a.dirs[i], b.dirs[i], offsets)) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].name != b.files[i].name || a.files[i].bytes != b.files[i].bytes ||
        (offsets && a.files[i].offset != b.files[i].offset))
      return false;
  return true;
}

bool same(const std::vector<Dir>& a, const std::vector<Dir>& b, bool offsets) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i], offsets)) return false;
  return true;
}

template <class Entry>
std::optional<std::size_t> first(const std::vector<Entry>& entries, const std::string& name) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].name == name) return i;
  return std::nullopt;
}

template <class Entry>
bool sortedByHostName(const std::vector<Entry>& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (cp1252ToUtf8(entries[i - 1].name) > cp1252ToUtf8(entries[i].name)) return false;
  return true;
}

bool sorted(const std::vector<Dir>& dirs) {
  for (const auto& dir : dirs)
    if (!sortedByHostName(dir.dirs) || !sortedByHostName(dir.files) || !sorted(dir.dirs)) return false;
  return true;
}

// Where a path leads by first matches: the folders it passes (the list each one is in and
// its index), and what stands at its last name.
struct Resolved {
  std::vector<std::pair<std::vector<Dir>*, std::size_t>> folders;
  std::optional<std::size_t> file;  // in the last folder's files
  bool complete = false;            // every name matched
};

Resolved resolve(std::vector<Dir>& roots, const std::vector<std::string>& names) {
  Resolved at;
  std::vector<Dir>* level = &roots;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const auto dir = first(*level, names[i])) {
      at.folders.push_back({level, *dir});
      level = &(*level)[*dir].dirs;
      continue;
    }
    if (i + 1 == names.size() && !at.folders.empty()) {
      auto& parent = (*at.folders.back().first)[at.folders.back().second];
      at.file = first(parent.files, names[i]);
    }
    at.complete = at.file.has_value();
    return at;
  }
  at.complete = true;
  return at;
}

Dir& folderAt(const Resolved& at, std::size_t level) { return (*at.folders[level].first)[at.folders[level].second]; }

// A path of names: an entry picked by walking down the tree, then made-up names instead of
// or behind some of its names.
std::vector<std::string> pickPath(FuzzedDataProvider& in, const std::vector<Dir>& roots) {
  static const std::string kAlphabet = "aAbB\xe9\x80\xff.";
  std::vector<std::string> names;
  const std::vector<Dir>* level = &roots;
  while (!level->empty()) {
    const auto& dir = (*level)[in.ConsumeIntegralInRange<std::size_t>(0, level->size() - 1)];
    names.push_back(dir.name);
    const auto choice = in.ConsumeIntegralInRange<int>(0, 3);
    if (choice == 0 && !dir.files.empty()) {
      names.push_back(dir.files[in.ConsumeIntegralInRange<std::size_t>(0, dir.files.size() - 1)].name);
      break;
    }
    if (choice == 1) break;
    level = &dir.dirs;
  }
  if (!names.empty() && in.ConsumeBool()) names.pop_back();
  const auto madeUp = in.ConsumeIntegralInRange<int>(0, 2);
  for (int i = 0; i < madeUp; ++i) {
    std::string name;
    const auto length = in.ConsumeIntegralInRange<int>(0, 3);
    for (int c = 0; c < length; ++c) name += kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, kAlphabet.size() - 1)];
    names.push_back(name);
  }
  if (names.empty()) names.emplace_back();  // the path "": one empty name
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (std::size_t i = 0; i < names.size(); ++i) path += (i == 0 ? "" : "/") + cp1252ToUtf8(names[i]);
  return path;
}

// rm: the old tree without the entry the path names is the new one.
void checkRemoved(std::vector<Dir> before, const std::vector<std::string>& names, const std::vector<Dir>& after,
                  bool offsets) {
  const auto at = resolve(before, names);
  require(at.complete);
  if (at.file) {
    auto& files = folderAt(at, at.folders.size() - 1).files;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(*at.file));
  } else {
    auto& [list, index] = at.folders.back();
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  }
  require(same(before, after, offsets));
}

// put: the new tree holds the fresh bytes at the path; without that file and the folders made
// for it, and the old tree without the file it replaced (at the same place), they are the same.
void checkPut(std::vector<Dir> before, const std::vector<std::string>& names, const Bytes& fresh, std::vector<Dir> after,
              bool offsets) {
  const auto old = resolve(before, names);
  const auto now = resolve(after, names);
  require(now.complete && now.file && now.folders.size() + 1 == names.size());
  auto& nowFiles = folderAt(now, now.folders.size() - 1).files;
  require(nowFiles[*now.file].bytes == fresh);
  if (old.complete) {
    require(old.file == now.file);
    auto& oldFiles = folderAt(old, old.folders.size() - 1).files;
    oldFiles.erase(oldFiles.begin() + static_cast<std::ptrdiff_t>(*old.file));
    nowFiles.erase(nowFiles.begin() + static_cast<std::ptrdiff_t>(*now.file));
  } else if (old.folders.size() + 1 == names.size()) {
    nowFiles.erase(nowFiles.begin() + static_cast<std::ptrdiff_t>(*now.file));
  } else {
    // The first folder made: its list and place in the new tree.
    auto& [list, index] = now.folders[old.folders.size()];
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  }
  require(same(before, after, offsets));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto mode = in.ConsumeIntegralInRange<int>(0, 2);
  Bytes container;
  if (mode == 0) container = fuzz::ContainerLayout(in).builderLayout();
  else if (mode == 1) container = fuzz::ContainerLayout(in).freeLayout();
  else container = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 2048));
  const MemorySource old(container);

  std::vector<Dir> before;
  bool readable = true;
  try {
    before = treeOf(container);
  } catch (const FormatError&) {
    readable = false;
  }
  const auto names = pickPath(in, before);
  const bool put = in.ConsumeBool();
  const bool recursive = in.ConsumeBool();
  const Bytes fresh = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 40));
  const MemorySource freshSource(fresh);
  const auto path = joined(names);

  auto target = before;
  const auto at = resolve(target, names);
  const bool builder = readable && hasBuilderLayout(readContainerGraph(old), old);
  if (mode == 0) require(builder);
  const bool replacing = put && at.complete && at.file;
  const bool removable = !put && at.complete &&
                         (at.file || recursive || (folderAt(at, at.folders.size() - 1).dirs.empty() &&
                                                   folderAt(at, at.folders.size() - 1).files.empty()));
  std::optional<PlannedChange> planned;
  try {
    planned.emplace(put ? planPut(old, path, freshSource) : planRemove(old, path, recursive));
  } catch (const EditRefused&) {
    require(readable && !(builder && (replacing || removable)));
    return 0;
  } catch (const FormatError&) {
    require(!readable);
    return 0;
  }
  require(readable && planned->layout == (builder ? ChangeLayout::Builder : ChangeLayout::InPlace));
  const Bytes result = planned->pieces.assembled();
  require(result.size() == planned->pieces.size());
  const auto after = treeOf(result);
  const bool offsets = !builder;
  if (put) checkPut(before, names, fresh, after, offsets);
  else checkRemoved(before, names, after, offsets);
  if (sorted(before)) require(sorted(after));
  if (builder && !after.empty()) {
    const MemorySource rebuilt(result);
    require(hasBuilderLayout(readContainerGraph(rebuilt), rebuilt));
  }
  if (!builder) require(result.size() >= container.size());
  return 0;
}
