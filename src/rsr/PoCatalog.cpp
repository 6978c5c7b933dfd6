/*
 * Puts the problems of a refused PO file in line order and joins them under a count into the
 * message of the exception, which also keeps the list.
 */
#include "rsr/PoCatalog.h"

#include <algorithm>

namespace tolvane {
namespace {

std::vector<PoProblem>& sortByLine(std::vector<PoProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const PoProblem& a, const PoProblem& b) { return a.line < b.line; });
  return problems;
}

std::string describe(const std::string& fileName, const std::vector<PoProblem>& problems) {
  std::string text = fileName + ": " + std::to_string(problems.size()) +
                     (problems.size() == 1 ? " problem" : " problems") + ", nothing imported";
  for (const auto& problem : problems) {
    text += '\n';
    text += fileName;
    if (problem.line) text += ':' + std::to_string(problem.line);
    text += ": ";
    text += problem.text;
  }
  return text;
}

}  // namespace

// The base class is built first, so sortByLine has already ordered the by-value parameter in place
// when it moves into problems_.
PoRefused::PoRefused(const std::string& fileName, std::vector<PoProblem> problems)
    : FileFailure(fileName, describe(fileName, sortByLine(problems))), problems_(std::move(problems)) {}

}  // namespace tolvane
