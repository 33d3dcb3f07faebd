// Running independent tasks 0 .. n-1 on several threads, with a result that
// cannot depend on their number: each task writes only its own slot, and the
// status returned is the one of the lowest failing task, as a serial loop
// would stop at. Threads are started only when more than one is asked for;
// a thread that cannot be started leaves its share to the others (the
// calling thread always works), so running out of threads slows the call
// down but never fails it.
#pragma once

#include <cstddef>

namespace tavix::filum::detail {

/// A task: its index in, a status out (0 for success).
using task_function = int (*)(void* context, std::size_t index);

/// Runs task(context, i) for every i in [0, n) on at most `threads` threads
/// (0 or 1: on the calling thread alone, in order; n below 2^32). After a
/// failure, tasks of higher index may be skipped; every task of lower index
/// has run.
/// Returns 0, or the status of the lowest-indexed failing task.
int run_tasks(unsigned threads, std::size_t n, task_function task, void* context);

/// Convenience form for a callable f(std::size_t) -> int.
template <class F>
int run_tasks(unsigned threads, std::size_t n, F& f) {
  return run_tasks(
      threads, n, [](void* c, std::size_t i) { return (*static_cast<F*>(c))(i); }, &f);
}

}  // namespace tavix::filum::detail
