/*
 * Draws a tree of directory records from the fuzzer's input and serialises it into container
 * bytes. Both layouts first build the tree with makeRecord, then fix the offset of each record and
 * of each file's data, and only then write, because an entry holds the offset of what it names.
 * Records refer to one another by index into records_, and the tables at and data, indexed the
 * same way, carry the offsets from placing to writing. The sizes counted while placing must match
 * what the writers emit, byte for byte.
 */
#pragma once

// Containers laid out from a fuzzer's bytes: a tree of records with names from a small
// alphabet (equal names, upper and lower case, bytes whose order differs between
// Windows-1252 and UTF-8), laid out as the builder lays it out, or otherwise (several
// roots, records in any order, records named by several entries, data unaligned and in any
// order, with gaps, a file running past the end).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::fuzz {

// One object makes one container: records_ and roots_ are filled by the layout call and not
// cleared, so a second call would start with the first one's records.
class ContainerLayout {
public:
  using Bytes = std::vector<std::uint8_t>;

  explicit ContainerLayout(FuzzedDataProvider& in) : in_(in) {}

  // One root, no shared records, laid out as the builder does (names maybe unsorted).
  Bytes builderLayout() {
    shareRecords_ = false;
    roots_.push_back({name(), makeRecord(0)});
    Bytes out;
    u32(out, 1), u32(out, in_.ConsumeBool() ? 1 : 377);
    // Header and root entry take 4 + 4 + 44 + 4 + 4 + 4 = 64 bytes, so the root's record starts at
    // 64. The word at 56 is a placeholder until the total size is known.
    putName(out, roots_[0].first), u32(out, 64), u32(out, 0), u32(out, 0);
    std::vector<std::uint32_t> at(records_.size());
    std::uint32_t next = 64;
    placePreOrder(roots_[0].second, next, at);
    std::vector<std::vector<std::uint32_t>> data(records_.size());
    std::uint32_t end = next;
    placeDataPostOrder(roots_[0].second, end, data);
    writeRecordsPreOrder(roots_[0].second, 0, at, data, out);
    writeDataPostOrder(roots_[0].second, out);
    for (int i = 0; i < 4; ++i) out[56 + i] = static_cast<std::uint8_t>(out.size() >> (8 * i));
    return out;
  }

