/*
 * Turns text into a quoted JSON string, escaping what JSON does not allow bare.
 */
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// A JSON string literal of UTF-8 text.
inline std::string jsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace tolvane
