// The two calls whose working storage comes from the standard allocator
// (the walk state of mesh_reorient, the record buffer's block object of
// sort) let its std::bad_alloc through. Each operator new of the call in
// turn is made to throw; the caller's data must be intact afterwards.
#include <filum.h>

#include <cstdlib>
#include <new>

#include "common/snapshot.h"
#include "reliability/alloc_sweep.h"

namespace {

// Counts down the operator new calls of the armed thread; the one that
// reaches 0 throws. 0 means disarmed.
thread_local long t_throw_at = 0;
thread_local long t_news = 0;

}  // namespace

void* operator new(std::size_t n) {
  if (t_throw_at > 0 && ++t_news == t_throw_at) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using filum_test::Digest;
using filum_test::ids;
using filum_test::vec;

/// Makes the k-th operator new of `call` throw, for k = 1, 2, ... until a
/// run completes without reaching k; every thrown run must leave `state`
/// as `make` built it. Returns the number of operator new calls swept.
template <class Make, class Call, class State>
long sweep_new(Make make, Call call, State state) {
  for (long k = 1; k < 1000; ++k) {
    auto f = make();
    Digest before(true);
    state(f, before);
    bool threw = false;
    t_news = 0;
    t_throw_at = k;
    try {
      (void)call(f);
    } catch (std::bad_alloc const&) {
      threw = true;
    }
    t_throw_at = 0;
    Digest after(true);
    state(f, after);
    if (!threw) return k - 1;
    EXPECT_TRUE(after == before) << "data changed when operator new " << k << " threw";
  }
  ADD_FAILURE() << "no end to the operator new calls";
  return 0;
}

struct Reorient {
  tavix::dense2D<unsigned int> edges, neighbors;
};

TEST(StandardAllocationFailure, MeshReorientLeavesTheEdgesIntact) {
  auto make = [] {
    // The chain 0-1-2-3 with its middle edge reversed.
    Reorient r{tavix::dense2D<unsigned int>(2, 3), tavix::dense2D<unsigned int>(2, 3)};
    unsigned const e[6] = {0, 1, 2, 1, 2, 3};
    unsigned const nb[6] = {1, 99, 0, 2, 99, 1};
    for (int k = 0; k < 6; ++k) {
      r.edges(k % 2, k / 2) = e[k];
      r.neighbors(k % 2, k / 2) = nb[k];
    }
    return r;
  };
  long const news = sweep_new(
      make,
      [](Reorient& r) { return tavix::filum::mesh_reorient(r.edges, r.neighbors, 0, 1); },
      [](Reorient const& r, Digest& d) { d.add(r.edges).add(r.neighbors); });
  EXPECT_GE(news, 1);
  Reorient r = make();
  EXPECT_EQ(tavix::filum::mesh_reorient(r.edges, r.neighbors, 0, 1), 1);
}

struct Records {
  tavix::dense1D<double, 8> keys;
  tavix::dense1D<unsigned int, 8> values;
};

TEST(StandardAllocationFailure, SortLeavesTheRecordsIntact) {
  long const news = sweep_new(
      [] { return Records{vec<double>({0.5, 0.1, 0.5, -2}), ids({7, 9, 3, 4})}; },
      [](Records& r) { return tavix::filum::sort(r.keys, r.values); },
      [](Records const& r, Digest& d) { d.add(r.keys).add(r.values); });
  EXPECT_GE(news, 1);
}

}  // namespace
