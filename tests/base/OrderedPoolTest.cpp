// OrderedPool: items done on a few threads in runs, taken by one consumer in order.
#include "base/OrderedPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

// Every item taken once, in order, with the result of its own work, whatever the number of
// items against the run length and the room ahead.
TEST(OrderedPool, EveryItemIsTakenInOrderWithItsOwnResult) {
  struct Case {
    std::size_t count, ahead, batch;
  };
  for (const auto& c : {Case{0, 4, 2}, Case{1, 4, 16}, Case{1000, 256, 16}, Case{997, 7, 3}, Case{50, 1, 1},
                        Case{64, 8, 8}}) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.ahead) + " ahead, runs of " +
                 std::to_string(c.batch));
    std::atomic<std::size_t> calls = 0;
    OrderedPool<std::size_t> pool(2, c.count, c.ahead, c.batch, [&](std::size_t index, unsigned thread) {
      EXPECT_LT(thread, 2u);
      ++calls;
      return index * 3 + 1;
    });
    for (std::size_t i = 0; i < c.count; ++i) {
      const auto outcome = pool.take(i);
      ASSERT_FALSE(outcome.failure);
      ASSERT_EQ(outcome.result, i * 3 + 1);
    }
    EXPECT_EQ(calls, c.count);
  }
}

// A failed item is reported at its place; the items of its run and after it are not lost.
TEST(OrderedPool, AFailureIsTakenAtItsItemAndTheOthersGoOn) {
  OrderedPool<int> pool(2, 40, 16, 8, [](std::size_t index, unsigned) {
    if (index == 13) throw std::runtime_error("item 13");
    return static_cast<int>(index);
  });
  for (std::size_t i = 0; i < 40; ++i) {
    const auto outcome = pool.take(i);
    if (i == 13) {
      ASSERT_TRUE(outcome.failure);
      EXPECT_THROW(std::rethrow_exception(outcome.failure), std::runtime_error);
    } else {
      ASSERT_FALSE(outcome.failure) << i;
      EXPECT_EQ(outcome.result, static_cast<int>(i));
    }
  }
}

// The threads never run further ahead of the consumer than the room given, nor past the
// weight budget by more than one run.
TEST(OrderedPool, TheThreadsStayWithinTheRoomAndTheBudget) {
  constexpr std::size_t kAhead = 12, kBatch = 4, kBudget = 5;
  std::atomic<std::size_t> taken = 0, furthest = 0;
  std::atomic<std::size_t> weight = 0, heaviest = 0;
  OrderedPool<int> pool(
      2, 200, kAhead, kBatch,
      [&](std::size_t index, unsigned) {
        furthest = std::max<std::size_t>(furthest, index + 1 - taken);
        heaviest = std::max<std::size_t>(heaviest, ++weight);
        return 1;
      },
      [](const int& result) { return std::uint64_t(result); }, kBudget);
  for (std::size_t i = 0; i < 200; ++i) {
    std::this_thread::yield();
    ++taken;  // counted before the take, so that a thread never sees fewer than the pool does
    ASSERT_EQ(pool.take(i).result, 1);
    --weight;
  }
  EXPECT_LE(furthest, kAhead);
  EXPECT_LE(heaviest, kBudget + 2 * kBatch);  // each of the two threads may finish its run
}

// A consumer that stops early: the pool ends without waiting for items nobody takes.
TEST(OrderedPool, APoolLeftEarlyEndsItsThreads) {
  std::atomic<std::size_t> calls = 0;
  {
    OrderedPool<int> pool(2, 1'000'000, 64, 16, [&](std::size_t, unsigned) {
      ++calls;
      return 0;
    });
    pool.take(0);
  }
  EXPECT_LT(calls, 1'000'000u);
}

}  // namespace
}  // namespace tolvane
