#include "container/InPlaceLayout.h"

#include <algorithm>
#include <array>

#include "base/ByteStream.h"
#include "base/Cp1252.h"
#include "base/LittleEndian.h"
#include "container/ContainerEdit.h"

namespace tolvane {
namespace {

// The entry that names a record: a root entry (no record), or an entry of another record.
struct Referrer {
  std::optional<RecordId> record;
  std::size_t entry = 0;
};

// The records the root entries lead to, each once in pre-order, with the first entry that
// names it (the only one for a record that put or rm changed: such a record has one path).
struct Reached {
  std::vector<RecordId> order;
  std::vector<std::optional<Referrer>> referrer;  // by RecordId
};

void reach(const ContainerGraph& graph, RecordId id, Referrer by, Reached& reached) {
  if (reached.referrer[id]) return;
  reached.referrer[id] = by;
  reached.order.push_back(id);
  const auto& dirs = graph.records[id].dirs;
  for (std::size_t i = 0; i < dirs.size(); ++i) reach(graph, dirs[i].record, {id, i}, reached);
}

Reached reachAll(const ContainerGraph& graph) {
  Reached reached;
  reached.referrer.resize(graph.records.size());
  for (std::size_t i = 0; i < graph.roots.size(); ++i) reach(graph, graph.roots[i].record, {std::nullopt, i}, reached);
  return reached;
}

// A part of the container that keeps its bytes unless it is the one rewritten.
struct Item {
  enum class Kind { Roots, Record, File };
  Kind kind;
  std::uint64_t start;
  std::uint64_t end;
  RecordId record = 0;
  std::size_t file = 0;

  bool sameAs(const Item& other) const {
    return kind == other.kind && (kind == Kind::Roots || (record == other.record && file == other.file));
  }
};

// Bytes written over the old ones, and the part they belong to.
struct Patch {
  std::uint64_t at;
  std::vector<std::uint8_t> bytes;
  Item owner;
  std::uint64_t end() const { return at + bytes.size(); }
};

class InPlaceRewrite {
public:
  InPlaceRewrite(ContainerGraph& graph, const ByteSource& old) : graph_(graph), old_(old), reached_(reachAll(graph)) {}

  ContainerPieces rewrite(const ByteSource* fresh) {
    placeBehindTheEnd();
    requireReadable(graph_, newSize_);
    collectPatches();
    collectItems();
    requireApart();
    requireNothingReachesTheNewBytes();
    return pieces(fresh);
  }

private:
  // Changed records that are new or grew move behind the end, after the fresh file's bytes;
  // the entries that name them then change too.
  void placeBehindTheEnd() {
    moved_.assign(graph_.records.size(), false);
    for (const RecordId id : reached_.order) {
      for (const auto& file : graph_.records[id].files)
        if (file.fresh) freshSize_ = file.Size;
      const auto& record = graph_.records[id];
      if (!record.changed || (record.oldOffset && record.size() <= record.oldSize)) continue;
      moved_[id] = true;
      const auto& by = *reached_.referrer[id];
      if (by.record) graph_.records[*by.record].changed = true;
      else graph_.rootsChanged = true;
    }
    const bool fresh = std::any_of(reached_.order.begin(), reached_.order.end(), [&](RecordId id) {
      const auto& files = graph_.records[id].files;
      return std::any_of(files.begin(), files.end(), [](const GraphFileEntry& file) { return file.fresh; });
    });
    const bool moves = std::find(moved_.begin(), moved_.end(), true) != moved_.end();
    newSize_ = graph_.oldSize;
    if (!fresh && !moves) return;
    grows_ = true;
    freshOffset_ = paddedLength(graph_.oldSize);
    std::uint64_t next = paddedLength(freshOffset_ + freshSize_);
    placed_.assign(graph_.records.size(), 0);
    for (const RecordId id : reached_.order)
      if (moved_[id]) {
        placed_[id] = next;
        next += graph_.records[id].size();
      }
    newSize_ = next;
  }

  std::uint32_t offsetOf(RecordId id) const {
    return static_cast<std::uint32_t>(moved_[id] ? placed_[id] : *graph_.records[id].oldOffset);
  }

  std::uint32_t wordAt(std::uint64_t offset) const {
    std::array<std::uint8_t, 4> word;
    old_.readAt(offset, word);
    return readU32le(word, 0);
  }

