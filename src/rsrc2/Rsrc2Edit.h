#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {

// Several changes to one RSRC2 file, each by the rules of a single replacement or insertion
// (MoveForRSRC2Rewrite: the checks, then the items moved by where their bytes are), applied to
// the header and table copies one after the other, as if each were written before the next;
// the new image is put together once, by build(). A change that throws has refused the whole
// edit: drop it.
class RSRC2Edit {
public:
  // `file` must outlive the edit: its bytes are read when the edit is built.
  explicit RSRC2Edit(const RSRC2File& file);
  explicit RSRC2Edit(const RSRC2File&&) = delete;

  // The picture or frame takes `data`; everything that starts at or behind its old end moves by
  // the change of length, FollowsAll too (and FollowsInternal for the internal picture).
  void replace(RSRC2Target target, std::vector<std::uint8_t> data);
  // A new last frame of the animation with `data` and `duration`, where InsertRSRC2Frame puts it.
  void append(int animation, std::vector<std::uint8_t> data, std::uint32_t duration);
  // The animation's last frame goes: its bytes are cut out as a replacement by no bytes cuts
  // them (everything behind them moves back), and the count goes down by one. The slot keeps
  // its offset and Duration with Size 0, unread like every slot beyond the count.
  void removeLast(int animation);
  void setDuration(RSRC2Target frame, std::uint32_t duration);

  const TRSRC2Header& header() const { return header_; }
  const TRSRC2Table& table() const { return table_; }

  // The new file: the old image's bytes and the new data in one pass, with the header and
  // table copies stored in it.
  RSRC2File build() const;

private:
  struct Piece {
    const std::uint8_t* bytes;
    std::size_t size;
  };
  // The pieces that make up bytes [from, to) of the image as it now stands.
  std::vector<Piece> slice(std::uint64_t from, std::uint64_t to) const;

  TRSRC2Header header_;
  TRSRC2Table table_;
  std::uint64_t size_ = 0;                     // of the image as it now stands
  std::deque<std::vector<std::uint8_t>> data_;  // new data the pieces point into; a deque never moves it
  std::vector<Piece> pieces_;
};

}  // namespace tolvane
