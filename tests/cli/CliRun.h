#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Runs the built tolvane-cli with the given arguments and collects what it printed.
namespace tolvane::testing {

struct CliResult {
  int status = -1;
  std::string out, err;
};

inline std::string shellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string cliCommand(const std::vector<std::string>& args) {
  std::string command = shellQuoted(TOLVANE_CLI);
  for (const auto& arg : args) command += " " + shellQuoted(arg);
  return command;
}

// Runs tolvane-cli on a pseudo-terminal (util-linux `script`); returns all it printed, or
// nullopt when `script` is not there.
inline std::optional<std::string> runCliOnTerminal(const std::vector<std::string>& args) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) return std::nullopt;
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("tolvane-cli-tty-" + std::to_string(::getpid()) + ".out");
  const std::string command = "script -qec " + shellQuoted(cliCommand(args)) + " /dev/null >" +
                              shellQuoted(scratch.string()) + " </dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  const auto printed = fileText(scratch);
  std::filesystem::remove(scratch);
  return printed;
}

inline CliResult runCli(const std::vector<std::string>& args) {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("tolvane-cli-run-" + std::to_string(::getpid()));
  std::string command = cliCommand(args);
  command += " >" + shellQuoted(scratch.string() + ".out") + " 2>" +
             shellQuoted(scratch.string() + ".err") + " </dev/null";
  const int raw = std::system(command.c_str());
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = fileText(scratch.string() + ".out");
  result.err = fileText(scratch.string() + ".err");
  std::filesystem::remove(scratch.string() + ".out");
  std::filesystem::remove(scratch.string() + ".err");
  return result;
}

}  // namespace tolvane::testing
