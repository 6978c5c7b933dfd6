#pragma once

#include <string>
#include <string_view>

// Table strings (Windows-1252 bytes) as the UTF-8 text of PO files, and PO string literals.
namespace tolvane {

// gettext refuses the control character 0x04 in every PO string, since compiled catalogs
// use it to join msgctxt and msgid. PO files carry it as U+2404 SYMBOL FOR END OF
// TRANSMISSION, which Windows-1252 cannot hold, so the two map one to one.
inline constexpr char32_t kEotStandIn = 0x2404;

// The PO text of a table string.
std::string poTextOf(std::string_view cp1252);

// The table string of a PO text, or why there is none.
struct TableText {
  std::string bytes;
  std::string refusal;  // empty when `bytes` holds the text
};
TableText tableTextOf(std::string_view utf8);

// Appends `keyword "text"` to a PO file: quotes, backslashes and control characters (C0,
// DEL and C1) escaped, and the text split after each line break inside it, one quoted
// piece per line, as gettext's own tools write it.
void appendPoString(std::string& out, std::string_view keyword, std::string_view utf8);

}  // namespace tolvane
