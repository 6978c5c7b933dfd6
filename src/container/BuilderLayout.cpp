/*
 * Tells whether a container already lies in the builder's layout, and lays an edited graph out in
 * it. The test takes one running offset through the tree twice, over the records and then over the
 * files' bytes, and must end on the container's size. The rebuild first works out every offset in
 * a Placement, then writes the directory from it and queues the files' bytes as pieces. Placing
 * and writing must walk the tree in the same order, or the entries would point at the wrong bytes.
 */
#include "container/BuilderLayout.h"

#include <array>

#include "base/ByteStream.h"
#include "base/LittleEndian.h"
#include "container/ContainerEdit.h"

namespace tolvane {
namespace {

std::uint32_t wordAt(const ByteSource& source, std::uint64_t offset) {
  std::array<std::uint8_t, 4> word;
  source.readAt(offset, word);
  return readU32le(word, 0);
}

// Records from `next` on in pre-order, each once, each naming `parent`'s record.
bool recordsInPreOrder(const ContainerGraph& graph, const ByteSource& source, RecordId id, std::uint32_t parent,
                       std::uint64_t& next) {
  const auto& record = graph.records[id];
  // A record without an old offset compares unequal to every number, so it fails here and the
  // dereference below is reached only with a value.
  if (record.oldOffset != next || wordAt(source, next) != parent) return false;
  next += record.oldSize;
  for (const auto& sub : graph.records[id].dirs)
    if (!recordsInPreOrder(graph, source, sub.record, *record.oldOffset, next)) return false;
  return true;
}

// Files' bytes from `next` on in post-order, each at a multiple of 4.
bool dataInPostOrder(const ContainerGraph& graph, RecordId id, std::uint64_t& next) {
  const auto& record = graph.records[id];
  for (const auto& sub : record.dirs)
    if (!dataInPostOrder(graph, sub.record, next)) return false;
  for (const auto& file : record.files) {
    // An empty file takes no room but must still name the running offset. With `next` at 100, a
    // file of 5 bytes moves it to 108.
    if (file.DataOffset != next) return false;
    next = paddedLength(next + file.Size);
  }
  return true;
}

// Where the rebuilt container puts each record and each file's bytes.
struct Placement {
  std::vector<std::uint32_t> record;             // by RecordId
  std::vector<std::uint32_t> parent;             // the parent's record, by RecordId
  std::vector<std::vector<std::uint64_t>> data;  // by RecordId, then file
  // Starts at 64, behind the header, the root entry and the two words that rebuiltContainer writes
  // ahead of the records.
  std::uint64_t directoryEnd = kBuiltRootRecordOffset;
  std::uint64_t end = 0;
};

void placeRecords(const ContainerGraph& graph, RecordId id, std::uint32_t parent, Placement& at) {
  // Taken before the record's own size is added, so the record starts where the one before it
  // ended and its subfolders' records follow all of its entries.
  at.record[id] = static_cast<std::uint32_t>(at.directoryEnd);
  at.parent[id] = parent;
  at.directoryEnd += graph.records[id].size();
  // Offsets past 2^32 are refused once the end is known; until then they only must not wrap.
  if (at.directoryEnd > kMaxAddressableFileSize) requireReadable(graph, at.directoryEnd);
  for (const auto& sub : graph.records[id].dirs) placeRecords(graph, sub.record, at.record[id], at);
}

void placeData(const ContainerGraph& graph, RecordId id, Placement& at) {
  const auto& record = graph.records[id];
  for (const auto& sub : record.dirs) placeData(graph, sub.record, at);
  for (const auto& file : record.files) {
    // Pushed in the order of `files`, because writeRecords finds a file's offset by its index
    // there.
    at.data[id].push_back(at.end);
    at.end = paddedLength(at.end + file.Size);
  }
}

void writeRecords(const ContainerGraph& graph, RecordId id, const Placement& at, ByteStream& out) {
  const auto& record = graph.records[id];
  TDirRecord{at.parent[id], static_cast<std::uint32_t>(record.dirs.size()),
             static_cast<std::uint32_t>(record.files.size())}
      .write(out);
  // Subfolders' records are not written yet, but placeRecords has settled their offsets, so no
  // entry needs filling in later.
  for (const auto& sub : record.dirs) TDirEntry{sub.Name, at.record[sub.record]}.write(out);
  for (std::size_t i = 0; i < record.files.size(); ++i)
    TFileEntry{record.files[i].Name, static_cast<std::uint32_t>(at.data[id][i]), record.files[i].Size}.write(out);
  for (const auto& sub : record.dirs) writeRecords(graph, sub.record, at, out);
}

void copyData(const ContainerGraph& graph, RecordId id, const ByteSource& old, const ByteSource* fresh,
              ContainerPieces& pieces) {
  const auto& record = graph.records[id];
  for (const auto& sub : record.dirs) copyData(graph, sub.record, old, fresh, pieces);
  for (const auto& file : record.files) {
    // A graph that holds a fresh file needs `fresh` to be non-null.
    if (file.fresh) pieces.copy(*fresh, 0, file.Size);
    else pieces.copy(old, file.DataOffset, file.Size);
    // Reckoned from the size alone, which agrees with placeData as long as the file starts at a
    // multiple of 4.
    pieces.zeros(paddedLength(file.Size) - file.Size);
  }
}

}  // namespace

bool hasBuilderLayout(const ContainerGraph& graph, const ByteSource& source) {
  // Comes first because the words at 56 and 60 can be read only from a container of at least 64
  // bytes.
  if (graph.header.RootCount != 1 || graph.oldSize < kBuiltRootRecordOffset) return false;
  if (wordAt(source, kBuiltTotalSizeOffset) != graph.oldSize || wordAt(source, kBuiltTotalSizeOffset + 4) != 0) return false;
  std::uint64_t next = kBuiltRootRecordOffset;
  const RecordId root = graph.roots[0].record;
  // The order matters: the first walk leaves `next` behind the last record, where the second
  // expects the first file's bytes.
  if (!recordsInPreOrder(graph, source, root, 0, next) || !dataInPostOrder(graph, root, next)) return false;
  return next == graph.oldSize;
}

ContainerPieces rebuiltContainer(const ContainerGraph& graph, const ByteSource& old, const ByteSource* fresh) {
  ContainerPieces pieces;
  ByteStream directory;
  TContainerHeader{static_cast<std::uint32_t>(graph.roots.size()), graph.header.ContainerKind}.write(directory);
  if (graph.roots.empty()) {
    pieces.bytes(directory.bytes());
    return pieces;
  }
  const RecordId root = graph.roots[0].record;
  Placement at;
  at.record.resize(graph.records.size());
  at.parent.resize(graph.records.size());
  at.data.resize(graph.records.size());
  placeRecords(graph, root, 0, at);
  // The data area starts where the last record ends, which is known only once all records are
  // placed.
  at.end = at.directoryEnd;
  placeData(graph, root, at);
  // Must precede the writing, which narrows the offsets and the total to 32 bits.
  requireReadable(graph, at.end);

  TDirEntry{graph.roots[0].Name, kBuiltRootRecordOffset}.write(directory);
  directory.writeU32le(static_cast<std::uint32_t>(at.end));  // TotalSize
  directory.writeU32le(0);                                  // reserved
  writeRecords(graph, root, at, directory);
  pieces.bytes(directory.bytes());
  copyData(graph, root, old, fresh, pieces);
  return pieces;
}

}  // namespace tolvane
