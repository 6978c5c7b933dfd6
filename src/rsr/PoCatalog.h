#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"

// A gettext PO file as read, with the line of each entry, and the refusal of one.
namespace tolvane {

struct PoEntry {
  std::optional<std::string> context;  // msgctxt
  std::string id;                      // msgid
  std::string text;                    // msgstr (the first form of a plural entry)
  bool fuzzy = false;
  bool plural = false;
  std::size_t line = 0;      // of the entry's first keyword (msgctxt or msgid), from 1
  std::size_t textLine = 0;  // of its msgstr
  std::optional<std::size_t> zeroLine;  // of a zero character in one of its strings
};

// The entries in file order, obsolete ones left out. The header entry (msgid "" without
// msgctxt) is not among them.
struct PoCatalog {
  std::string name;  // the file as the user named it, for messages
  std::optional<std::string> header;
  std::size_t headerLine = 0;
  std::optional<std::size_t> headerZeroLine;  // of a zero character in the header entry
  std::vector<PoEntry> entries;
};

struct PoProblem {
  std::size_t line = 0;  // 0: the file as a whole
  std::string text;

  friend bool operator==(const PoProblem&, const PoProblem&) = default;
};

// A PO file that is not taken, with every reason found, each on a line "FILE:LINE: text"
// in order of line.
class PoRefused : public FileFailure {
public:
  PoRefused(const std::string& fileName, std::vector<PoProblem> problems);
  const std::vector<PoProblem>& problems() const { return problems_; }

private:
  std::vector<PoProblem> problems_;
};

}  // namespace tolvane