  std::vector<std::uint8_t> recordBytes(RecordId id, std::uint32_t parent) const {
    const auto& record = graph_.records[id];
    ByteStream out;
    TDirRecord{parent, static_cast<std::uint32_t>(record.dirs.size()), static_cast<std::uint32_t>(record.files.size())}
        .write(out);
    for (const auto& sub : record.dirs) TDirEntry{sub.Name, offsetOf(sub.record)}.write(out);
    for (const auto& file : record.files)
      TFileEntry{file.Name, file.fresh ? static_cast<std::uint32_t>(freshOffset_) : file.DataOffset, file.Size}.write(out);
    return std::move(out).release();
  }

  // A record keeps the parent it names where it stays; a moved one names the record that
  // names it now (0 under a root entry).
  std::uint32_t parentOf(RecordId id) const {
    if (!moved_[id]) return wordAt(*graph_.records[id].oldOffset);
    const auto& by = *reached_.referrer[id];
    return by.record ? offsetOf(*by.record) : 0;
  }

  void collectPatches() {
    const Item roots{Item::Kind::Roots, 0, rootsEnd()};
    if (graph_.roots.size() != graph_.header.RootCount) {
      ByteStream count;
      count.writeU32le(static_cast<std::uint32_t>(graph_.roots.size()));
      patches_.push_back({0, std::move(count).release(), roots});
    }
    if (graph_.rootsChanged && !graph_.roots.empty()) {
      ByteStream table;
      for (const auto& root : graph_.roots) TDirEntry{root.Name, offsetOf(root.record)}.write(table);
      patches_.push_back({TContainerHeader::kSize, std::move(table).release(), roots});
    }
    for (const RecordId id : reached_.order) {
      const auto& record = graph_.records[id];
      if (!record.changed || moved_[id]) continue;
      const Item self{Item::Kind::Record, *record.oldOffset, *record.oldOffset + record.size(), id};
      patches_.push_back({*record.oldOffset, recordBytes(id, parentOf(id)), self});
    }
    std::sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
  }

  std::uint64_t rootsEnd() const { return TContainerHeader::kSize + std::uint64_t{graph_.roots.size()} * TDirEntry::kSize; }

  // Every part that keeps its place: the header and root entries, the records that stay,
  // the old files' bytes.
  void collectItems() {
    items_.push_back({Item::Kind::Roots, 0, rootsEnd()});
    for (const RecordId id : reached_.order) {
      const auto& record = graph_.records[id];
      if (!moved_[id]) items_.push_back({Item::Kind::Record, *record.oldOffset, *record.oldOffset + record.size(), id});
      for (std::size_t i = 0; i < record.files.size(); ++i) {
        const auto& file = record.files[i];
        if (!file.fresh && file.Size > 0)
          items_.push_back({Item::Kind::File, file.DataOffset, std::uint64_t{file.DataOffset} + file.Size, id, i});
      }
    }
  }

  // Each byte a patch changes belongs to its own part only.
  void requireApart() const {
    for (std::size_t i = 0; i + 1 < patches_.size(); ++i)
      if (patches_[i].end() > patches_[i + 1].at) refuse(patches_[i].owner, patches_[i + 1].owner, patches_[i + 1].at);
    const auto runs = changedRuns();
    for (const auto& item : items_) {
      auto run = std::lower_bound(runs.begin(), runs.end(), item.start,
                                  [](const Run& r, std::uint64_t start) { return r.end <= start; });
      for (; run != runs.end() && run->start < item.end; ++run)
        if (!item.sameAs(run->patch->owner)) refuse(run->patch->owner, item, std::max(run->start, item.start));
    }
  }

  // The bytes that differ from the old ones, in runs, in the order of the file.
  struct Run {
    std::uint64_t start;
    std::uint64_t end;
    const Patch* patch;
  };
  std::vector<Run> changedRuns() const {
    std::vector<Run> runs;
    for (const auto& patch : patches_) {
      const auto before = old_.bytesAt(patch.at, patch.bytes.size());
      for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == patch.bytes[i]) continue;
        if (!runs.empty() && runs.back().patch == &patch && runs.back().end == patch.at + i) ++runs.back().end;
        else runs.push_back({patch.at + i, patch.at + i + 1, &patch});
      }
    }
    return runs;
  }

