// What every benchmark shares: the input curves, the streaming floor, and the
// measuring loop that times one library call per iteration on fresh outputs
// and reports rates, the ratio to the floor and the peak extra memory.
#pragma once

#include <benchmark/benchmark.h>
#include <filum.h>
#include <tavix/numera.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "common/chain.h"

namespace filum_bench {

using Pos = tavix::dense2D<double>;
using Ids = tavix::dense1D<unsigned int, 8>;
using Vec = tavix::dense1D<double, 8>;
using Conn = tavix::dense2D<unsigned int>;

constexpr double kPi = 3.14159265358979323846;

/// n nodes on the unit circle, one full turn: node k at angle 2 pi k / (n-1),
/// so the last node lies on top of the first.
Pos circle_polyline(std::size_t n);
/// n nodes on a helix of radius 1 and 10 turns rising by 0.5 per turn.
Pos helix_polyline(std::size_t n);
using filum_chain::chain_edges;
/// Unit tangent of the circle (2D) or helix (3D) at node k of n.
void curve_tangent(int dim, std::size_t k, std::size_t n, double* t);

/// The circle (dim 2) or helix (dim 3) polyline of n nodes and the chain
/// 0 .. n-1, built once and kept for the whole run.
Pos const& curve(int dim, std::size_t n);
Ids const& chain(std::size_t n);

/// Metrics at the n nodes of the circle (dim 2) or helix (dim 3): size
/// h[k] along the curve's tangent and `across` h[k] in every normal
/// direction, packed (3 rows in 2D, 6 in 3D).
Pos tangent_metrics(int dim, std::size_t n, Vec const& h, double across);
/// n values equal to h, and n values graded smoothly between h and 5 h.
Vec uniform_sizes(std::size_t n, double h);
Vec graded_sizes(std::size_t n, double h);
/// n parameters evenly spaced from 0 to 1.
Vec uniform_params(std::size_t n);

/// The floor: one streaming pass over a polyline, the sum of its segment
/// lengths, reading every coordinate once through the index vector.
template <int dim>
double streaming_length(Pos const& pos, Ids const& indices) {
  std::size_t const n = indices.size();
  if (n < 2) return 0;
  unsigned const* id = indices.data();
  double const* prev = pos.col(id[0]);
  double sum = 0;
  for (std::size_t k = 1; k < n; ++k) {
    double const* cur = pos.col(id[k]);
    double s = 0;
    for (int r = 0; r < dim; ++r) {
      double const d = cur[r] - prev[r];
      s += d * d;
    }
    sum += std::sqrt(s);
    prev = cur;
  }
  return sum;
}

/// Seconds of one floor pass over the circle (2D) or helix (3D) polyline of
/// n nodes.
double floor_pass_seconds(int dim, std::size_t n);

/// Peak extra storage of one call through the platform layer's accounting:
/// `peak` is the highest number of bytes held above those held before the
/// call, `kept` what the call left allocated (its outputs).
struct Memory {
  std::uint64_t peak = 0;
  std::int64_t kept = 0;
};

template <class Call>
Memory measure_memory(Call&& call) {
  namespace t = tavix::numera::testing;
  std::uint64_t const before = t::bytes_in_use();
  t::reset_allocation_counters();
  call();
  Memory m;
  m.peak = t::peak_bytes() - before;
  m.kept = static_cast<std::int64_t>(t::bytes_in_use()) - static_cast<std::int64_t>(before);
  return m;
}

/// Runs the benchmark loop: per iteration `fresh()` builds the call's
/// mutable arguments (not timed) and `call(args)` makes the library call
/// (timed) and returns the number of nodes it produced; a floor pass over
/// `floor_n` nodes of dimension `dim` follows each call (not timed), so that
/// both see the same load of the machine. Reports input and output node
/// rates, the fitted complexity in `n_in`, the total time of the calls over
/// the total time of the floor passes, and the peak extra bytes per input
/// node of one more call.
template <class Fresh, class Call>
void run_calls(benchmark::State& state, std::size_t n_in, int dim, std::size_t floor_n,
               Fresh&& fresh, Call&& call) {
  using clock = std::chrono::steady_clock;
  double total = 0, floor_total = 0;
  std::size_t out = 0;
  for (auto _ : state) {
    auto args = fresh();
    auto const t0 = clock::now();
    out = call(args);
    auto const t1 = clock::now();
    benchmark::ClobberMemory();
    double const s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    total += s;
    if (floor_n > 0) floor_total += floor_pass_seconds(dim, floor_n);
  }
  Memory mem;
  {
    auto args = fresh();
    mem = measure_memory([&] { out = call(args); });
  }
  double const iters = static_cast<double>(state.iterations());
  state.SetComplexityN(static_cast<benchmark::IterationCount>(n_in));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n_in));
  state.counters["out_nodes/s"] = benchmark::Counter(iters * static_cast<double>(out),
                                                      benchmark::Counter::kIsRate);
  state.counters["out_nodes"] = static_cast<double>(out);
  if (floor_n > 0) state.counters["x_floor"] = total / floor_total;
  state.counters["peak_B/in"] = static_cast<double>(mem.peak) / static_cast<double>(n_in);
  state.counters["kept_B/in"] = static_cast<double>(mem.kept) / static_cast<double>(n_in);
}

/// Input sizes 10^3 .. 10^max_exp in decades.
void decades(benchmark::internal::Benchmark* b, int max_exp);
inline void decades_to_1e7(benchmark::internal::Benchmark* b) { decades(b, 7); }
inline void decades_to_1e6(benchmark::internal::Benchmark* b) { decades(b, 6); }
inline void decades_to_1e5(benchmark::internal::Benchmark* b) { decades(b, 5); }

}  // namespace filum_bench
