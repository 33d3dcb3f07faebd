// Distribution laws along a length: each law solved and filled with the
// abscissae of n cells, and mesh_segment placing the same as 2D points,
// beside extrude_translate by count on the same number of nodes, the
// straight line of evenly spaced points the laws should cost no more than
// twice of. Built as its own program on the library's objects, since the
// laws are internal routines.
#include <filum.h>
#include <filum_laws.h>

#include <cmath>
#include <cstdint>

#include "common/bench_support.h"
#include "distribution/detail/bump_law.h"
#include "distribution/detail/cosine_law.h"
#include "distribution/detail/geometric_law.h"
#include "distribution/detail/tanh_law.h"
#include "distribution/detail/uniform_law.h"

namespace filum_bench {
namespace {

namespace d = tavix::filum::detail;

enum class law { uniform, geometric_count, geometric_ratio, tanh_count, bump, cosine };

// Solves the law for about n cells on a unit length; fills x (n + 1
// entries, reserved) and returns the cell count, 0 on a refusal.
std::uint64_t solve_and_fill(law which, std::uint64_t n, Vec& x) {
  double const length = 1;
  d::law_summary s;
  auto room = [&](std::uint64_t cells) {
    return x.resize(static_cast<std::size_t>(cells + 1)) ? cells : 0;
  };
  switch (which) {
    case law::uniform: {
      d::uniform_law u;
      u.count = n;
      if (d::solve_uniform(u, length, s) != d::law_fault::none || !room(s.cells)) return 0;
      d::fill_uniform(s, length, x.data());
      return s.cells;
    }
    case law::geometric_count:
    case law::geometric_ratio: {
      d::geometric_law g;
      g.first = 0.1 / static_cast<double>(n);
      if (which == law::geometric_count) {
        g.count = n;
      } else {
        // The ratio whose least count from this first cell is about n.
        g.ratio = 1 + 2.0 * std::log(20.0) / static_cast<double>(n);
      }
      d::geometric_solution gs;
      if (d::solve_geometric(g, length, gs) != d::law_fault::none || !room(gs.summary.cells))
        return 0;
      d::fill_geometric(g, gs, length, x.data());
      return gs.summary.cells;
    }
    case law::tanh_count: {
      d::tanh_law t;
      t.first = 0.01 / static_cast<double>(n);
      t.last = 0.02 / static_cast<double>(n);
      t.count = n;
      d::tanh_solution ts;
      if (d::solve_tanh(t, length, ts) != d::law_fault::none || !room(n)) return 0;
      d::fill_tanh(ts, length, x.data());
      return n;
    }
    case law::bump: {
      d::bump_law b{n, 0.1};
      if (d::solve_bump(b, length, s) != d::law_fault::none || !room(n)) return 0;
      d::fill_bump(b, s, length, x.data());
      return n;
    }
    case law::cosine:
      if (d::solve_cosine(n, length, s) != d::law_fault::none || !room(n)) return 0;
      d::fill_cosine(s, length, x.data());
      return n;
  }
  return 0;
}

template <law which>
void BM_abscissae(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  run_calls(state, n, 2, n, [] { return Vec(); }, [&](Vec& x) {
    std::uint64_t const cells = solve_and_fill(which, n, x);
    if (cells == 0) state.SkipWithError("law refused");
    return static_cast<std::size_t>(cells + 1);
  });
}

// The public law for about n cells of a unit length, as the segment mesher
// takes it.
tavix::filum::distribution_law public_law(law which, std::uint64_t n) {
  namespace f = tavix::filum;
  f::distribution_law d;
  double const nd = static_cast<double>(n);
  d.count = static_cast<unsigned>(n);
  switch (which) {
    case law::uniform:
      d.kind = f::law_kind::uniform;
      break;
    case law::geometric_count:
      d.kind = f::law_kind::geometric;
      d.first = 0.1 / nd;
      break;
    case law::geometric_ratio:
      d.kind = f::law_kind::geometric;
      d.first = 0.1 / nd;
      d.count = 0;
      d.ratio = 1 + 2.0 * std::log(20.0) / nd;
      break;
    case law::tanh_count:
      d.kind = f::law_kind::tanh;
      d.first = 0.01 / nd;
      d.last = 0.02 / nd;
      break;
    case law::bump:
      d.kind = f::law_kind::bump;
      d.coefficient = 0.1;
      break;
    case law::cosine:
      d.kind = f::law_kind::cosine;
      break;
  }
  return d;
}

// mesh_segment: the law's nodes as new points of a fresh 2D matrix, on the
// unit segment along (0.6, 0.8), as extrude_translate places its own.
template <law which>
void BM_segment(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  struct Outputs {
    Pos pos;
    Ids indices;
  };
  tavix::filum::distribution_law const d = public_law(which, n);
  run_calls(state, n, 2, n, [] { return Outputs(); }, [&](Outputs& o) {
    tavix::filum::law_report r;
    tavix::vector_fixed<double, 2> const a(0.0, 0.0), b(0.6, 0.8);
    if (tavix::filum::mesh_segment(o.pos, a, b, d, o.indices, r) != 0)
      state.SkipWithError("mesh_segment failed");
    return o.pos.cols();
  });
}

void BM_extrude_count(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  struct Outputs {
    Pos pos;
    Ids indices;
  };
  run_calls(state, n, 2, n, [] { return Outputs(); }, [&](Outputs& o) {
    tavix::vector_fixed<double, 2> const P0(0.0, 0.0), V(0.6, 0.8);
    if (tavix::filum::extrude_translate(o.pos, P0, V, static_cast<unsigned>(n), o.indices) != 0)
      state.SkipWithError("extrude_translate failed");
    return o.pos.cols();
  });
}

#define FILUM_LAW_BENCH(fn, name) \
  BENCHMARK(fn)->Name(name)->Apply(decades_to_1e7)->UseManualTime()->Complexity()

FILUM_LAW_BENCH(BM_extrude_count, "laws/extrude_translate_2d_count");
FILUM_LAW_BENCH(BM_abscissae<law::uniform>, "laws/uniform/abscissae");
FILUM_LAW_BENCH(BM_abscissae<law::geometric_count>, "laws/geometric_count/abscissae");
FILUM_LAW_BENCH(BM_abscissae<law::geometric_ratio>, "laws/geometric_ratio/abscissae");
FILUM_LAW_BENCH(BM_abscissae<law::tanh_count>, "laws/tanh_count/abscissae");
FILUM_LAW_BENCH(BM_abscissae<law::bump>, "laws/bump/abscissae");
FILUM_LAW_BENCH(BM_abscissae<law::cosine>, "laws/cosine/abscissae");
FILUM_LAW_BENCH(BM_segment<law::uniform>, "laws/uniform/segment2d");
FILUM_LAW_BENCH(BM_segment<law::geometric_count>, "laws/geometric_count/segment2d");
FILUM_LAW_BENCH(BM_segment<law::geometric_ratio>, "laws/geometric_ratio/segment2d");
FILUM_LAW_BENCH(BM_segment<law::tanh_count>, "laws/tanh_count/segment2d");
FILUM_LAW_BENCH(BM_segment<law::bump>, "laws/bump/segment2d");
FILUM_LAW_BENCH(BM_segment<law::cosine>, "laws/cosine/segment2d");

}  // namespace
}  // namespace filum_bench
