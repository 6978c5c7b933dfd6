#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane {

// Every failure the program reports carries its user-facing text in what().
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Bytes that do not hold what their format says: a record cut short, a count or an offset
// that leads nowhere, a cycle. Readers throw it; callers that know the file add its name.
class FormatError : public Error {
public:
  using Error::Error;
};

// A read that would go past the end of a stream or buffer.
class ReadError : public FormatError {
public:
  ReadError() : FormatError("Read beyond end of file") {}
  using FormatError::FormatError;
};

// A file that cannot be created or replaced at all (its folder, permissions, or what stands
// at its name refuse it), as opposed to a failure while its bytes are written.
class CannotCreateFile : public Error {
public:
  using Error::Error;
};

// A name at which nothing is written because of what stands there: a symbolic link, a
// folder where a file belongs (or a file where a folder belongs), a device, a pipe, a
// socket, the very file being read, or a file without write permission for its owner.
class RefusedTarget : public CannotCreateFile {
public:
  using CannotCreateFile::CannotCreateFile;
};

// Runs `read`, which reads `file` as `kind` ("a resource container"); a FormatError comes
// out naming both: "sample.txt: not a resource container: <what the reader found>".
template <class Read>
decltype(auto) readingAs(const std::filesystem::path& file, std::string_view kind, Read&& read) {
  try {
    return read();
  } catch (const FormatError& e) {
    throw FormatError(file.string() + ": not " + std::string(kind) + ": " + e.what());
  }
}

}  // namespace tolvane
