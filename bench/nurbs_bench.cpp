// Curves meshed on the true curve: a cubic NURBS with sharp bends under a
// chordal tolerance that gives about 10^4 elements, the same under a
// constant size, and the rational circle, by mesh_parametric and through
// the curve front end.
#include <benchmark/benchmark.h>
#include <filum_parametric.h>

#include <cmath>
#include <vector>

namespace filum_bench {
namespace {

using tavix::filum::nurbs_curve;
using tavix::filum::parametric_mesh;
using tavix::filum::parametric_options;

/// A clamped cubic through 40 control points that zig-zag with hairpins.
nurbs_curve bent_cubic() {
  int const n = 40, p = 3;
  tavix::dense2D<double> P(2, n);
  for (int j = 0; j < n; ++j) {
    P(0, j) = j + (j % 3 == 1 ? 0.9 : 0.0);
    P(1, j) = (j % 2 == 0 ? 1.0 : -1.0) * (1 + 0.5 * std::sin(j));
  }
  tavix::dense1D<double, 8> U(n + p + 1);
  for (int i = 0; i < n + p + 1; ++i)
    U[i] = i <= p ? 0.0 : i >= n ? 1.0 : static_cast<double>(i - p) / (n - p);
  nurbs_curve c;
  (void)tavix::filum::make_nurbs(p, U, P, tavix::dense1D<double, 8>(), c);
  return c;
}

nurbs_curve circle() {
  double const w = std::sqrt(0.5);
  double const px[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
  double const py[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  tavix::dense2D<double> P(2, 9);
  tavix::dense1D<double, 8> W(9);
  for (int j = 0; j < 9; ++j) {
    P(0, j) = px[j];
    P(1, j) = py[j];
    W[j] = j % 2 == 1 ? w : 1.0;
  }
  double const u[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  tavix::dense1D<double, 8> U(12);
  for (int i = 0; i < 12; ++i) U[i] = u[i];
  nurbs_curve c;
  (void)tavix::filum::make_nurbs(2, U, P, W, c);
  return c;
}

/// The chordal tolerance that gives about `target` elements: the count
/// grows as the inverse square root of the tolerance.
double tolerance_for(nurbs_curve const& c, double target) {
  parametric_options o;
  o.chordal_error = 1e-4;
  parametric_mesh m;
  (void)tavix::filum::mesh_parametric(c, o, m);
  double const ratio = m.elements / target;
  return o.chordal_error * ratio * ratio;
}

void run(benchmark::State& state, nurbs_curve const& c, parametric_options const& o) {
  parametric_mesh m;
  for (auto _ : state) {
    if (tavix::filum::mesh_parametric(c, o, m) != 0) state.SkipWithError("mesh_parametric failed");
    benchmark::DoNotOptimize(m.points.data());
  }
  state.counters["elements"] = m.elements;
  state.counters["deviation"] = m.max_deviation;
}

void BM_nurbs_chordal(benchmark::State& state) {
  static nurbs_curve const c = bent_cubic();
  parametric_options o;
  o.chordal_error = tolerance_for(c, static_cast<double>(state.range(0)));
  run(state, c, o);
}

void BM_nurbs_size(benchmark::State& state) {
  static nurbs_curve const c = bent_cubic();
  double L = 0;
  (void)tavix::filum::curve_length(c, L);
  parametric_options o;
  o.size = L / static_cast<double>(state.range(0));
  run(state, c, o);
}

void BM_circle_chordal(benchmark::State& state) {
  static nurbs_curve const c = circle();
  parametric_options o;
  o.chordal_error = tolerance_for(c, static_cast<double>(state.range(0)));
  run(state, c, o);
}

// The same curve through the curve front end (mesh_curve), which adds the
// source's sampling and the report's turning to the fewest-points placement
// under a chordal tolerance, and runs its own pipeline under a size.
void run_front(benchmark::State& state, nurbs_curve const& c, tavix::filum::curve_options const& o) {
  tavix::filum::curve_mesh m;
  for (auto _ : state) {
    tavix::dense2D<double> pos(static_cast<std::size_t>(c.dim), 0);
    m = tavix::filum::curve_mesh();
    if (tavix::filum::mesh_curve(pos, c, o, m) != 0) state.SkipWithError("mesh_curve failed");
    benchmark::DoNotOptimize(pos.data());
  }
  state.counters["elements"] = m.report.elements;
  state.counters["deviation"] = m.report.max_deviation;
}

void BM_front_nurbs_chordal(benchmark::State& state) {
  static nurbs_curve const c = bent_cubic();
  tavix::filum::curve_options o;
  o.chordal_error = tolerance_for(c, static_cast<double>(state.range(0)));
  run_front(state, c, o);
}

void BM_front_nurbs_size(benchmark::State& state) {
  static nurbs_curve const c = bent_cubic();
  double L = 0;
  (void)tavix::filum::curve_length(c, L);
  tavix::filum::curve_options o;
  o.size = L / static_cast<double>(state.range(0));
  run_front(state, c, o);
}

BENCHMARK(BM_front_nurbs_chordal)->Name("mesh_curve/front_nurbs_cubic_chordal")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_front_nurbs_size)->Name("mesh_curve/front_nurbs_cubic_size")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nurbs_chordal)
    ->Name("mesh_parametric/nurbs_cubic_chordal")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nurbs_size)
    ->Name("mesh_parametric/nurbs_cubic_size")
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_circle_chordal)
    ->Name("mesh_parametric/nurbs_circle_chordal")
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace filum_bench
