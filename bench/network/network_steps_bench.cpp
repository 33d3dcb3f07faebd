// The network mesher's own steps, which the shared library hides: vertex
// detection over the ends of m curves, and crossing detection over the
// edges of a clean domain (nothing to find: every candidate pair is tested
// and rejected) and of tangled random walks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "network/detail/crossings.h"
#include "network/detail/network_vertices.h"

namespace {

using namespace tavix::filum::detail;
using tavix::dense1D;
using tavix::dense2D;

constexpr double kPi = 3.14159265358979323846;

// The ends of m curves joining about m / 2 vertices scattered in the unit
// square, each end within 10^-10 of its vertex.
dense2D<double> network_ends(std::size_t m) {
  // The fixed seed repeats the same ends on every run, so timings of different runs compare the
  // same input.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> place(0, 1), wiggle(-1e-10, 1e-10);
  // For m = 10000 this makes 5001 vertices for 20000 ends, about four ends each. The added one
  // keeps the modulus below from being zero.
  std::size_t const vertices = m / 2 + 1;
  std::vector<double> vx(vertices), vy(vertices);
  for (std::size_t v = 0; v < vertices; ++v) vx[v] = place(rng), vy[v] = place(rng);
  dense2D<double> e(2, 2 * m);
  for (std::size_t j = 0; j < 2 * m; ++j) {
    std::size_t const v = rng() % vertices;
    // Two ends of one vertex differ by at most 2e-10 in each coordinate, well under the 1e-9
    // passed to find_vertices.
    e(0, j) = vx[v] + wiggle(rng);
    e(1, j) = vy[v] + wiggle(rng);
  }
  return e;
}

void BM_find_vertices(benchmark::State& state) {
  std::size_t const m = static_cast<std::size_t>(state.range(0));
  dense2D<double> const e = network_ends(m);
  dense1D<unsigned, 8> vertex_of_end, first_end;
  dense1D<near_miss, 8> near;
  for (auto _ : state) {
    if (find_vertices(e, 1e-9, 1e-6, vertex_of_end, first_end, near) != 0)
      state.SkipWithError("find_vertices failed");
    benchmark::DoNotOptimize(first_end.size());
  }
  // Items are curve ends, two per curve, so the reported rate is in ends and not in curves.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * m));
  state.counters["vertices"] = static_cast<double>(first_end.size());
}

// Chain i owns nodes[offsets[i]] up to, but not including, nodes[offsets[i + 1]]. offsets
// therefore starts with 0 and has one entry more than there are chains.
struct Chains {
  dense2D<double> pos;
  dense1D<unsigned, 8> offsets, nodes;
};

// A noisy outer ring of n nodes and 100 round holes of n / 200 nodes each.
Chains clean_domain(std::size_t n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-0.002, 0.002);
  // n = 10000 gives 50 nodes per hole and 15000 columns in all.
  std::size_t const per_hole = n / 200, columns = n + 100 * per_hole;
  Chains c{dense2D<double>(2, columns), dense1D<unsigned, 8>(), dense1D<unsigned, 8>()};
  std::size_t col = 0;
  // col is captured by reference and runs on from call to call, so each ring takes the columns
  // after the previous one.
  auto ring = [&](double cx, double cy, double r, std::size_t k, double jitter) {
    unsigned const first = static_cast<unsigned>(col);
    for (std::size_t i = 0; i < k; ++i, ++col) {
      double const a = 2 * kPi * static_cast<double>(i) / static_cast<double>(k);
      // Noise moves a node only along its radius while the angle keeps growing, so the ring cannot
      // cross itself. The outer radius stays between 99.8 and 100.2.
      double const rr = r * (1 + jitter * noise(rng));
      c.pos(0, col) = cx + rr * std::cos(a);
      c.pos(1, col) = cy + rr * std::sin(a);
      c.nodes.push_back(static_cast<unsigned>(col));
    }
    // Repeating the first index closes the ring without a new column: k nodes give k + 1 entries
    // and k edges.
    c.nodes.push_back(first);
    c.offsets.push_back(static_cast<unsigned>(c.nodes.size()));
  };
  c.offsets.push_back(0);
  ring(0, 0, 100, n, 1);
  // Centres lie 10 apart with radius 3, which leaves gaps of 4. The farthest hole reaches about
  // 66.6 from the origin, well inside the outer ring.
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) ring(-45 + 10 * i, -45 + 10 * j, 3, per_hole, 0);
  return c;
}

void BM_find_crossings_clean(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  Chains const c = clean_domain(n);
  dense1D<crossing, 8> out;
  for (auto _ : state) {
    // The domain has no crossings by construction, so finding one counts as a failure too.
    if (find_crossings(c.pos, c.offsets, c.nodes, false, out) != 0 || !out.empty())
      state.SkipWithError("find_crossings failed or found a crossing");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.nodes.size()));
}

// 100 random walks of n / 100 steps in the unit square: many crossings.
void BM_find_crossings_tangled(benchmark::State& state) {
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> place(0, 1), angle(0, 2 * kPi);
  Chains c{dense2D<double>(2, n), dense1D<unsigned, 8>(), dense1D<unsigned, 8>()};
  c.offsets.push_back(0);
  std::size_t const per = n / 100;
  for (std::size_t w = 0; w < 100; ++w) {
    double x = place(rng), y = place(rng);
    for (std::size_t k = 0; k < per; ++k) {
      std::size_t const col = w * per + k;
      double const a = angle(rng);
      // The step shrinks with the square root of the walk's length, so the typical end-to-end
      // distance stays near 0.3 for every n: 100 steps of 0.03, or 10000 of 0.003.
      x += 0.3 / std::sqrt(static_cast<double>(per)) * std::cos(a);
      y += 0.3 / std::sqrt(static_cast<double>(per)) * std::sin(a);
      c.pos(0, col) = x;
      c.pos(1, col) = y;
      c.nodes.push_back(static_cast<unsigned>(col));
    }
    c.offsets.push_back(static_cast<unsigned>(c.nodes.size()));
  }
  dense1D<crossing, 8> out;
  for (auto _ : state) {
    if (find_crossings(c.pos, c.offsets, c.nodes, false, out) != 0)
      state.SkipWithError("find_crossings failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.nodes.size()));
  // Read after the loop, so this is the count left by the last call.
  state.counters["crossings"] = static_cast<double>(out.size());
}

// The arguments are 10^4, 10^5 and 10^6.
BENCHMARK(BM_find_vertices)->Name("find_vertices/ends")->RangeMultiplier(10)->Range(1e4, 1e6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_crossings_clean)->Name("find_crossings/clean_domain")->RangeMultiplier(10)
    ->Range(1e4, 1e6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_crossings_tangled)->Name("find_crossings/tangled_walks")->RangeMultiplier(10)
    ->Range(1e4, 1e6)->Unit(benchmark::kMillisecond);

}  // namespace
