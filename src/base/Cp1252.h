#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252 <-> Unicode for all 256 byte values. The five byte values that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// number, so any byte string survives display and editing unchanged.
namespace tolvane {

char32_t cp1252ToCodePoint(std::uint8_t byte) noexcept;
std::optional<std::uint8_t> codePointToCp1252(char32_t codePoint) noexcept;

// Decodes the UTF-8 sequence at `pos` (before the end of `utf8`) and moves `pos` past it;
// nullopt on a malformed, overlong or surrogate sequence.
std::optional<char32_t> nextUtf8CodePoint(std::string_view utf8, std::size_t& pos);

// Windows-1252 bytes (one char each) to UTF-8.
std::string cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252 bytes; nullopt if the text is not valid UTF-8 or holds a
// character the code page cannot represent.
std::optional<std::string> utf8ToCp1252(std::string_view utf8);

}  // namespace tolvane