  [[noreturn]] void refuse(const Item& rewritten, const Item& other, std::uint64_t at) const {
    throw EditRefused("cannot rewrite " + describe(rewritten) + " where it lies: its byte at offset " +
                      std::to_string(at) + " belongs to " + describe(other) + " as well");
  }

  // A file whose bytes run past the old end must not end within the new one: it would then
  // read bytes it never had.
  void requireNothingReachesTheNewBytes() const {
    if (!grows_) return;
    for (const RecordId id : reached_.order) {
      const auto& files = graph_.records[id].files;
      for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uint64_t end = std::uint64_t{files[i].DataOffset} + files[i].Size;
        if (!files[i].fresh && end > graph_.oldSize && end <= newSize_)
          throw EditRefused("cannot add bytes behind the end of the container (" + std::to_string(graph_.oldSize) +
                            " bytes): " + describe({Item::Kind::File, files[i].DataOffset, end, id, i}) +
                            " runs past its end and would take " + std::to_string(end - graph_.oldSize) +
                            " of them");
      }
    }
  }

  // The builder's TotalSize at 56 follows the length, where a container of one root entry
  // has it and nothing else lies there.
  std::optional<Patch> totalSize() const {
    const std::uint64_t at = kBuiltTotalSizeOffset;
    if (!grows_ || graph_.header.RootCount != 1 || graph_.roots.size() != 1 || graph_.oldSize < at + 4 ||
        wordAt(at) != graph_.oldSize)
      return std::nullopt;
    for (const auto& item : items_)
      if (item.kind != Item::Kind::Roots && item.start < at + 4 && item.end > at) return std::nullopt;
    ByteStream word;
    word.writeU32le(static_cast<std::uint32_t>(newSize_));
    return Patch{at, std::move(word).release(), {Item::Kind::Roots, 0, at}};
  }

  ContainerPieces pieces(const ByteSource* fresh) {
    if (auto word = totalSize()) {
      patches_.push_back(std::move(*word));
      std::sort(patches_.begin(), patches_.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
    }
    ContainerPieces pieces;
    std::uint64_t done = 0;
    for (const auto& patch : patches_) {
      pieces.copy(old_, done, patch.at - done);
      pieces.bytes(patch.bytes);
      done = patch.end();
    }
    pieces.copy(old_, done, graph_.oldSize - done);
    if (!grows_) return pieces;
    pieces.zeros(freshOffset_ - graph_.oldSize);
    if (fresh) pieces.copy(*fresh, 0, freshSize_);
    pieces.zeros(paddedLength(freshSize_) - freshSize_);
    for (const RecordId id : reached_.order)
      if (moved_[id]) pieces.bytes(recordBytes(id, parentOf(id)));
    return pieces;
  }

  std::string pathOf(RecordId id) const {
    std::vector<std::string> names;
    for (RecordId at = id;;) {
      const auto& by = *reached_.referrer[at];
      if (!by.record) {
        names.push_back(trimmedName(graph_.roots[by.entry].Name));
        break;
      }
      names.push_back(trimmedName(graph_.records[*by.record].dirs[by.entry].Name));
      at = *by.record;
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) path += (path.empty() ? "" : "/") + *name;
    return cp1252ToUtf8(path);
  }

  std::string describe(const Item& item) const {
    const auto span = " (offset " + std::to_string(item.start) + ", " + std::to_string(item.end - item.start) + " bytes)";
    switch (item.kind) {
      case Item::Kind::Roots: return "the header and root entries" + span;
      case Item::Kind::Record: return "the directory record of \"" + pathOf(item.record) + "\"" + span;
      case Item::Kind::File:
        return "file \"" + pathOf(item.record) + "/" +
               cp1252ToUtf8(trimmedName(graph_.records[item.record].files[item.file].Name)) + "\"" + span;
    }
    return {};
  }

  ContainerGraph& graph_;
  const ByteSource& old_;
  const Reached reached_;
  std::vector<bool> moved_;
  std::vector<std::uint64_t> placed_;  // by RecordId, for the moved ones
  bool grows_ = false;
  std::uint64_t freshOffset_ = 0;
  std::uint32_t freshSize_ = 0;
  std::uint64_t newSize_ = 0;
  std::vector<Patch> patches_;
  std::vector<Item> items_;
};

}  // namespace

ContainerPieces rewrittenInPlace(ContainerGraph& graph, const ByteSource& old, const ByteSource* fresh) {
  return InPlaceRewrite(graph, old).rewrite(fresh);
}

}  // namespace tolvane