  // Several roots, shared records, records and data in any order.
  Bytes freeLayout() {
    shareRecords_ = true;
    const auto rootCount = in_.ConsumeIntegralInRange<std::size_t>(1, 3);
    // A later root may reuse the record of the root before it; the first has none to reuse.
    for (std::size_t i = 0; i < rootCount; ++i)
      roots_.push_back({name(), in_.ConsumeBool() && i > 0 ? roots_.back().second : makeRecord(0)});
    Bytes out;
    u32(out, static_cast<std::uint32_t>(roots_.size())), u32(out, 377);
    const std::size_t tableEnd = out.size() + 48 * roots_.size();
    // With one root the table ends at 8 + 48 = 56; the optional 8 bytes give the builder's 64-byte
    // start, with room for the total size at 56.
    out.resize(tableEnd + (roots_.size() == 1 && in_.ConsumeBool() ? 8 : 0));
    const bool totalSize = out.size() > tableEnd;
    std::vector<std::size_t> order(records_.size());
    std::iota(order.begin(), order.end(), 0);
    shuffle(order);
    std::vector<std::uint32_t> at(records_.size());
    std::uint32_t next = static_cast<std::uint32_t>(out.size());
    for (const auto id : order) {
      next += gap();
      at[id] = next;
      next += static_cast<std::uint32_t>(12 + 48 * records_[id].dirs.size() + 52 * records_[id].files.size());
    }
    // Data: each file's bytes once, in any order, aligned or not.
    std::vector<std::pair<std::size_t, std::size_t>> files;
    for (std::size_t r = 0; r < records_.size(); ++r)
      for (std::size_t f = 0; f < records_[r].files.size(); ++f) files.push_back({r, f});
    shuffle(files);
    std::vector<std::vector<std::uint32_t>> data(records_.size());
    for (std::size_t r = 0; r < records_.size(); ++r) data[r].resize(records_[r].files.size());
    for (const auto& [r, f] : files) {
      next += gap();
      data[r][f] = next;
      next += static_cast<std::uint32_t>(records_[r].files[f].second.size());
    }
    for (std::size_t i = 0; i < roots_.size(); ++i) {
      Bytes entry;
      putName(entry, roots_[i].first), u32(entry, at[roots_[i].second]);
      std::copy(entry.begin(), entry.end(), out.begin() + 8 + 48 * static_cast<std::ptrdiff_t>(i));
    }
    // The full length must exist before the copies below, which write at offsets and do not
    // append. Gaps stay zero.
    out.resize(next);
    for (std::size_t id = 0; id < records_.size(); ++id) {
      Bytes record;
      writeRecord(id, 0, at, data, record);
      std::copy(record.begin(), record.end(), out.begin() + at[id]);
    }
    for (const auto& [r, f] : files) {
      const auto& bytes = records_[r].files[f].second;
      std::copy(bytes.begin(), bytes.end(), out.begin() + data[r][f]);
    }
    if (totalSize)
      for (int i = 0; i < 4; ++i) out[56 + i] = static_cast<std::uint8_t>(out.size() >> (8 * i));
    // A file whose bytes run past the end: its last bytes cut off.
    if (!files.empty() && in_.ConsumeIntegralInRange<int>(0, 7) == 0) {
      const auto& [r, f] = files.back();
      // The last file placed ends the container, so only its bytes are cut: a 2-byte file with a
      // draw of 3 loses 2, an empty one nothing. A total size written above keeps the uncut
      // length.
      out.resize(out.size() - std::min<std::size_t>(out.size() - data[r][f], in_.ConsumeIntegralInRange<std::size_t>(1, 3)));
    }
    return out;
  }

private:
  struct Record {
    std::vector<std::pair<std::string, std::size_t>> dirs;
    std::vector<std::pair<std::string, Bytes>> files;
  };

  // Little-endian: 377 becomes 79 01 00 00 in hex.
  static void u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  static void putName(Bytes& out, const std::string& name) {
    std::string field(name);
    field.resize(44, '\0');
    out.insert(out.end(), field.begin(), field.end());
  }

