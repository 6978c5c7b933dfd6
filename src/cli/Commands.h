#pragma once

namespace CLI {
class App;
}

// Each group of subcommands of tolvane-cli, added to the app by main.
void addContainerCommands(CLI::App& app);
void addRsrCommands(CLI::App& app);
// Adds export-po, import-po, add-lang and diff to the "rsr" group made by addRsrCommands.
void addRsrTranslationCommands(CLI::App& app);
void addRsrc2Commands(CLI::App& app);
// Adds export-gif, import-gif and import to the "rsrc2" group made by addRsrc2Commands.
void addRsrc2RoundTripCommands(CLI::App& app);
void addPictureCommands(CLI::App& app);
void addRbmCommands(CLI::App& app);
// Adds import to the "rbm" group made by addRbmCommands.
void addRbmImportCommand(CLI::App& app);
