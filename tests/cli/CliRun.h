#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"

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

inline std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string command = shellQuoted(program);
  for (const auto& arg : args) command += " " + shellQuoted(arg);
  return command;
}

inline int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// Runs tolvane-cli on a pseudo-terminal (util-linux `script`, part of every Debian system);
// `out` holds all it printed, stdout and stderr as the terminal showed them.
inline CliResult runCliOnTerminal(const std::vector<std::string>& args) {
  CliResult result;
  if (std::system("command -v script >/dev/null 2>&1") != 0) {
    result.err = "util-linux script, which gives the program a terminal, is not installed";
    return result;
  }
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("tolvane-cli-tty-" + std::to_string(::getpid()) + ".out");
  const std::string command = "script -qec " + shellQuoted(commandLine(TOLVANE_CLI, args)) +
                              " /dev/null >" + shellQuoted(scratch.string()) + " </dev/null";
  result.status = exitStatus(std::system(command.c_str()));
  result.out = fileText(scratch);
  std::filesystem::remove(scratch);
  return result;
}

// Runs `program` with the given arguments, and `environment` ("NAME=value ...", already
// quoted for the shell) added to its environment.
inline CliResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& environment = "") {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("tolvane-cli-run-" + std::to_string(::getpid()));
  std::string command = (environment.empty() ? "" : "env " + environment + " ") + commandLine(program, args);
  command += " >" + shellQuoted(scratch.string() + ".out") + " 2>" +
             shellQuoted(scratch.string() + ".err") + " </dev/null";
  CliResult result;
  result.status = exitStatus(std::system(command.c_str()));
  result.out = fileText(scratch.string() + ".out");
  result.err = fileText(scratch.string() + ".err");
  std::filesystem::remove(scratch.string() + ".out");
  std::filesystem::remove(scratch.string() + ".err");
  return result;
}

inline CliResult runCli(const std::vector<std::string>& args) { return runProgram(TOLVANE_CLI, args); }

// Starts `program` with the given arguments and `environment` ("NAME=value" each) added to
// its own, its output thrown away; its process id, for the caller to wait for.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  for (const auto& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
  const int nowhere = ::open("/dev/null", O_RDWR);
  ::dup2(nowhere, 0), ::dup2(nowhere, 1), ::dup2(nowhere, 2);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Waits up to 30 seconds for `path` to appear while the process `child` runs; false when
// it did not (the process is then ended).
inline bool waitForFile(const std::filesystem::path& path, pid_t child) {
  for (int tries = 0; tries < 3000; ++tries) {
    if (std::filesystem::exists(path)) return true;
    if (::waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

// Everything below `dir`, by relative path: a file's bytes, or "<folder>" for a folder and
// "<link>" for a symbolic link; so that a comparison shows any file or folder written.
inline std::map<std::string, std::string> everythingBelow(const std::filesystem::path& dir) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const auto name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) found[name] = "<link>";
    else if (entry.is_directory()) found[name] = "<folder>";
    else found[name] = fileText(entry.path());
  }
  return found;
}

}  // namespace tolvane::testing
