#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rsr/RsrFormat.h"

// What differs between two RSR tables as read: header fields, language entries by position
// (DataOffset left out: it follows from the layout) and strings by index. Two files with
// the same table compare equal whatever gaps their blocks leave.
namespace tolvane {

enum class Change { Added, Removed, Changed };

struct FieldChange {
  std::string field;  // "Version", "Opaque", "LangId", "Opaque1", "Opaque2"
  std::uint32_t a = 0, b = 0;

  friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

struct StringChange {
  std::size_t index = 0;
  Change change = Change::Changed;
  std::optional<std::string> a, b;  // Windows-1252; a absent when added, b when removed

  friend bool operator==(const StringChange&, const StringChange&) = default;
};

struct LanguageChange {
  std::size_t position = 0;
  Change change = Change::Changed;
  std::uint32_t langId = 0;      // in B when added, else in A
  std::size_t stringCount = 0;   // likewise
  std::vector<FieldChange> fields;     // Changed only
  std::vector<StringChange> strings;   // Changed only

  friend bool operator==(const LanguageChange&, const LanguageChange&) = default;
};

struct RsrDiff {
  std::vector<FieldChange> header;
  std::vector<LanguageChange> languages;

  bool equal() const { return header.empty() && languages.empty(); }
  friend bool operator==(const RsrDiff&, const RsrDiff&) = default;
};

RsrDiff DiffRSR(const RSRTable& a, const RSRTable& b);

}  // namespace tolvane
