#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

// What an interrupt (SIGINT, SIGTERM) may find while a file is being written: the named
// temporary files alive then are removed before the program ends as the signal says.
namespace tolvane {

// Installs, once at the program's start, the handler that removes the named temporary files
// alive and then ends the program by the signal's default action. A signal that the program
// was started to ignore, or that has another handler already, keeps it.
void removeTemporariesOnInterrupt();

// Holds SIGINT and SIGTERM back while it lives, in every thread (the calling thread blocks
// them; another thread's handler defers them): an interrupt that comes meanwhile acts when the
// last one held goes, so that the steps taken under it run to their end.
class InterruptsHeld {
public:
  InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld();

private:
  sigset_t previous_;
};

// A named temporary file `name` in the folder open as `folder`, made by the caller while
// interrupts are held. It is removed when the object goes, unless it was renamed into place
// (consumed), and by the handler should an interrupt come first. The folder's descriptor
// stays open while the object lives.
class NamedTemporary {
public:
  NamedTemporary(int folder, std::string name);
  NamedTemporary(const NamedTemporary&) = delete;
  NamedTemporary& operator=(const NamedTemporary&) = delete;
  ~NamedTemporary();

  const std::string& name() const noexcept { return name_; }
  // The file has taken another name: nothing is left to remove.
  void consumed() noexcept;

private:
  int folder_;
  std::string name_;
  std::ptrdiff_t slot_;  // in the handler's list, or -1 when the list was full
};

// A short name of its own for a temporary file (".tolvane-" and six random letters or
// digits), so that a target of the longest name a folder allows can be replaced all the same.
std::string temporaryName();

}  // namespace tolvane
