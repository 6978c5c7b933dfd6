#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <type_traits>

namespace tolvane::testing {

// How far the peak resident memory of a child process grew while it ran some work, in bytes
// (-1 when the child did not report), and what the work reported.
template <class Report>
struct PeakGrowth {
  std::int64_t grown = -1;
  Report report{};
};

// Runs `work` in a forked child, which starts from the test's memory, so that only what
// `work` adds counts, not what earlier tests left behind.
template <class Report>
PeakGrowth<Report> peakGrowthOf(const std::function<Report()>& work) {
  static_assert(std::is_trivially_copyable_v<Report>, "the report crosses a pipe");
  PeakGrowth<Report> result;
  int channel[2];
  if (::pipe(channel) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak so far becomes what is resident now
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    result.report = work();
    ::getrusage(RUSAGE_SELF, &after);
    result.grown = (after.ru_maxrss - before.ru_maxrss) * std::int64_t{1024};
    const bool sent = ::write(channel[1], &result, sizeof result) == sizeof result;
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  if (::read(channel[0], &result, sizeof result) != sizeof result) result.grown = -1;
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

}  // namespace tolvane::testing
