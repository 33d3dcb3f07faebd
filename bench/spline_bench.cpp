// mesh_spline through long chains: y = sin(x) for x in [0, 20 pi] (2D) and
// the helix (3D), with a chordal error of 1e-4 and sizes too large to
// matter, so that the curvature sets the element sizes. Both ends are free
// (the chain repeats its first and last node).
#include "common/bench_support.h"

namespace filum_bench {
namespace {

constexpr double kChordal = 1e-4;

Pos sine_polyline(std::size_t n) {
  Pos pos(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const x = 20 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    pos(0, k) = x;
    pos(1, k) = std::sin(x);
  }
  return pos;
}

/// 0, 0, 1, .., n-1, n-1.
Ids free_end_chain(std::size_t n) {
  Ids ids(n + 2);
  ids[0] = 0;
  for (std::size_t k = 0; k < n; ++k) ids[k + 1] = static_cast<unsigned>(k);
  ids[n + 1] = static_cast<unsigned>(n - 1);
  return ids;
}

struct Outputs {
  Pos pos;
  Ids indices;
  Vec params, sizes;
  Pos metrics;
  double deviation = 0;
};

template <int dim, bool aniso>
void BM_mesh_spline(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const input = dim == 2 ? sine_polyline(n) : helix_polyline(n);
  Ids const ids = free_end_chain(n);
  Vec const sizes = uniform_sizes(n + 2, 1.0);
  Pos const metrics = aniso ? tangent_metrics(dim, n + 2, sizes, 0.5) : Pos();
  auto fresh = [&] {
    Outputs o;
    o.pos.copy(input);
    return o;
  };
  run_calls(state, n, dim, n, fresh, [&](Outputs& o) {
    int const st =
        aniso ? tavix::filum::mesh_spline(o.pos, ids, metrics, false, 1, 100000000, kChordal,
                                          0.0, 0.0, -1.0, o.indices, o.params, o.metrics,
                                          o.deviation)
              : tavix::filum::mesh_spline(o.pos, ids, sizes, false, 1, 100000000, kChordal,
                                          0.0, 0.0, -1.0, o.indices, o.params, o.sizes,
                                          o.deviation);
    if (st != 0) state.SkipWithError("mesh_spline failed");
    return o.indices.size();
  });
}

#define FILUM_SPLINE_BENCH(fn, name) \
  BENCHMARK(fn)->Name(name)->Apply(decades_to_1e6)->UseManualTime()->Complexity()

FILUM_SPLINE_BENCH((BM_mesh_spline<2, false>), "mesh_spline/iso2d_sine_chordal");
FILUM_SPLINE_BENCH((BM_mesh_spline<3, false>), "mesh_spline/iso3d_helix_chordal");
FILUM_SPLINE_BENCH((BM_mesh_spline<2, true>), "mesh_spline/aniso2d_sine_chordal");
FILUM_SPLINE_BENCH((BM_mesh_spline<3, true>), "mesh_spline/aniso3d_helix_chordal");

}  // namespace
}  // namespace filum_bench
