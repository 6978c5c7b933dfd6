#pragma once

#include <stdexcept>
#include <string>

namespace tolvane {

// Every failure the program reports carries its user-facing text in what().
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A read that would go past the end of a stream or buffer.
class ReadError : public Error {
public:
  ReadError() : Error("Read beyond end of file") {}
  using Error::Error;
};

// A file that cannot be created or replaced at all (its folder, permissions, or what stands
// at its name refuse it), as opposed to a failure while its bytes are written.
class CannotCreateFile : public Error {
public:
  using Error::Error;
};

}  // namespace tolvane
