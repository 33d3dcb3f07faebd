// The task runner of the network mesher: POSIX threads, whose creation
// reports failure by its return value (the library throws nothing), one
// shared counter from which each thread takes the next task, and one word
// that keeps the lowest failing task with its status.
#include "network/detail/parallel_tasks.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tavix::filum::detail {
namespace {

// Threads beyond this count would only wait on one another for the counter.
constexpr unsigned kMostThreads = 256;
constexpr std::uint64_t kNoFailure = ~std::uint64_t{0};

struct shared_run {
  task_function task = nullptr;
  void* context = nullptr;
  std::size_t n = 0;
  std::atomic<std::size_t> next{0};
  // Index (high 32 bits) and status (low 32 bits) of the lowest failing task.
  std::atomic<std::uint64_t> failure{kNoFailure};
};

std::uint64_t pack(std::size_t index, int status) {
  return (static_cast<std::uint64_t>(index) << 32) | static_cast<std::uint32_t>(status);
}

void record_failure(shared_run& run, std::size_t index, int status) {
  std::uint64_t const mine = pack(index, status);
  std::uint64_t seen = run.failure.load();
  while (mine < seen && !run.failure.compare_exchange_weak(seen, mine)) {
  }
}

void work(shared_run& run) {
  for (;;) {
    std::size_t const i = run.next.fetch_add(1);
    if (i >= run.n) return;
    // A task above a failure is skipped: the result is that failure anyway.
    std::uint64_t const failure = run.failure.load();
    if (failure != kNoFailure && i > (failure >> 32)) continue;
    int const st = run.task(run.context, i);
    if (st != 0) record_failure(run, i, st);
  }
}

void* worker_main(void* run) {
  work(*static_cast<shared_run*>(run));
  return nullptr;
}

}  // namespace

int run_tasks(unsigned threads, std::size_t n, task_function task, void* context) {
  if (threads <= 1 || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) {
      int const st = task(context, i);
      if (st != 0) return st;
    }
    return 0;
  }
  shared_run run;
  run.task = task;
  run.context = context;
  run.n = n;
  unsigned const helpers = static_cast<unsigned>(
      std::min<std::size_t>(std::min<std::size_t>(threads, kMostThreads), n) - 1);
  pthread_t ids[kMostThreads];
  unsigned started = 0;
  while (started < helpers && pthread_create(&ids[started], nullptr, worker_main, &run) == 0)
    ++started;
  work(run);
  for (unsigned t = 0; t < started; ++t) pthread_join(ids[t], nullptr);
  std::uint64_t const failure = run.failure.load();
  if (failure == kNoFailure) return 0;
  return static_cast<int>(static_cast<std::uint32_t>(failure & 0xffffffffu));
}

}  // namespace tavix::filum::detail
