// Running jobs from many threads at once against a single-threaded reference.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "reliability/alloc_sweep.h"

namespace filum_test {

/// One call on shared read-only inputs into outputs of its own; returns the
/// digest of its status and outputs.
struct Job {
  std::string name;
  std::function<Digest()> run;
};

/// Runs every job once alone for a reference, then from `threads` threads at
/// once, each thread `rounds` times through all jobs starting at a different
/// job, and expects every result to equal the reference.
inline void run_concurrently(std::vector<Job> const& jobs, unsigned threads,
                             unsigned rounds) {
  std::vector<Digest> reference;
  for (Job const& job : jobs) reference.push_back(job.run());

  std::atomic<unsigned> ready{0};
  std::vector<std::vector<std::string>> mismatches(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Start together so that the calls really overlap.
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (unsigned r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          std::size_t const j = (i + t) % jobs.size();
          if (jobs[j].run() != reference[j]) mismatches[t].push_back(jobs[j].name);
        }
    });
  }
  for (std::thread& th : pool) th.join();
  for (unsigned t = 0; t < threads; ++t)
    for (std::string const& name : mismatches[t])
      ADD_FAILURE() << name << ": thread " << t << " differs from the single-threaded run";
}

}  // namespace filum_test
