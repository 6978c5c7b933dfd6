/*
 * Keeps the parts of an error message apart and has compose rebuild the full text after each
 * change.
 */
#include "base/Errors.h"

namespace tolvane {

// The base class is initialised first, so it copies the defect before the member moves it away.
Error::Error(std::string item, std::string defect)
    : std::runtime_error(defect), item_(std::move(item)), defect_(std::move(defect)) {
  compose();
}

Error::Error(NamedInText, const std::filesystem::path& file, std::string text)
    : std::runtime_error(text), file_(file.string()), defect_(std::move(text)), fileInText_(true) {
  compose();
}

void Error::setFile(const std::filesystem::path& file) {
  // The first name given wins, so outer callers cannot overwrite it.
  if (!file_.empty()) return;
  file_ = file.string();
  compose();
}

void Error::setItem(std::string item) {
  if (!item_.empty()) return;
  item_ = std::move(item);
  compose();
}

void Error::notReadableAs(std::string_view kind) {
  defect_ = "not " + std::string(kind) + ": " + (item_.empty() ? "" : item_ + ": ") + defect_;
  // The item is now part of the defect; left in place, compose would print it twice.
  item_.clear();
  compose();
}

void Error::compose() {
  text_.clear();
  if (!file_.empty() && !fileInText_) text_ = file_ + ": ";
  if (!item_.empty()) text_ += item_ + ": ";
  text_ += defect_;
}

}  // namespace tolvane
