// The network mesher on 10^4 curves of 10^3 points each, on 1 to 8
// threads: the speed-up over one thread is what the task runner buys once
// the vertices are fixed (the vertex and crossing searches and the join
// stay on the calling thread).
#include <benchmark/benchmark.h>
#include <filum_curves.h>

#include <cmath>
#include <vector>

namespace {

using namespace tavix::filum;
using tavix::dense1D;
using tavix::dense2D;

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kCurves = 10000;
constexpr std::size_t kPoints = 1000;

// A ring of curves, curve c a wavy arc from ring point c to ring point
// c + 1 (the last back to the first), so that every vertex joins two.
struct Ring {
  dense2D<double> pos;
  std::vector<curve> curves;
  curve_options options;
};

Ring make_ring() {
  Ring r;
  (void)r.pos.resize(2, kCurves * kPoints);
  r.curves.resize(kCurves);
  double const radius = 1000;
  std::size_t next = 0;
  for (std::size_t c = 0; c < kCurves; ++c) {
    double const a0 = 2 * kPi * c / kCurves, a1 = 2 * kPi * (c + 1) / kCurves;
    r.curves[c].indices = dense1D<unsigned int, 8>(kPoints);
    for (std::size_t k = 0; k < kPoints; ++k, ++next) {
      double const t = static_cast<double>(k) / (kPoints - 1);
      double const a = a0 + t * (a1 - a0);
      double const wave = 0.05 * std::sin(kPi * t) * std::sin(40 * kPi * t);
      r.pos(0, next) = (radius + wave) * std::cos(a);
      r.pos(1, next) = (radius + wave) * std::sin(a);
      r.curves[c].indices[k] = static_cast<unsigned int>(next);
    }
  }
  // The last curve ends on the first curve's first point.
  r.curves[kCurves - 1].indices[kPoints - 1] = r.curves[0].indices[0];
  r.options.size = 0.02;
  r.options.chordal_error = 1e-4;
  return r;
}

void BM_mesh_network(benchmark::State& state) {
  static Ring const ring = make_ring();
  network_options o;
  o.threads = static_cast<unsigned>(state.range(0));
  std::size_t elements = 0;
  for (auto _ : state) {
    dense2D<double> pos;
    (void)pos.copy(ring.pos);
    network_mesh mesh;
    if (mesh_network(pos, ring.curves.data(), kCurves, &ring.options, 1, o, mesh) != 0) {
      state.SkipWithError("mesh_network failed");
      return;
    }
    elements = mesh.report.elements;
    benchmark::DoNotOptimize(mesh.nodes.data());
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["curves_per_s"] = benchmark::Counter(
      static_cast<double>(kCurves) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_mesh_network)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
