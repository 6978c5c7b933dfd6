#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane {

// Every failure the program reports: what is wrong (the defect) and, as far as the code that
// throws or passes it on knows, where: the file and the item of that file (an image, a frame,
// an entry, a language). Readers name the item; the caller that knows the file names it
// (inFile). Its text, what(), is "<file>: <item>: <defect>", leaving out what is not named;
// the window and the command line show it as it is.
class Error : public std::runtime_error {
public:
  explicit Error(const std::string& defect) : Error(std::string(), defect) {}
  explicit Error(const char* defect) : Error(std::string(defect)) {}
  Error(std::string item, std::string defect);

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& file() const noexcept { return file_; }  // empty until named
  const std::string& item() const noexcept { return item_; }
  const std::string& defect() const noexcept { return defect_; }

  // Names the file the failure concerns, unless one is named already.
  void setFile(const std::filesystem::path& file);
  // Names the item, unless one is named already.
  void setItem(std::string item);
  // Says that the file, read as `kind` ("a resource container"), is not one: the defect
  // becomes "not a resource container: <item>: <defect>".
  void notReadableAs(std::string_view kind);

protected:
  // A text that names its file in its own words ("Cannot open file "x". No such file or
  // directory"): the file is named, and the text is the whole message.
  struct NamedInText {};
  Error(NamedInText, const std::filesystem::path& file, std::string text);

private:
  void compose();

  std::string file_, item_, defect_, text_;
  bool fileInText_ = false;
};

// Bytes that do not hold what their format says: a record cut short, a count or an offset
// that leads nowhere, a cycle. Readers throw it; callers that know the file add its name.
class FormatError : public Error {
public:
  using Error::Error;
};

inline constexpr std::string_view kReadBeyondEnd = "Read beyond end of file";

// A read that would go past the end of a stream or buffer.
class ReadError : public FormatError {
public:
  ReadError() : FormatError(std::string(kReadBeyondEnd)) {}
  using FormatError::FormatError;
};

// A failure whose text names its file: the file layer's (it cannot be opened, read, written
// or created), a picture or PO file that cannot be taken.
class FileFailure : public Error {
public:
  FileFailure(const std::filesystem::path& file, std::string text) : Error(NamedInText{}, file, std::move(text)) {}
};

// A file that cannot be created or replaced at all (its folder, permissions, or what stands
// at its name refuse it), as opposed to a failure while its bytes are written.
class CannotCreateFile : public FileFailure {
public:
  using FileFailure::FileFailure;
};

// A name at which nothing is written because of what stands there: a symbolic link, a
// folder where a file belongs (or a file where a folder belongs), a device, a pipe, a
// socket, the very file being read, or a file without write permission for its owner.
class RefusedTarget : public CannotCreateFile {
public:
  using CannotCreateFile::CannotCreateFile;
};

// Runs `work`, which works on the bytes of `file`; an Error it throws comes out naming the
// file, and, given the `kind` the file is read as, a FormatError says the file is not one:
// "sample.txt: not a resource container: <what the reader found>". An Error that names its
// file already passes as it is.
template <class Work>
decltype(auto) inFile(const std::filesystem::path& file, std::string_view kind, Work&& work) {
  try {
    return work();
  } catch (FormatError& e) {
    if (!kind.empty() && e.file().empty()) e.notReadableAs(kind);
    e.setFile(file);
    throw;
  } catch (Error& e) {
    e.setFile(file);
    throw;
  }
}

template <class Work>
decltype(auto) inFile(const std::filesystem::path& file, Work&& work) {
  return inFile(file, std::string_view(), std::forward<Work>(work));
}

// Runs `work` on one item of a file; an Error it throws comes out naming the item.
template <class Work>
decltype(auto) inItem(std::string item, Work&& work) {
  try {
    return work();
  } catch (Error& e) {
    e.setItem(std::move(item));
    throw;
  }
}

}  // namespace tolvane
