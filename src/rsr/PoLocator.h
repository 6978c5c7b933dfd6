#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvane {

// Where an entry of a PO file stands; lines count from 1.
struct PoEntryPlace {
  std::size_t line = 0;      // of its first keyword, msgctxt or msgid
  std::size_t textLine = 0;  // of its msgstr
  std::optional<std::size_t> zeroLine;  // of the first zero character in one of its strings

  friend bool operator==(const PoEntryPlace&, const PoEntryPlace&) = default;
};

struct PoLayout {
  std::vector<PoEntryPlace> entries;  // in file order, obsolete (#~) entries left out
  std::vector<std::size_t> domainLines;

  friend bool operator==(const PoLayout&, const PoLayout&) = default;
};

// libgettextpo hands out an entry's strings but not the entry's line in the PO file, and it
// cuts a string at a zero character (a zero byte, or an escape such as \0 or \x00) without
// a word. This walk over the file's tokens finds both. It is meant for files that the
// library has read without error, so it only tells comments, strings and keywords apart.
PoLayout LocatePoEntries(std::string_view text);

}  // namespace tolvane
