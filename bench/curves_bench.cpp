// The curve front end's own cost over the call of filum.h a user would make
// instead: mesh_curve against mesh_line on a 10^6-node closed circle under a
// constant size, and against mesh_spline on a 10^4-node sine spline under a
// chordal tolerance. Each iteration times both calls on fresh outputs and
// reports their times and the overhead, front / toolkit - 1 (target: below
// 0.3).
#include <filum_curves.h>

#include <chrono>

#include "common/bench_support.h"

namespace filum_bench {
namespace {

using clock = std::chrono::steady_clock;

template <class Call>
double seconds(Call&& call) {
  auto const t0 = clock::now();
  call();
  return std::chrono::duration<double>(clock::now() - t0).count();
}

void report(benchmark::State& state, double toolkit, double front, std::size_t elements) {
  state.counters["toolkit_ms"] = 1e3 * toolkit / static_cast<double>(state.iterations());
  state.counters["front_ms"] = 1e3 * front / static_cast<double>(state.iterations());
  state.counters["overhead"] = front / toolkit - 1;
  state.counters["elements"] = static_cast<double>(elements);
}

// The unit circle of n nodes, the last on top of the first: a ring.
void BM_front_circle(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos const& input = curve(2, n);
  Ids const& ids = chain(n);
  double const h = 2 * kPi / 1e5;
  Vec const sizes = uniform_sizes(n, h);
  tavix::filum::curve c;
  c.closed = true;
  c.indices = ids;
  tavix::filum::curve_options o;
  o.size = h;
  double toolkit = 0, front = 0;
  std::size_t elements = 0;
  for (auto _ : state) {
    Pos a, b;
    a.copy(input);
    b.copy(input);
    Ids out;
    Vec params, out_sizes;
    tavix::filum::curve_mesh mesh;
    toolkit += seconds([&] {
      if (tavix::filum::mesh_line(a, ids, sizes, false, 3, 4294967295u, 0.0, 0.0, out, params,
                                  out_sizes) != 0)
        state.SkipWithError("mesh_line failed");
    });
    front += seconds([&] {
      if (tavix::filum::mesh_curve(b, c, o, mesh) != 0) state.SkipWithError("mesh_curve failed");
    });
    elements = mesh.report.elements;
    state.SetIterationTime(0);
  }
  report(state, toolkit, front, elements);
}
BENCHMARK(BM_front_circle)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// y = sin(x) over ten periods through n points, chordal tolerance 1e-4,
// sizes too large to matter.
void BM_front_sine_spline(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Pos input(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const x = 20 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
    input(0, k) = x;
    input(1, k) = std::sin(x);
  }
  Ids chain_ids(n + 2);  // free ends: the first and last node repeated
  chain_ids[0] = 0;
  for (std::size_t k = 0; k < n; ++k) chain_ids[k + 1] = static_cast<unsigned>(k);
  chain_ids[n + 1] = static_cast<unsigned>(n - 1);
  Vec const sizes = uniform_sizes(n + 2, 1.0);
  tavix::filum::curve c;
  c.kind = tavix::filum::curve_kind::spline_c1;
  c.indices = chain(n);
  tavix::filum::curve_options o;
  o.size = 1.0;
  o.chordal_error = 1e-4;
  double toolkit = 0, front = 0;
  std::size_t elements = 0;
  for (auto _ : state) {
    Pos a, b;
    a.copy(input);
    b.copy(input);
    Ids out;
    Vec params, out_sizes;
    double deviation = 0;
    tavix::filum::curve_mesh mesh;
    toolkit += seconds([&] {
      if (tavix::filum::mesh_spline(a, chain_ids, sizes, false, 1, 100000000, 1e-4, 0.0, 0.0,
                                    -1.0, out, params, out_sizes, deviation) != 0)
        state.SkipWithError("mesh_spline failed");
    });
    front += seconds([&] {
      if (tavix::filum::mesh_curve(b, c, o, mesh) != 0) state.SkipWithError("mesh_curve failed");
    });
    elements = mesh.report.elements;
    state.SetIterationTime(0);
  }
  report(state, toolkit, front, elements);
}
BENCHMARK(BM_front_sine_spline)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
}  // namespace filum_bench
