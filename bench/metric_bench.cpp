// Size fields: interpolate_metrics of sizes and of 2D and 3D metrics onto
// many targets, and the anisotropic metrics of a line mesh's edges. The
// floor is taken over a polyline of as many nodes as there are targets or
// edges.
#include "common/bench_support.h"

namespace filum_bench {
namespace {

/// Known nodes per target: one per ten targets, at least two.
std::size_t known_nodes(std::size_t targets) { return targets / 10 + 2; }

// The argument m counts the targets and the known nodes follow from it: 1000 targets are
// interpolated from 102 sizes. The inputs are built before run_calls, whose factory argument
// supplies the empty Vec that the call fills.
void BM_interpolate_sizes(benchmark::State& state) {
  std::size_t const m = static_cast<std::size_t>(state.range(0));
  std::size_t const n = known_nodes(m);
  Vec const params = uniform_params(n), sizes = graded_sizes(n, 0.01);
  Vec const targets = uniform_params(m);
  run_calls(state, m, 2, m, [] { return Vec(); }, [&](Vec& out) {
    if (tavix::filum::interpolate_metrics(params, sizes, targets, out) != 0)
      state.SkipWithError("interpolate_metrics failed");
    return out.size();
  });
}

template <int dim>
void BM_interpolate_metrics(benchmark::State& state) {
  std::size_t const m = static_cast<std::size_t>(state.range(0));
  std::size_t const n = known_nodes(m);
  Vec const params = uniform_params(n);
  Pos const metrics = tangent_metrics(dim, n, graded_sizes(n, 0.01), 4.0);
  Vec const targets = uniform_params(m);
  run_calls(state, m, dim, m, [] { return Pos(); }, [&](Pos& out) {
    if (tavix::filum::interpolate_metrics(params, metrics, targets, out) != 0)
      state.SkipWithError("interpolate_metrics failed");
    // A Pos holds one entry per column, so cols() gives the count here where size() does for a
    // Vec.
    return out.cols();
  });
}

void BM_gen_aniso2d_directions(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos directions(2, n);
  // curve_tangent writes straight into column k, so directions needs its 2 by n shape before this
  // loop.
  for (std::size_t k = 0; k < n; ++k) curve_tangent(2, k, n, directions.col(k));
  Ids const& ids = chain(n);
  run_calls(state, n, 2, n, [] { return Pos(); }, [&](Pos& out) {
    if (tavix::filum::metrics_gen_aniso2d(directions, ids, 0.01, 0.1, out) != 0)
      state.SkipWithError("metrics_gen_aniso2d failed");
    return out.cols();
  });
}

// Passes positions and edges instead of ready tangents, so the directions have to be worked out
// inside the call.
void BM_gen_aniso2d_edges(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& pos = curve(2, n);
  Conn const edges = chain_edges(n);
  run_calls(state, n, 2, n, [] { return Pos(); }, [&](Pos& out) {
    if (tavix::filum::metrics_gen_aniso2d(pos, edges, -4.0, out) != 0)
      state.SkipWithError("metrics_gen_aniso2d failed");
    return out.cols();
  });
}

template <bool binormal>
void BM_gen_aniso3d_edges(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& pos = curve(3, n);
  Conn const edges = chain_edges(n);
  run_calls(state, n, 3, n, [] { return Pos(); }, [&](Pos& out) {
    // binormal is fixed at compile time, yet both arms are compiled, so both overloads must accept
    // these arguments. The true case passes -8.0 besides -4.0.
    int const st = binormal ? tavix::filum::metrics_gen_aniso3d(pos, edges, -4.0, -8.0, out)
                            : tavix::filum::metrics_gen_aniso3d(pos, edges, -4.0, out);
    if (st != 0) state.SkipWithError("metrics_gen_aniso3d failed");
    return out.cols();
  });
}

// UseManualTime reports the time given to SetIterationTime instead of the time around the loop, so
// a function registered here must set it on each iteration.
#define FILUM_METRIC_BENCH(fn, name) \
  BENCHMARK(fn)->Name(name)->Apply(decades_to_1e7)->UseManualTime()->Complexity()

FILUM_METRIC_BENCH(BM_interpolate_sizes, "interpolate_metrics/sizes");
// A single template argument needs no extra parentheses; with two, the comma would split the macro
// argument.
FILUM_METRIC_BENCH(BM_interpolate_metrics<2>, "interpolate_metrics/metrics2d");
FILUM_METRIC_BENCH(BM_interpolate_metrics<3>, "interpolate_metrics/metrics3d");
FILUM_METRIC_BENCH(BM_gen_aniso2d_directions, "metrics_gen_aniso2d/directions");
FILUM_METRIC_BENCH(BM_gen_aniso2d_edges, "metrics_gen_aniso2d/edges");
FILUM_METRIC_BENCH(BM_gen_aniso3d_edges<false>, "metrics_gen_aniso3d/edges");
FILUM_METRIC_BENCH(BM_gen_aniso3d_edges<true>, "metrics_gen_aniso3d/edges_binormal");

}  // namespace
}  // namespace filum_bench
