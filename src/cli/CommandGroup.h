#pragma once

#include <CLI/CLI.hpp>

#include <string>

// A group of subcommands of tolvane-cli ("container", "rsr", ...). Exactly one of its
// subcommands must follow it; a word that names none is refused as an unknown subcommand,
// naming it and the group's subcommands.
CLI::App* addCommandGroup(CLI::App& app, const std::string& name, const std::string& description);

// For a position or a count (LANG, INDEX, N): digits only, so that "-1" is refused as an
// invalid argument instead of wrapping round to the largest unsigned number.
const CLI::Validator& wholeNumber();
