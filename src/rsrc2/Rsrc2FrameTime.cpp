/*
 * Turns the text of a typed frame time into a 32-bit millisecond count; FrameTimeOf wraps
 * ParseFrameTime and throws where that returns nullopt.
 */
#include "rsrc2/Rsrc2FrameTime.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "base/Errors.h"

namespace tolvane {

std::optional<std::uint32_t> ParseFrameTime(std::string_view text) {
  bool negative = false;
  // One sign at most is removed: "+-5" leaves "-5" and a lone "-" leaves nothing, and the digit
  // test below refuses both.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign of its own here: the digits alone are the magnitude.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // A number too large for 64 bits sets error, and a tail as in "12ms" leaves end short of the
  // text.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > 2147483648u) return std::nullopt;
    // Negated in signed 64 bits, -2147483648 fits, and the cast keeps its low 32 bits: 2147483648.
    return static_cast<std::uint32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 4294967295u) return std::nullopt;
  return static_cast<std::uint32_t>(magnitude);
}

std::uint32_t FrameTimeOf(std::string_view text) {
  if (const auto time = ParseFrameTime(text)) return *time;
  throw Error("\"" + std::string(text) +
              "\" is not a valid frame time: give whole milliseconds from 0 to 4294967295 "
              "(-2147483648 to -1 stand for 2147483648 to 4294967295)");
}

}  // namespace tolvane
