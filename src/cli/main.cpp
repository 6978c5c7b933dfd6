// tolvane-cli: the window's operations on handset resource files, for scripts.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

#include "base/Interrupts.h"
#include "cli/Commands.h"

namespace {

// The help of the program and of each command below it, each under its whole command line,
// for the manual page.
void printEveryHelp(const CLI::App& command, const std::string& path) {
  std::cout << command.help();
  for (const CLI::App* sub : command.get_subcommands({})) {
    const std::string subPath = path + " " + sub->get_name();
    std::cout << "\n" << subPath << ":\n";
    printEveryHelp(*sub, subPath);
  }
}

}  // namespace

int main(int argc, char** argv) {
  tolvane::removeTemporariesOnInterrupt();
  CLI::App app{"Tolvane: handset firmware resource files (containers, RBM, RSRC2, RSR)",
               "tolvane-cli"};
  app.set_version_flag("--version", std::string("tolvane-cli ") + TOLVANE_VERSION);
  app.add_flag_callback(
      "--help-all",
      [&app] {
        printEveryHelp(app, "tolvane-cli");
        throw CLI::Success();
      },
      "Print the help of every command and exit");
  app.require_subcommand(1);
  addContainerCommands(app);
  addRsrCommands(app);
  addRsrTranslationCommands(app);
  addRsrc2Commands(app);
  addRsrc2RoundTripCommands(app);
  addPictureCommands(app);
  addRbmCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cerr << "tolvane-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
