#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Arguments of the rsrc2 commands.
namespace tolvane {

// A whole number from `low` to `high` written with decimal digits only.
std::optional<std::uint32_t> numberIn(std::string_view text, std::uint32_t low, std::uint32_t high);

// ANIMATION, 1 to 4, as an animation number from 0; anything else is a usage error.
int animationOf(std::string_view text);

}  // namespace tolvane
