// Straight and circular lines of new nodes: extrude_translate and
// extrude_rotate from a point into an empty coordinates matrix, by count and
// graded between two sizes. The input is a single point, so the floor is
// taken over a polyline of as many nodes as the call produces.
#include "common/bench_support.h"

namespace filum_bench {
namespace {

using V2 = tavix::vector_fixed<double, 2>;
using V3 = tavix::vector_fixed<double, 3>;
using tavix::filum::extrude_rotate;
using tavix::filum::extrude_translate;

struct Outputs {
  Pos pos;
  Ids indices;
};

Outputs empty_outputs() { return {}; }

/// Sizes that grade a path of length L from h to 10 h in about n elements:
/// the logarithmic mean of h and 10 h is 9 h / ln 10.
double graded_start_size(double L, std::size_t n) {
  return L * std::log(10.0) / (9.0 * static_cast<double>(n));
}

template <int dim, bool graded>
void BM_translate(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  unsigned const nefs = static_cast<unsigned>(n);
  double const h0 = graded_start_size(1.0, n);
  run_calls(state, n, dim, n, empty_outputs, [&](Outputs& o) {
    int st;
    if constexpr (dim == 2) {
      V2 const P0(0.0, 0.0), V(0.6, 0.8);
      st = graded ? extrude_translate(o.pos, P0, V, h0, 10 * h0, false, o.indices)
                  : extrude_translate(o.pos, P0, V, nefs, o.indices);
    } else {
      V3 const P0(0.0, 0.0, 0.0), V(0.0, 0.6, 0.8);
      st = graded ? extrude_translate(o.pos, P0, V, h0, 10 * h0, false, o.indices)
                  : extrude_translate(o.pos, P0, V, nefs, o.indices);
    }
    if (st != 0) state.SkipWithError("extrude_translate failed");
    return o.pos.cols();
  });
}

template <int dim, bool graded>
void BM_rotate(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  unsigned const nefs = static_cast<unsigned>(n);
  double const h0 = graded_start_size(2 * kPi, n);
  run_calls(state, n, dim, n, empty_outputs, [&](Outputs& o) {
    int st;
    if constexpr (dim == 2) {
      V2 const P0(1.0, 0.0), C(0.0, 0.0);
      st = graded ? extrude_rotate(o.pos, P0, C, 2 * kPi, h0, 10 * h0, false, o.indices)
                  : extrude_rotate(o.pos, P0, C, 2 * kPi, nefs, o.indices);
    } else {
      V3 const P0(1.0, 0.0, 0.0), C(0.0, 0.0, 0.0), W(0.0, 0.0, 2 * kPi);
      st = graded ? extrude_rotate(o.pos, P0, C, W, h0, 10 * h0, false, o.indices)
                  : extrude_rotate(o.pos, P0, C, W, nefs, o.indices);
    }
    if (st != 0) state.SkipWithError("extrude_rotate failed");
    return o.pos.cols();
  });
}

#define FILUM_EXTRUDE_BENCH(fn, name) \
  BENCHMARK(fn)->Name(name)->Apply(decades_to_1e7)->UseManualTime()->Complexity()

FILUM_EXTRUDE_BENCH((BM_translate<2, false>), "extrude_translate/2d_count");
FILUM_EXTRUDE_BENCH((BM_translate<2, true>), "extrude_translate/2d_graded");
FILUM_EXTRUDE_BENCH((BM_translate<3, false>), "extrude_translate/3d_count");
FILUM_EXTRUDE_BENCH((BM_translate<3, true>), "extrude_translate/3d_graded");
FILUM_EXTRUDE_BENCH((BM_rotate<2, false>), "extrude_rotate/2d_count");
FILUM_EXTRUDE_BENCH((BM_rotate<2, true>), "extrude_rotate/2d_graded");
FILUM_EXTRUDE_BENCH((BM_rotate<3, false>), "extrude_rotate/3d_count");
FILUM_EXTRUDE_BENCH((BM_rotate<3, true>), "extrude_rotate/3d_graded");

}  // namespace
}  // namespace filum_bench
