/*
 * Sets up command groups, words the complaint when a group's command is absent or unknown, and
 * checks numeric arguments. missingCommand needs an app that has been parsed: it goes down to the
 * deepest group given and reports a leftover word there, or else that a command is needed.
 * wholeNumber stands apart and works on an option's text during parsing.
 */
#include "cli/CommandGroup.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string subcommandNames(const CLI::App& group) {
  std::string names;
  // Given a filter, CLI11 searches the subcommands defined; without one it returns those parsed.
  for (const auto* sub : group.get_subcommands([](const CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + sub->get_name();
  return names;
}

// The group or program last named on the command line.
const CLI::App& deepestGiven(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return *at;
}

}  // namespace

CLI::App* addCommandGroup(CLI::App& app, const std::string& name, const std::string& description) {
  auto* group = app.add_subcommand(name, description);
  group->require_subcommand(1);
  return group;
}

std::optional<std::string> missingCommand(const CLI::App& app) {
  const CLI::App& at = deepestGiven(app);
  // The deepest command given has no subcommands, so the command line is complete.
  if (at.get_subcommands([](const CLI::App*) { return true; }).empty()) return std::nullopt;
  const std::string where = at.get_parent() ? " of " + at.get_name() : "";
  // Words that name no command are left over, up to the program.
  for (const auto& word : app.remaining())
    if (!word.empty() && word.front() != '-')
      return "Unknown command \"" + word + "\"" + where + " (one of " + subcommandNames(at) + ")";
  return (at.get_parent() ? at.get_name() + " needs a command" : std::string("A command is needed")) + ": one of " +
         subcommandNames(at);
}

CLI::Validator wholeNumber(std::uint64_t most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
          return std::isdigit(c) != 0;
        });
        if (!digits) return "must be a whole number from 0 up, not \"" + text + "\"";
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars fails beyond 64 bits; 4294967296 parses but exceeds the default `most`.
        if (error != std::errc() || value > most)
          return "the number " + text + " is too large: the most is " + std::to_string(most);
        return {};
      },
      "NUMBER");
}
