/*
 * Loads a container's directory tree into a graph that holds each record once, and walks that
 * graph. GraphLoader receives the reader's nested enter, file and leave calls and keeps a stack of
 * open directories; a map from record offset to id tells a first visit from a repeat. The walks
 * recurse without a depth check, relying on a graph without cycles, as the reader delivers it.
 */
#include "container/ContainerGraph.h"

#include <unordered_map>
#include <vector>

#include "container/ContainerReader.h"

namespace tolvane {
namespace {

// Builds the graph from the reader's walk, which reports the entries of a record under every
// path that reaches it: they are taken the first time only, and every visit counts a path.
class GraphLoader : public ContainerVisitor {
public:
  explicit GraphLoader(ContainerGraph& graph) : graph_(graph) {}

  void enterDirectory(const TDirEntry& entry) override {
    // The id offered is the index the record will get, so a new record must be appended before
    // anything else is.
    const auto [found, isNew] = ids_.try_emplace(entry.RecordOffset, graph_.records.size());
    const RecordId id = found->second;
    if (isNew) graph_.records.push_back({entry.RecordOffset, 0, {}, {}, 0, false});
    ++graph_.records[id].paths;
    // Root entries are left out of the count, as in the reader's own count.
    if (!open_.empty()) ++graph_.listed;
    if (open_.empty()) graph_.roots.push_back({entry.Name, id});
    else if (open_.back().filling) graph_.records[open_.back().id].dirs.push_back({entry.Name, id});
    // The stack keeps ids rather than references, because appending to `records` can move them.
    open_.push_back({id, isNew});
  }

  void leaveDirectory() override {
    auto& record = graph_.records[open_.back().id];
    // Known only now that the entries are in; a repeat visit adds none and leaves the size alone.
    if (open_.back().filling) record.oldSize = record.size();
    open_.pop_back();
  }

  void file(const TFileEntry& entry) override {
    ++graph_.listed;
    if (open_.back().filling)
      graph_.records[open_.back().id].files.push_back({entry.Name, entry.DataOffset, entry.Size, false});
  }

private:
  struct Open {
    RecordId id;
    bool filling;  // first visit: its entries are taken
  };
  ContainerGraph& graph_;
  std::unordered_map<std::uint32_t, RecordId> ids_;
  std::vector<Open> open_;
};

void walkFrom(const ContainerGraph& graph, RecordId id, std::vector<bool>& seen, std::vector<RecordId>& order) {
  if (seen[id]) return;
  seen[id] = true;
  order.push_back(id);
  for (const auto& sub : graph.records[id].dirs) walkFrom(graph, sub.record, seen, order);
}

}  // namespace

std::uint64_t GraphRecord::size() const {
  return TDirRecord::kSize + std::uint64_t{dirs.size()} * TDirEntry::kSize +
         std::uint64_t{files.size()} * TFileEntry::kSize;
}

ContainerGraph readContainerGraph(const ByteSource& source) {
  ContainerGraph graph;
  graph.oldSize = source.size();
  GraphLoader loader(graph);
  readContainer(source, loader);
  // The walk reports no header to its visitor, so it is read separately.
  graph.header = ContainerReader(source).header();
  return graph;
}

// Adds a record's own entries to the totals of its subdirectories. With two entries naming one
// record of 3 files, the result is 2 + 3 + 3 = 8, though that record is computed once.
std::uint64_t listedBelow(const ContainerGraph& graph, RecordId id) {
  // Each record once: a record named by several entries counts under each of them.
  std::unordered_map<RecordId, std::uint64_t> known;
  const auto count = [&](const auto& self, RecordId at) -> std::uint64_t {
    if (const auto found = known.find(at); found != known.end()) return found->second;
    const auto& record = graph.records[at];
    std::uint64_t listed = record.dirs.size() + record.files.size();
    for (const auto& sub : record.dirs) listed += self(self, sub.record);
    known.emplace(at, listed);
    return listed;
  };
  return count(count, id);
}

std::vector<RecordId> reachableRecords(const ContainerGraph& graph) {
  std::vector<bool> seen(graph.records.size(), false);
  std::vector<RecordId> order;
  for (const auto& root : graph.roots) walkFrom(graph, root.record, seen, order);
  return order;
}

}  // namespace tolvane
