#include "container/ContainerEdit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/Cp1252.h"
#include "container/ContainerReader.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "container/FolderListing.h"

namespace tolvane {
namespace {

// The path's names in Windows-1252, as the container holds them; nullopt for a name that
// has no such form, which matches no entry.
struct PathNames {
  std::vector<std::string> shown;  // UTF-8, as given
  std::vector<std::optional<std::string>> stored;

  explicit PathNames(std::string_view path) : shown(splitEntryPath(path)) {
    for (const auto& name : shown) stored.push_back(utf8ToCp1252(name));
  }
  std::size_t size() const { return shown.size(); }
  // The first `count` names joined with "/".
  std::string upTo(std::size_t count) const {
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) joined += (i == 0 ? "" : "/") + shown[i];
    return joined;
  }
};

template <class Entry>
std::optional<std::size_t> find(const std::vector<Entry>& entries, const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (trimmedName(entries[i].Name) == *name) return i;
  return std::nullopt;
}

// The folders that a path's first names lead to, from the root entry down.
struct FolderWalk {
  std::vector<std::size_t> entries;  // each folder's entry: among the roots, then in the record above
  std::vector<RecordId> records;     // each folder's record
};

// Follows at most `count` names while folders of those names are there.
FolderWalk walkFolders(const ContainerGraph& graph, const PathNames& names, std::size_t count) {
  FolderWalk walk;
  const std::vector<GraphDirEntry>* level = &graph.roots;
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = find(*level, names.stored[i]);
    if (!found) break;
    walk.entries.push_back(*found);
    walk.records.push_back((*level)[*found].record);
    level = &graph.records[walk.records.back()].dirs;
  }
  return walk;
}

// Gives the walk's records to this path alone, so that a change reaches no other path: each
// record that more paths reach is copied, and the entry above it on this path (in a record
// this path owns by then, or among the roots) is pointed at the copy. Then the last record
// is marked changed.
void ownPath(ContainerGraph& graph, FolderWalk& walk) {
  for (std::size_t i = 0; i < walk.records.size(); ++i) {
    const RecordId shared = walk.records[i];
    if (graph.records[shared].paths > 1) {
      GraphRecord copy = graph.records[shared];
      copy.oldOffset.reset();
      copy.oldSize = 0;
      copy.paths = 1;
      --graph.records[shared].paths;
      graph.records.push_back(std::move(copy));
      walk.records[i] = graph.records.size() - 1;
      if (i == 0) {
        graph.roots[walk.entries[0]].record = walk.records[0];
        graph.rootsChanged = true;
      } else {
        graph.records[walk.records[i - 1]].dirs[walk.entries[i]].record = walk.records[i];
        graph.records[walk.records[i - 1]].changed = true;
      }
    }
  }
  graph.records[walk.records.back()].changed = true;
}

// Where a new entry named `name` (Windows-1252) goes among `entries` of its kind.
template <class Entry>
std::size_t placeFor(const std::vector<Entry>& entries, const std::string& name) {
  const auto host = cp1252ToUtf8(name);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (cp1252ToUtf8(trimmedName(entries[i].Name)) > host) return i;
  return entries.size();
}

