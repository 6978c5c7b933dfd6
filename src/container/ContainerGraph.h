#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "container/ContainerFormat.h"
#include "container/ContainerSource.h"

// A container's directory records as a graph that put and rm change: each record once,
// however many entries name it, with the entries as they are stored (whole name fields).
namespace tolvane {

using RecordId = std::size_t;  // index into ContainerGraph::records

struct GraphDirEntry {
  ContainerName Name{};
  RecordId record = 0;
};

struct GraphFileEntry {
  ContainerName Name{};
  std::uint32_t DataOffset = 0;  // in the old container; placed anew when `fresh`
  std::uint32_t Size = 0;
  bool fresh = false;  // its bytes are the new file's, placed when the container is written
};

struct GraphRecord {
  std::optional<std::uint32_t> oldOffset;  // where it lies in the old container; none when new
  std::uint64_t oldSize = 0;               // the record with its entries as read; 0 when new
  std::vector<GraphDirEntry> dirs;
  std::vector<GraphFileEntry> files;
  // How many paths from the root entries lead to it: more than one for a record named by
  // several entries, or below such a record.
  std::uint64_t paths = 0;
  bool changed = false;  // its bytes differ from the old ones: entries, or where they point

  // The record with its entries, in bytes.
  std::uint64_t size() const;
};

struct ContainerGraph {
  TContainerHeader header;
  std::uint64_t oldSize = 0;  // bytes of the old container
  std::vector<GraphDirEntry> roots;
  bool rootsChanged = false;
  std::vector<GraphRecord> records;
  // Entries the tree lists, each under every path that reaches it: the count that readers
  // bound (listedEntryLimit).
  std::uint64_t listed = 0;
};

// Reads the records the root entries lead to. Refused with a FormatError as ContainerReader
// refuses a tree (cut short, a cycle, overlapping records, too deep, too many entries listed).
ContainerGraph readContainerGraph(const ByteSource& source);

// Records reachable from the root entries, each once, in the order a depth-first walk in
// entry order first reaches them (pre-order).
std::vector<RecordId> reachableRecords(const ContainerGraph& graph);

// Entries the tree lists below the record, each under every path that reaches it.
std::uint64_t listedBelow(const ContainerGraph& graph, RecordId id);

}  // namespace tolvane
