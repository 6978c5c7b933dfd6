// tolvane-cli: the window's operations on handset resource files, for scripts.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

#include "base/Interrupts.h"
#include "base/MemoryReuse.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Report.h"

namespace {

using namespace tolvane::cli;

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

int usageError(const std::string& text) {
  std::cerr << "tolvane-cli: " << text << "\nRun with --help for more information.\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  tolvane::keepFreedMemoryForReuse();
  tolvane::removeTemporariesOnInterrupt();
  CLI::App app{"Tolvane: handset firmware resource files (containers, RBM, RSRC2, RSR)",
               "tolvane-cli"};
  app.set_version_flag("--version", std::string("tolvane-cli ") + TOLVANE_VERSION);
  app.add_flag_callback(
      "--help-all",
      [&app] {
        // The exit statuses close the whole text, as they close the manual page made from it.
        app.footer("");
        printEveryHelp(app, "tolvane-cli");
        std::cout << "\n" << kExitStatusHelp;
        throw CLI::Success();
      },
      "Print the help of every command and exit");
  app.add_flag("-q,--quiet", quiet(), "Do not name the files written (anywhere on the line)");
  app.require_subcommand(1);
  // -q may follow the command's own words.
  app.fallthrough();
  addContainerCommands(app);
  addRsrCommands(app);
  addRsrTranslationCommands(app);
  addRsrc2Commands(app);
  addRsrc2RoundTripCommands(app);
  addPictureCommands(app);
  addRbmCommands(app);
  addRbmImportCommand(app);
  // Set after the commands, which would take it over, so that it ends the program's help only.
  app.footer(kExitStatusHelp);
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // the command has said why
  } catch (const CLI::RequiredError& e) {
    if (const auto missing = missingCommand(app)) return usageError(*missing);
    return usageError(e.what());
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    return usageError(e.what());
  } catch (const std::exception& e) {
    std::cerr << "tolvane-cli: " << e.what() << '\n';
    return kExitFailed;
  }
  return kExitDone;
}