template <class Entry>
void insertSorted(std::vector<Entry>& entries, Entry entry) {
  const auto at = placeFor(entries, trimmedName(entry.Name));
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

void requireNewNames(const PathNames& names, std::size_t from) {
  for (std::size_t i = from; i < names.size(); ++i)
    if (auto fault = newEntryNameFault(names.shown[i]))
      throw EditRefused(names.upTo(i + 1), *fault);
}

std::string entryCount(const GraphRecord& record) {
  const auto count = record.dirs.size() + record.files.size();
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace

std::optional<std::string> newEntryNameFault(std::string_view name) {
  if (auto fault = containerNameFault(name)) return fault;
  const auto stored = *utf8ToCp1252(name);
  if (!isSafeEntryName(stored))
    return std::string("a name that extraction would not write back (empty, \".\", \"..\", or holding \"/\", "
                       "\"\\\" or \":\")");
  if (trimmedName(nameField(stored)) != stored)
    return std::string("a name that starts or ends with a blank or a control character, or holds a NUL, "
                       "reads back without them");
  return std::nullopt;
}

void requireReadable(const ContainerGraph& graph, std::uint64_t resultSize) {
  if (resultSize > kMaxAddressableFileSize)
    throw EditRefused("the container would be " + std::to_string(resultSize) + " bytes long, more than the " +
                      std::to_string(kMaxAddressableFileSize) + " bytes its offsets address");
  if (graph.listed > listedEntryLimit(resultSize))
    throw EditRefused("the container would list " + std::to_string(graph.listed) + " entries, more than the " +
                      std::to_string(listedEntryLimit(resultSize)) + " that a container of " +
                      std::to_string(resultSize) + " bytes may list");
}

void putFile(ContainerGraph& graph, std::string_view path, std::uint32_t size) {
  const PathNames names(path);
  const std::size_t count = names.size();
  auto walk = walkFolders(graph, names, count);
  if (walk.records.size() == count) throw EditRefused(names.upTo(count), "it is a folder; put puts a file");
  const std::size_t found = walk.records.size();
  if (found == 0)
    throw EditRefused(names.upTo(count), "no root entry named " + names.shown[0] +
                                             "; put adds files below the container's root entries");
  const auto& deepest = graph.records[walk.records.back()];
  if (found + 1 < count && find(deepest.files, names.stored[found]))
    throw EditRefused(names.upTo(count), names.upTo(found + 1) + " is a file, so no folder can be made below it");
  const auto replaced = found + 1 == count ? find(deepest.files, names.stored[found]) : std::nullopt;
  if (!replaced) requireNewNames(names, found);
  if (count - 1 > kMaxContainerDepth)
    throw EditRefused(names.upTo(count), "folders nested deeper than " + std::to_string(kMaxContainerDepth) +
                                             " levels cannot be read back from a container");

  ownPath(graph, walk);
  if (replaced) {
    auto& old = graph.records[walk.records.back()].files[*replaced];
    old = {old.Name, 0, size, true};  // the name as stored
    return;
  }
  graph.listed += count - found;
  // Folders from the deepest one found down, each new record naming the next.
  RecordId below = walk.records.back();
  for (std::size_t i = found; i + 1 < count; ++i) {
    graph.records.push_back({std::nullopt, 0, {}, {}, 1, true});
    const RecordId id = graph.records.size() - 1;
    GraphDirEntry entry{nameField(*names.stored[i]), id};
    if (i == found) insertSorted(graph.records[below].dirs, entry);
    else graph.records[below].dirs.push_back(entry);
    below = id;
  }
  insertSorted(graph.records[below].files, GraphFileEntry{nameField(*names.stored[count - 1]), 0, size, true});
}

void removeEntry(ContainerGraph& graph, std::string_view path, bool recursive) {
  const PathNames names(path);
  const std::size_t count = names.size();
  auto walk = walkFolders(graph, names, count);
  const auto missing = [&] { return EditRefused(names.upTo(count), "no such entry in the container"); };
  if (walk.records.size() + 1 < count) throw missing();
  if (walk.records.size() == count) {
    const auto& folder = graph.records[walk.records.back()];
    if (!recursive && (!folder.dirs.empty() || !folder.files.empty()))
      throw EditRefused(names.upTo(count),
                        "the folder holds " + entryCount(folder) + "; -r removes it with all it holds");
    const std::size_t entry = walk.entries.back();
    graph.listed -= std::min(graph.listed, 1 + listedBelow(graph, walk.records.back()));
    walk.entries.pop_back();
    walk.records.pop_back();
    if (walk.records.empty()) {
      graph.roots.erase(graph.roots.begin() + static_cast<std::ptrdiff_t>(entry));
      graph.rootsChanged = true;
      return;
    }
    ownPath(graph, walk);
    auto& dirs = graph.records[walk.records.back()].dirs;
    dirs.erase(dirs.begin() + static_cast<std::ptrdiff_t>(entry));
    return;
  }
  if (walk.records.empty()) throw missing();
  const auto file = find(graph.records[walk.records.back()].files, names.stored[count - 1]);
  if (!file) throw missing();
  ownPath(graph, walk);
  graph.listed -= std::min<std::uint64_t>(graph.listed, 1);
  auto& files = graph.records[walk.records.back()].files;
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(*file));
}

}  // namespace tolvane
