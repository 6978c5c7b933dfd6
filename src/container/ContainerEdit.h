#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "container/ContainerGraph.h"

// Put and rm on a container's graph. A path is the names of the entries from a root entry
// down, in the host's text (UTF-8), joined with "/", as `container list` shows them; each
// name is matched against the trimmed names of one level, a folder before a file, the first
// of equal names as extraction takes it. A new entry goes before the first entry of its kind
// (folders among folders, files among files) whose name sorts after its own in the host's
// name order (bytewise in UTF-8), which is where the builder puts it when it packs the
// folder: in a folder packed by the builder, that is its place in the sorted listing.
namespace tolvane {

// An edit that cannot be made: what stands at the path or on the way to it, a name the
// builder would not store, a result that could not be read back. The item is the path (or
// the part of it concerned), where one is; the caller names the container.
class EditRefused : public Error {
public:
  using Error::Error;
};

// Why `name` (UTF-8) cannot name a new entry: what the builder cannot store, what extraction
// would not write back (empty, ".", "..", "/", "\", ":"), and what would read back as
// another name (a blank or control character at either end, a NUL); nullopt when it can.
std::optional<std::string> newEntryNameFault(std::string_view name);

// Refuses (EditRefused) a result of `resultSize` bytes that its offsets cannot address
// (more than 2^32 - 1 bytes) or that lists more entries than readers read from it.
void requireReadable(const ContainerGraph& graph, std::uint64_t resultSize);

// Lets the file at `path` take `size` fresh bytes, or adds such a file there, with the
// folders on the way that are missing. Refused (EditRefused): no root entry of the first
// name (put adds below the container's root entries), a folder at the path, a file where a
// folder of the path belongs, a new name that newEntryNameFault refuses.
void putFile(ContainerGraph& graph, std::string_view path, std::uint32_t size);

// Removes the file or folder at `path`, a folder that holds entries only when `recursive`
// (with all it holds). Refused (EditRefused): no entry at the path, a folder with entries
// without `recursive`.
void removeEntry(ContainerGraph& graph, std::string_view path, bool recursive);

}  // namespace tolvane
