#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

namespace tolvane::testing {

// The kernel resets a process's peak resident memory through this file (Linux 4.0 and later,
// in kernels built with the page monitor).
inline constexpr const char* kClearRefs = "/proc/self/clear_refs";

// Whether this kernel lets a process reset its peak memory at all.
inline bool peakCanBeReset() { return ::access(kClearRefs, F_OK) == 0; }

// How far the peak resident memory of a child process grew while it ran some work, in bytes,
// and what the work reported; `failure` says why nothing was measured.
template <class Report>
struct PeakGrowth {
  std::int64_t grown = -1;
  Report report{};
  char failure[120] = "the child process did not report";

  bool measured() const { return failure[0] == '\0'; }
};

// Makes the peak so far what is resident now; the system's reason when it cannot.
inline std::string resetPeak() {
  const int fd = ::open(kClearRefs, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open ") + kClearRefs + ": " + std::strerror(errno);
  const bool written = ::write(fd, "5", 1) == 1;
  const int error = errno;
  ::close(fd);
  if (!written) return std::string("cannot reset the peak through ") + kClearRefs + ": " + std::strerror(error);
  return {};
}

// Runs `work` in a forked child, which starts from the test's memory and resets its peak
// first, so that only what `work` adds counts, not what earlier tests left behind. A child
// that cannot reset its peak does not run `work` and says why.
template <class Report>
PeakGrowth<Report> peakGrowthOf(const std::function<Report()>& work) {
  static_assert(std::is_trivially_copyable_v<Report>, "the report crosses a pipe");
  PeakGrowth<Report> result;
  int channel[2];
  if (::pipe(channel) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string failure = resetPeak();
    std::strncpy(result.failure, failure.c_str(), sizeof result.failure - 1);
    if (result.measured()) {
      rusage before{}, after{};
      ::getrusage(RUSAGE_SELF, &before);
      result.report = work();
      ::getrusage(RUSAGE_SELF, &after);
      result.grown = (after.ru_maxrss - before.ru_maxrss) * std::int64_t{1024};
    }
    const bool sent = ::write(channel[1], &result, sizeof result) == sizeof result;
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  if (::read(channel[0], &result, sizeof result) != sizeof result) result = PeakGrowth<Report>{};
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

}  // namespace tolvane::testing