  std::string name() {
    static const std::string kAlphabet = "aAbB\xe9\x80\xff.";
    std::string name;
    const auto length = in_.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < length; ++i)
      name += kAlphabet[in_.ConsumeIntegralInRange<std::size_t>(0, kAlphabet.size() - 1)];
    return name;
  }

  std::uint32_t gap() { return in_.ConsumeIntegralInRange<std::uint32_t>(0, 5); }

  // Swaps each place, from the last down, with a drawn one at or before it, so every item is kept
  // exactly once.
  template <class T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[in_.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
  }

  std::size_t makeRecord(int depth) {
    // The index is taken before any child is made, so parents are numbered before the children
    // made for them. The record is reached through records_[id] each time, as making a child can
    // reallocate records_ and would leave a reference dangling.
    const std::size_t id = records_.size();
    records_.emplace_back();
    onPath_.push_back(true);
    const auto dirs = depth < 4 ? in_.ConsumeIntegralInRange<int>(0, 3) : 0;
    for (int i = 0; i < dirs && in_.remaining_bytes() > 0; ++i) {
      auto entryName = name();
      std::size_t child = 0;
      // records_.size() stands for "make a new record"; sharing is tried on one draw value in
      // four.
      const auto shared = shareRecords_ && in_.ConsumeIntegralInRange<int>(0, 3) == 0 ? sharable() : records_.size();
      child = shared < records_.size() ? shared : makeRecord(depth + 1);
      records_[id].dirs.push_back({std::move(entryName), child});
    }
    const auto files = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < files && in_.remaining_bytes() > 0; ++i) {
      auto entryName = name();
      records_[id].files.push_back({std::move(entryName), in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(0, 9))});
    }
    // From here on sharable may offer this record. Its entries lead only to finished records, so
    // sharing it cannot close a cycle.
    onPath_[id] = false;
    return id;
  }

  // A record that is no ancestor of the one being made (so no cycle); records_.size() when none.
  std::size_t sharable() {
    std::vector<std::size_t> done;
    for (std::size_t i = 0; i < records_.size(); ++i)
      if (!onPath_[i]) done.push_back(i);
    if (done.empty()) return records_.size();
    return done[in_.ConsumeIntegralInRange<std::size_t>(0, done.size() - 1)];
  }

  void placePreOrder(std::size_t id, std::uint32_t& next, std::vector<std::uint32_t>& at) {
    at[id] = next;
    // 12 bytes of parent and counts, 48 for each directory entry, 52 for each file entry: two
    // directories and one file take 12 + 96 + 52 = 160.
    next += static_cast<std::uint32_t>(12 + 48 * records_[id].dirs.size() + 52 * records_[id].files.size());
    for (const auto& dir : records_[id].dirs) placePreOrder(dir.second, next, at);
  }

  // Appends to data[id], so it relies on each record being reached once, which holds only without
  // sharing.
  void placeDataPostOrder(std::size_t id, std::uint32_t& next, std::vector<std::vector<std::uint32_t>>& data) {
    for (const auto& dir : records_[id].dirs) placeDataPostOrder(dir.second, next, data);
    for (const auto& file : records_[id].files) {
      data[id].push_back(next);
      // Rounds up to a multiple of 4: 5 bytes take 8, an empty file takes none and shares its
      // offset with the next.
      next += static_cast<std::uint32_t>((file.second.size() + 3) / 4 * 4);
    }
  }

  void writeRecord(std::size_t id, std::uint32_t parent, const std::vector<std::uint32_t>& at,
                   const std::vector<std::vector<std::uint32_t>>& data, Bytes& out) const {
    const auto& record = records_[id];
    u32(out, parent), u32(out, static_cast<std::uint32_t>(record.dirs.size()));
    u32(out, static_cast<std::uint32_t>(record.files.size()));
    for (const auto& dir : record.dirs) putName(out, dir.first), u32(out, at[dir.second]);
    for (std::size_t f = 0; f < record.files.size(); ++f)
      putName(out, record.files[f].first), u32(out, data[id][f]),
          u32(out, static_cast<std::uint32_t>(record.files[f].second.size()));
  }

  // Appends without looking at the offsets, so it must visit records in the order of placePreOrder
  // for each to land at at[id].
  void writeRecordsPreOrder(std::size_t id, std::uint32_t parent, const std::vector<std::uint32_t>& at,
                            const std::vector<std::vector<std::uint32_t>>& data, Bytes& out) const {
    writeRecord(id, parent, at, data, out);
    for (const auto& dir : records_[id].dirs) writeRecordsPreOrder(dir.second, at[id], at, data, out);
  }

  void writeDataPostOrder(std::size_t id, Bytes& out) const {
    for (const auto& dir : records_[id].dirs) writeDataPostOrder(dir.second, out);
    for (const auto& file : records_[id].files) {
      out.insert(out.end(), file.second.begin(), file.second.end());
      // Padding the whole output equals padding each file's size, because the data starts at a
      // multiple of 4: 64 and all record sizes are multiples of 4.
      out.resize((out.size() + 3) / 4 * 4, 0);
    }
  }

  FuzzedDataProvider& in_;
  bool shareRecords_ = false;
  std::vector<Record> records_;
  // Parallel to records_: true while a record's entries are still being drawn.
  std::vector<bool> onPath_;
  std::vector<std::pair<std::string, std::size_t>> roots_;
};

}  // namespace tolvane::fuzz
