/*
 * Finds the lines of PO entries in one forward pass, without building their strings. run looks at
 * one character and hands over to the comment, string or keyword step, which moves pos_ past what
 * it consumed. Keywords open entries and set the msgstr line, and strings note a zero character on
 * the entry opened last. Line breaks are counted in run alone, so each step must stop in front of
 * one.
 */
#include "rsr/PoLocator.h"

#include <cstdint>
#include <string>

namespace tolvane {
namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Walk {
public:
  explicit Walk(std::string_view text) : text_(text) {}

  PoLayout run() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == '#') {
        skipComment();
      } else if (c == '"') {
        string();
      } else if (isIdentifierStart(c)) {
        keyword();
      } else {
        ++pos_;
      }
    }
    return std::move(layout_);
  }

private:
  // Obsolete entries ("#~") drop out here too, as their keywords stand within the comment.
  void skipComment() {
    const auto end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end;
  }

  void keyword() {
    const auto start = pos_;
    while (pos_ < text_.size() && isIdentifierPart(text_[pos_])) ++pos_;
    // A msgid after msgctxt belongs to the entry already open. msgid_plural is read as one word
    // and opens none, and of msgstr[0] and msgstr[1] only the first sets textLine, where 0 means
    // not yet seen.
    const auto word = text_.substr(start, pos_ - start);
    if (word == "domain") {
      layout_.domainLines.push_back(line_);
    } else if (word == "msgctxt" || (word == "msgid" && previous_ != "msgctxt")) {
      layout_.entries.push_back({line_, 0, std::nullopt});
    } else if (word == "msgstr" && !layout_.entries.empty() && layout_.entries.back().textLine == 0) {
      layout_.entries.back().textLine = line_;
    }
    previous_ = word;
  }

  // A quoted string on one line; notes a character that the escapes or a raw byte make zero.
  void string() {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
        ++pos_;
        if (escapedByte() == 0) zero();
      } else {
        if (text_[pos_] == '\0') zero();
        ++pos_;
      }
    }
    if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
  }

  // The byte an escape stands for, with the reader standing after the backslash; gettext
  // takes up to three octal digits, and as many hex digits as follow, keeping the low byte.
  int escapedByte() {
    if (isOctal(text_[pos_])) {
      unsigned value = 0;
      for (int digits = 0; digits < 3 && pos_ < text_.size() && isOctal(text_[pos_]); ++digits)
        value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
      // \400 is 256, whose low byte is 0, so it counts as a zero character.
      return static_cast<std::uint8_t>(value);
    }
    if (text_[pos_] == 'x') {
      const auto digitsStart = ++pos_;
      // Masked at each digit, \x100 goes 1, 16, 0 and so is zero, while \x without digits gives
      // -1.
      unsigned value = 0;
      for (int digit; pos_ < text_.size() && (digit = hexValue(text_[pos_])) >= 0; ++pos_)
        value = (value * 16 + static_cast<unsigned>(digit)) & 0xFF;
      return pos_ == digitsStart ? -1 : static_cast<int>(value);
    }
    // A line break stays unread, so that run counts it.
    if (text_[pos_] != '\n') ++pos_;
    return -1;
  }

  void zero() {
    // An entry keeps the line of its first zero; one before the first entry is not recorded.
    if (!layout_.entries.empty() && !layout_.entries.back().zeroLine)
      layout_.entries.back().zeroLine = line_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::string_view previous_;
  PoLayout layout_;
};

}  // namespace

PoLayout LocatePoEntries(std::string_view text) { return Walk(text).run(); }

}  // namespace tolvane
