#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
public:
  ProgressBar(std::string label, std::uint64_t total)
      : label_(std::move(label)), total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() {
    if (shown_ && drawn_) std::fputc('\n', stderr);
  }

  static bool wanted() { return ::isatty(STDERR_FILENO) == 1; }

  void step() {
    ++done_;
    if (!shown_) return;
    const int percent = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
    if (drawn_ && percent == lastPercent_ && done_ != total_) return;
    lastPercent_ = percent;
    drawn_ = true;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %llu/%llu", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(),
                 static_cast<unsigned long long>(done_), static_cast<unsigned long long>(total_));
    std::fflush(stderr);
  }

private:
  static constexpr int kWidth = 40;
  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  int lastPercent_ = -1;
  bool shown_;
  bool drawn_ = false;
};
