#include "cli/CommandGroup.h"

#include <algorithm>
#include <cctype>

namespace {

std::string subcommandNames(const CLI::App& group) {
  std::string names;
  for (const auto* sub : group.get_subcommands([](const CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + sub->get_name();
  return names;
}

}  // namespace

CLI::App* addCommandGroup(CLI::App& app, const std::string& name, const std::string& description) {
  auto* group = app.add_subcommand(name, description);
  // A word that is no subcommand lands in this hidden positional instead of being left
  // over, where CLI11 would only say that a subcommand is required.
  group
      ->add_option_function<std::string>(
          "SUBCOMMAND",
          [group](const std::string& word) {
            throw CLI::ValidationError("Unknown subcommand \"" + word + "\" of " + group->get_name() +
                                       " (one of " + subcommandNames(*group) + ")");
          })
      ->group("");
  group->callback([group] {
    if (group->get_subcommands().empty()) throw CLI::RequiredError::Subcommand(1);
  });
  return group;
}

const CLI::Validator& wholeNumber() {
  static const CLI::Validator validator(
      [](std::string& text) -> std::string {
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
          return std::isdigit(c) != 0;
        });
        return digits ? std::string() : "must be a whole number from 0 up, not \"" + text + "\"";
      },
      "NUMBER");
  return validator;
}
