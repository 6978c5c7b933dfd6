// tolvane-cli: the window's operations on handset resource files, for scripts.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "cli/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Tolvane: handset firmware resource files (containers, RBM, RSRC2, RSR)",
               "tolvane-cli"};
  app.set_version_flag("--version", std::string("tolvane-cli ") + TOLVANE_VERSION);
  app.require_subcommand(1);
  addContainerCommands(app);
  addRsrCommands(app);
  addRsrc2Commands(app);
  addPictureCommands(app);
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
