#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane {

// A frame's display time as the user types it: an optional sign and decimal digits, from
// -2147483648 to 4294967295. Negative values stand for their 32-bit patterns ("-1" is
// 4294967295), so every Duration a frame can hold can be given. nullopt for anything else.
std::optional<std::uint32_t> ParseFrameTime(std::string_view text);

// The same, throwing Error "\"<text>\" is not a valid frame time ..." for anything else.
std::uint32_t FrameTimeOf(std::string_view text);

}  // namespace tolvane
