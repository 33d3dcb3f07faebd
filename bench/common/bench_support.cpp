/*
 * Generates the benchmark inputs from closed formulas and times the reference pass over them.
 * Positions and tangents take their angle from one shared helper, so the metrics built from the
 * tangents line up with the curve nodes at the same index. Curves and index chains are cached in
 * function-local maps, and the timed pass reads its inputs from there.
 */
#include "common/bench_support.h"

#include <algorithm>

namespace filum_bench {

namespace {
constexpr double kTurns = 10;
constexpr double kRise = 0.5;  // per turn

// Dividing by n - 1 puts the last node exactly at the end of the final turn, so n must be at least
// 2.
double curve_angle(std::size_t k, std::size_t n, double turns) {
  return 2 * kPi * turns * static_cast<double>(k) / static_cast<double>(n - 1);
}
}  // namespace

Pos circle_polyline(std::size_t n) {
  Pos pos(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const a = curve_angle(k, n, 1);
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
  }
  return pos;
}

Pos helix_polyline(std::size_t n) {
  Pos pos(3, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const a = curve_angle(k, n, kTurns);
    pos(0, k) = std::cos(a);
    pos(1, k) = std::sin(a);
    pos(2, k) = kRise * a / (2 * kPi);
  }
  return pos;
}

void curve_tangent(int dim, std::size_t k, std::size_t n, double* t) {
  if (dim == 2) {
    double const a = curve_angle(k, n, 1);
    t[0] = -std::sin(a);
    t[1] = std::cos(a);
    return;
  }
  double const a = curve_angle(k, n, kTurns);
  // The derivative by angle is (-sin a, cos a, rise), whose length is the same at every node.
  double const rise = kRise / (2 * kPi);
  double const norm = std::sqrt(1 + rise * rise);
  t[0] = -std::sin(a) / norm;
  t[1] = std::cos(a) / norm;
  t[2] = rise / norm;
}

Pos const& curve(int dim, std::size_t n) {
  // Map nodes stay put when others are inserted, so references returned earlier remain valid.
  static std::map<std::pair<int, std::size_t>, Pos> cache;
  auto const key = std::make_pair(dim, n);
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(key, dim == 2 ? circle_polyline(n) : helix_polyline(n)).first;
  return it->second;
}

Ids const& chain(std::size_t n) {
  static std::map<std::size_t, Ids> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, filum_chain::chain(n)).first;
  return it->second;
}

Pos tangent_metrics(int dim, std::size_t n, Vec const& h, double across) {
  Pos m(dim == 2 ? 3 : 6, n);
  for (std::size_t k = 0; k < n; ++k) {
    double t[3] = {0, 0, 0};
    curve_tangent(dim, k, n, t);
    // Eigenvalues are inverse squared sizes: h = 0.1 and across = 2 give lt = 100 and ln = 25.
    double const lt = 1 / (h[k] * h[k]), ln = lt / (across * across);
    // lt t t^T + ln (I - t t^T), upper triangle column by column.
    auto entry = [&](int i, int j) { return (lt - ln) * t[i] * t[j] + (i == j ? ln : 0.0); };
    double* c = m.col(k);
    c[0] = entry(0, 0), c[1] = entry(0, 1), c[2] = entry(1, 1);
    if (dim == 3) c[3] = entry(0, 2), c[4] = entry(1, 2), c[5] = entry(2, 2);
  }
  return m;
}

Vec uniform_sizes(std::size_t n, double h) { return Vec(n, h); }

Vec graded_sizes(std::size_t n, double h) {
  Vec s(n);
  for (std::size_t k = 0; k < n; ++k) {
    double const u = static_cast<double>(k) / static_cast<double>(n - 1);
    // The factor runs 1, 5, 1, 5 at u = 0, 1/3, 2/3, 1.
    s[k] = h * (3 - 2 * std::cos(3 * kPi * u));
  }
  return s;
}

Vec uniform_params(std::size_t n) {
  Vec t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = static_cast<double>(k) / static_cast<double>(n - 1);
  t[n - 1] = 1;
  return t;
}

double floor_pass_seconds(int dim, std::size_t n) {
  using clock = std::chrono::steady_clock;
  // Both lookups come before t0, so building a curve on first use is not timed.
  Pos const& pos = curve(dim, n);
  Ids const& ids = chain(n);
  auto const t0 = clock::now();
  double const l = dim == 2 ? streaming_length<2>(pos, ids) : streaming_length<3>(pos, ids);
  auto const t1 = clock::now();
  // Uses the sum, so the compiler cannot drop the timed pass.
  benchmark::DoNotOptimize(l);
  return std::chrono::duration<double>(t1 - t0).count();
}

void decades(benchmark::internal::Benchmark* b, int max_exp) {
  // n starts at 10^3 to match e = 3; a max_exp below 3 adds no sizes.
  std::int64_t n = 1000;
  for (int e = 3; e <= max_exp; ++e, n *= 10) b->Arg(n);
}

}  // namespace filum_bench
