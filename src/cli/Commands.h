#pragma once

namespace CLI {
class App;
}

// Each group of subcommands of tolvane-cli, added to the app by main.
void addContainerCommands(CLI::App& app);
void addRsrCommands(CLI::App& app);
void addRsrc2Commands(CLI::App& app);
void addPictureCommands(CLI::App& app);
