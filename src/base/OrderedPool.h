#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/Interrupts.h"

// Work items 0..count-1 done by a few threads ahead of one consumer that takes the results
// in order, each once. The threads run at most `ahead` items past the consumer, and stop
// taking new ones while the results waiting weigh `budget` or more; they stop for good when
// the pool goes, whatever made the consumer stop. They keep SIGINT and SIGTERM held, so that
// an interrupt is handled by the consumer's thread.
//
// A thread takes a run of `batch` items at a time and hands their results over together:
// one lock and at most one wake-up a run instead of one an item, which is most of the cost
// when the items are small (a small file each).
namespace tolvane {

template <class Result>
class OrderedPool {
public:
  struct Outcome {
    Result result{};
    std::exception_ptr failure;  // what the item threw
  };
  // Called on one of the threads, numbered from 0.
  using Work = std::function<Result(std::size_t index, unsigned thread)>;
  using Weight = std::function<std::uint64_t(const Result&)>;

  OrderedPool(unsigned threads, std::size_t count, std::size_t ahead, std::size_t batch, Work work,
              Weight weight = {}, std::uint64_t budget = std::numeric_limits<std::uint64_t>::max())
      : count_(count),
        batch_(std::clamp<std::size_t>(batch, 1, ahead)),
        work_(std::move(work)),
        weight_(std::move(weight)),
        budget_(budget),
        ring_(ahead) {
    const InterruptsHeld held;  // inherited by each thread, which keeps it
    try {
      for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(i); });
    } catch (...) {
      stop();
      throw;
    }
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;
  ~OrderedPool() { stop(); }

  // The outcome of item `index`, waiting for it; the next one to take.
  Outcome take(std::size_t index) {
    std::unique_lock lock(mutex_);
    auto& slot = ring_[index % ring_.size()];
    awaited_ = index;
    ready_.wait(lock, [&] { return slot.ready; });
    slot.ready = false;
    held_ -= slot.weight;
    taken_ = index + 1;
    Outcome outcome = std::move(slot.outcome);
    // Idle threads are woken once a quarter of the room (or a run) is free, not for every
    // item; at the latest when the next item to take is the next to do, or they would wait
    // for each other for ever.
    const bool wake = idle_ > 0 && mayTakeMore(std::min(std::max(ring_.size() / 4, batch_), ring_.size() - 1));
    lock.unlock();
    if (wake) room_.notify_all();
    return outcome;
  }

private:
  struct Slot {
    bool ready = false;
    std::uint64_t weight = 0;
    Outcome outcome;
  };

  // Whether a thread may take a run of items now, leaving `slack` more free.
  bool mayTakeMore(std::size_t slack) const {
    return next_ < count_ && next_ + slack < taken_ + ring_.size() && held_ < budget_;
  }

  void run(unsigned thread) {
    std::vector<Slot> done;
    done.reserve(batch_);
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!stopping_ && next_ < count_ && !mayTakeMore(0)) {
        ++idle_;
        room_.wait(lock);
        --idle_;
      }
      if (stopping_ || next_ >= count_) return;
      const std::size_t first = next_;
      const std::size_t end = std::min({count_, first + batch_, taken_ + ring_.size()});
      next_ = end;
      lock.unlock();
      done.clear();
      for (std::size_t index = first; index < end && !stopping_; ++index) done.push_back(perform(index, thread));
      lock.lock();
      for (std::size_t i = 0; i < done.size(); ++i) {
        held_ += done[i].weight;
        ring_[(first + i) % ring_.size()] = std::move(done[i]);
      }
      if (awaited_ >= first && awaited_ < first + done.size()) ready_.notify_one();
    }
  }

  Slot perform(std::size_t index, unsigned thread) {
    Outcome outcome;
    try {
      outcome.result = work_(index, thread);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    const std::uint64_t weight = weight_ && !outcome.failure ? weight_(outcome.result) : 0;
    return {true, weight, std::move(outcome)};
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

  const std::size_t count_;
  const std::size_t batch_;
  const Work work_;
  const Weight weight_;
  const std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable ready_;  // the consumer waits for its item
  std::condition_variable room_;   // the threads wait for room ahead of it
  std::vector<Slot> ring_;         // item i in ring_[i % size]
  std::size_t next_ = 0;    // the next item a thread takes
  std::size_t taken_ = 0;   // the next item the consumer takes
  std::uint64_t held_ = 0;  // the weight of the results waiting
  std::size_t awaited_ = std::numeric_limits<std::size_t>::max();  // the item the consumer waits for
  unsigned idle_ = 0;       // threads waiting for room
  std::atomic<bool> stopping_ = false;  // also read between the items of a run
  std::vector<std::thread> threads_;
};

}  // namespace tolvane
