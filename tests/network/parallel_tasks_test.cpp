// The task runner: every task once whatever the thread count, and the
// status of the lowest failing task, as a serial loop would return it.
#include "network/detail/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>

using tavix::filum::detail::run_tasks;

namespace {

// Both tests give each task index its own atomic counter, run the tasks at several thread counts,
// and read the counters once run_tasks has returned, so a skipped or repeated index shows up by
// number.
TEST(RunTasks, EveryTaskRunsOnceWhateverTheThreadCount) {
  for (unsigned threads : {0u, 1u, 2u, 3u, 8u, 1000u}) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 5000u}) {
      SCOPED_TRACE("threads=" + std::to_string(threads) + " n=" + std::to_string(n));
      // The extra slot at index n has no task, so a call one past the end is counted there instead
      // of writing outside the array.
      std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[n + 1]);
      for (std::size_t i = 0; i <= n; ++i) runs[i] = 0;
      auto task = [&](std::size_t i) {
        runs[i].fetch_add(1);
        return 0;
      };
      EXPECT_EQ(run_tasks(threads, n, task), 0);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
      EXPECT_EQ(runs[n].load(), 0);
    }
  }
}

TEST(RunTasks, TheLowestFailureIsReturnedAndEveryTaskBelowItRan) {
  struct Case {
    std::set<std::size_t> failing;
  };
  // The set sorts its indices, so {400, 17, 950} has 17 as its first failure and expects status
  // -18.
  Case const cases[] = {{{0}}, {{999}}, {{400, 17, 950}}, {{3, 4, 5, 6, 7, 8}}};
  for (Case const& c : cases) {
    for (unsigned threads : {1u, 2u, 5u, 16u}) {
      SCOPED_TRACE("threads=" + std::to_string(threads) + " first failing " +
                   std::to_string(*c.failing.begin()));
      std::size_t const n = 1000;
      std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[n]);
      for (std::size_t i = 0; i < n; ++i) runs[i] = 0;
      auto task = [&](std::size_t i) {
        runs[i].fetch_add(1);
        // The status encodes the index, and the extra -1 keeps a failure of task 0 distinct from
        // success.
        return c.failing.count(i) ? -static_cast<int>(i) - 1 : 0;
      };
      std::size_t const first = *c.failing.begin();
      EXPECT_EQ(run_tasks(threads, n, task), -static_cast<int>(first) - 1);
      for (std::size_t i = 0; i < first; ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
      // Tasks above the first failure may be skipped, but none may run twice.
      for (std::size_t i = 0; i < n; ++i) ASSERT_LE(runs[i].load(), 1) << "task " << i;
    }
  }
}

}  // namespace
