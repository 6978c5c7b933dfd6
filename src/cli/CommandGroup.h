#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

// A group of subcommands of tolvane-cli ("container", "rsr", ...). Exactly one of its
// subcommands must follow it; main names a word that is none of them.
CLI::App* addCommandGroup(CLI::App& app, const std::string& name, const std::string& description);

// What main says when a group or the program is not followed by one of its commands: the
// unknown word and the commands there are, or that one is needed; nothing when `app` was
// given its commands.
std::optional<std::string> missingCommand(const CLI::App& app);

// For a position or a count (LANG, INDEX, N): digits only, so that "-1" is refused instead of
// wrapping round to the largest unsigned number, and at most `most`, so that a number too
// large is refused as such instead of being cut to the largest one the program holds.
CLI::Validator wholeNumber(std::uint64_t most = 4294967295u);
