#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

// A one-line progress bar, drawn on stderr only when it is a terminal. The total is what was
// counted beforehand; steps past it (a file added while packing) keep the bar full and the
// count at the total. Lines said while it is drawn (printLine) go above it.
class ProgressBar {
public:
  ProgressBar(std::string label, std::uint64_t total)
      : ProgressBar(std::move(label), total, stderr, wanted()) {}
  // Draws on `out` when `shown`.
  ProgressBar(std::string label, std::uint64_t total, std::FILE* out, bool shown)
      : label_(std::move(label)), total_(total), out_(out), shown_(shown) {
    if (shown_) drawing_ = this;
  }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() {
    if (drawing_ == this) drawing_ = nullptr;
    if (shown_ && drawn_) std::fputc('\n', out_);
  }

  static bool wanted() { return ::isatty(STDERR_FILENO) == 1; }

  // Writes a line on stderr, or on the stream of the bar being drawn: the bar is cleared,
  // the line written, and the bar drawn again below it.
  static void printLine(const std::string& line) {
    ProgressBar* bar = drawing_ && drawing_->drawn_ ? drawing_ : nullptr;
    std::FILE* out = bar ? bar->out_ : stderr;
    if (bar) std::fputs("\r\033[K", out);
    std::fputs((line + "\n").c_str(), out);
    if (bar) bar->draw();
    std::fflush(out);
  }

  void step() {
    const std::uint64_t next = std::min(done_ + 1, total_);
    if (next == done_ && drawn_) return;  // past the total nothing changes
    done_ = next;
    if (!shown_) return;
    const int percent = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
    if (drawn_ && percent == lastPercent_ && done_ != total_) return;
    lastPercent_ = percent;
    drawn_ = true;
    draw();
  }

private:
  void draw() {
    const int filled = lastPercent_ * kWidth / 100;
    std::fprintf(out_, "\r%s [%s%s] %llu/%llu", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(),
                 static_cast<unsigned long long>(done_), static_cast<unsigned long long>(total_));
    std::fflush(out_);
  }

  static constexpr int kWidth = 40;
  static inline ProgressBar* drawing_ = nullptr;
  std::string label_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::FILE* out_;
  int lastPercent_ = -1;
  bool shown_;
  bool drawn_ = false;
};
