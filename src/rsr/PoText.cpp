#include "rsr/PoText.h"

#include <cstdint>
#include <cstdio>

#include "base/Cp1252.h"

namespace tolvane {
namespace {

constexpr std::uint8_t kEot = 0x04;
constexpr std::string_view kEotStandInUtf8 = "\u2404";

std::string codePointName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

// The code points below 0x80 are all in Windows-1252; of the rest only C1 controls are invisible.
bool isC1Control(char32_t cp) { return cp >= 0x80 && cp < 0xA0; }

// Writes three digits for every byte, so that a digit after it cannot join the escape: 0x01
// followed by "7" gives \0017, which reads back as the same two characters.
void appendOctal(std::string& out, std::uint8_t byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// One line of a PO string literal, without its quotes.
void appendEscaped(std::string& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, as bytes from 0x80 could otherwise be negative and pass for control characters
    // below 0x20.
    const auto byte = static_cast<std::uint8_t>(utf8[i]);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\v': out += "\\v"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    // UTF-8 writes U+0080 to U+009F as 0xC2 and a second byte in that same range; both are
    // escaped, so U+0081 becomes \302\201.
    const bool c1Control = byte == 0xC2 && i + 1 < utf8.size() &&
                           static_cast<std::uint8_t>(utf8[i + 1]) >= 0x80 &&
                           static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0;
    if (c1Control) {
      appendOctal(out, byte);
      appendOctal(out, static_cast<std::uint8_t>(utf8[++i]));
    } else if (byte < 0x20 || byte == 0x7F) {
      appendOctal(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

void appendQuotedLine(std::string& out, std::string_view utf8) {
  out += '"';
  appendEscaped(out, utf8);
  out += "\"\n";
}

}  // namespace

std::string poTextOf(std::string_view cp1252) {
  std::string text;
  std::size_t start = 0;
  for (std::size_t eot; (eot = cp1252.find(static_cast<char>(kEot), start)) != std::string_view::npos;
       start = eot + 1) {
    text += cp1252ToUtf8(cp1252.substr(start, eot - start));
    text += kEotStandInUtf8;
  }
  // What follows the last 0x04, or the whole string when there is none.
  return text + cp1252ToUtf8(cp1252.substr(start));
}

TableText tableTextOf(std::string_view utf8) {
  TableText result;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto at = pos;
    const auto cp = nextUtf8CodePoint(utf8, pos);
    // A refusal carries no bytes, so a text is converted whole or not at all.
    if (!cp) return {{}, "it is not valid UTF-8 (byte " + std::to_string(at) + ")"};
    if (*cp == kEotStandIn) {
      result.bytes += static_cast<char>(kEot);
      continue;
    }
    const auto byte = codePointToCp1252(*cp);
    if (!byte) {
      auto shown = codePointName(*cp);
      if (!isC1Control(*cp)) shown += " \"" + std::string(utf8.substr(at, pos - at)) + "\"";
      return {{}, "the character " + shown + " is not in Windows-1252"};
    }
    result.bytes += static_cast<char>(*byte);
  }
  return result;
}

void appendPoString(std::string& out, std::string_view keyword, std::string_view utf8) {
  out += keyword;
  out += ' ';
  const auto lineBreak = utf8.find('\n');
  if (lineBreak == std::string_view::npos || lineBreak + 1 == utf8.size()) {
    appendQuotedLine(out, utf8);
    return;
  }
  out += "\"\"\n";
  // PO readers join adjacent literals, so "a\nb\n" becomes "" and then one literal each for "a\n"
  // and "b\n"; no empty one follows, as start has reached the end.
  for (std::size_t start = 0; start < utf8.size();) {
    const auto end = utf8.find('\n', start);
    const auto next = end == std::string_view::npos ? utf8.size() : end + 1;
    appendQuotedLine(out, utf8.substr(start, next - start));
    start = next;
  }
}

}  // namespace tolvane
