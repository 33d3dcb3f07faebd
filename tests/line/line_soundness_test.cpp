// mesh_line on real and generated hard curves, measured independently of
// the library: the chordal tolerance holds as a true point-to-polyline
// distance, a closed ring keeps a ring, and parameters never step down.
#include <filum.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/curve_distance.h"
#include "common/hard_curves.h"
#include "common/snapshot.h"

using namespace filum_test;
using tavix::filum::mesh_line;

namespace {

constexpr unsigned kNoMax = std::numeric_limits<unsigned>::max();
using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;

struct Meshed {
  int status;
  Mat pos;
  Ids indices;
  Vec params, sizes;
  Polyline line() const { return polyline_of(pos, indices); }
};

/// The curve meshed under one size with chord-length parameters.
Meshed mesh_curve(HardCurve const& c, double size, double chordal_error,
                  unsigned nefs_max = kNoMax) {
  Meshed r{0, c.pos(), {}, {}, {}};
  Vec const sizes(c.size(), size);
  r.status = mesh_line(r.pos, c.indices(), sizes, false, 1, nefs_max, chordal_error, 0.0,
                       r.indices, r.params, r.sizes);
  return r;
}

/// Largest true distance of the curve's interior points to the new line.
double worst_interior_distance(HardCurve const& c, Polyline const& line) {
  Polyline const interior(c.points.begin() + 1, c.points.end() - 1);
  return max_distance_to_polyline(interior, line);
}

std::vector<HardCurve> refinement_cases() {
  std::vector<HardCurve> cases;
  for (unsigned seed = 1; seed <= 4; ++seed)
    for (HardCurve& c : hard_curves(seed)) cases.push_back(std::move(c));
  // Dense enough that long parts are split at their middle.
  cases.push_back(spiral(5, 6000, 6));
  cases.push_back(noisy_circle(6, 3000, 0.01));
  cases.push_back(data_curve("norway_coast.csv", 7));
  cases.push_back(data_curve("norway_coast.csv"));
  return cases;
}

}  // namespace

// Every interior input node lies within the chordal error of the new line,
// measured as the true distance to its segments, whenever the refinement ran
// (no greatest count stopped it).
TEST(MeshLineChordal, InputNodesLieWithinTheToleranceOfTheNewLine) {
  for (HardCurve const& c : refinement_cases()) {
    double const L = c.length();
    for (double fraction : {0.01, 0.002}) {
      double const tol = fraction * L;
      Meshed const r = mesh_curve(c, L / 8, tol);
      SCOPED_TRACE(::testing::Message() << c << " tolerance " << tol);
      ASSERT_EQ(r.status, 0);
      EXPECT_LT(worst_interior_distance(c, r.line()), tol);
    }
  }
}

// The coast of the figures: size 10 and chordal error 2 on its first
// seven points, and on the whole extract.
TEST(MeshLineChordal, NorwegianCoastWithinTwoKilometres) {
  for (std::size_t n : {std::size_t{7}, std::size_t{0}}) {
    HardCurve const c = data_curve("norway_coast.csv", n);
    Meshed const r = mesh_curve(c, 10, 2);
    SCOPED_TRACE(c);
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(worst_interior_distance(c, r.line()), 2);
  }
}

// A closed index list keeps a ring: at least three elements, none of length
// 0, and a positive chordal error still holds on it.
TEST(MeshLineClosed, RingNeverCollapsesToOneNode) {
  std::vector<HardCurve> rings = {noisy_circle(1, 100, 0.0), noisy_circle(2, 60, 0.05),
                                  airfoil(3), corners(2), knot(1)};
  for (HardCurve const& c : rings) {
    struct Row {
      char const* name;
      double size, chordal_error;
    } const rows[] = {
        {"size of half the perimeter", c.length() / 2, 0},
        {"size 3 (two elements on a unit circle)", 3, 0},
        {"largest sizes with a chordal error", DBL_MAX, 0.01 * c.length()},
        {"size of the perimeter with a chordal error", c.length(), 0.02 * c.length()},
    };
    for (Row const& row : rows) {
      SCOPED_TRACE(::testing::Message() << c << ": " << row.name);
      Meshed const r = mesh_curve(c, row.size, row.chordal_error);
      ASSERT_EQ(r.status, 0);
      Polyline const line = r.line();
      EXPECT_GE(line.size(), 4u);
      EXPECT_EQ(r.indices[0], r.indices[r.indices.size() - 1]);
      for (double e : edge_lengths(line)) EXPECT_GT(e, 0);
      if (row.chordal_error > 0) {
        EXPECT_LT(worst_interior_distance(c, line), row.chordal_error);
      }
    }
  }
}

namespace {

void expect_ordered_within(Vec const& in, Vec const& out) {
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_GE(out[k], in[0]) << "entry " << k;
    EXPECT_LE(out[k], in[in.size() - 1]) << "entry " << k;
    if (k > 0) {
      EXPECT_LE(out[k - 1], out[k]) << "entry " << k;
    }
  }
}

}  // namespace

// The line fuzz target's find: repeated parameters, one tiny end size and a
// count bound; the last parameters used to step down by rounding.
TEST(MeshLineParams, NeverDecreaseNextToATinyEndSize) {
  Mat pos = matrix(2, {-76, -0.00390625, -0.00390625, 0.99609375});
  Ids const indices = ids({1, 0, 0, 1, 0, 1, 1, 1});
  double const a = 0.27058823529411763, b = 0.54117647058823526, d = 0.9166857404440375;
  Vec const params = vec<double>({0, a, a, a, b, b, d, d});
  Vec const sizes = vec<double>({124.1247057598233, 1.9905358527674868, 1.9905358527674868,
                                 1.9905358527674868, 489.36339779479516, 500, 500, 1e-300});
  Ids out;
  Vec out_params, out_sizes;
  ASSERT_EQ(mesh_line(pos, indices, params, sizes, false, 9, 83, 0.0, 0.0, out, out_params,
                      out_sizes),
            0);
  expect_ordered_within(params, out_params);
}

// The same property over random polylines with runs of equal parameters and
// end sizes from 1e-300 to 1e300.
TEST(MeshLineParams, OrderedAndWithinRangeOnRandomRuns) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    std::size_t const n = 3 + rng() % 10;
    std::vector<double> xy, t = {0}, h;
    for (std::size_t k = 0; k < n; ++k) {
      xy.push_back(u(rng) * 100 - 50);
      xy.push_back(u(rng) * 2 - 1);
      if (k > 0) t.push_back(u(rng) < 0.4 ? t.back() : t.back() + u(rng));
      h.push_back(std::pow(10.0, u(rng) * 4 - 1));
    }
    h[rng() % 2 ? 0 : n - 1] = std::pow(10.0, -300 + 600 * u(rng));
    Mat pos = matrix(2, xy);
    Ids out;
    Vec out_params, out_sizes;
    Vec const params = vec(t);
    int const status = mesh_line(pos, filum_test::ids([&] {
                                   std::vector<unsigned> v(n);
                                   for (std::size_t k = 0; k < n; ++k) v[k] = unsigned(k);
                                   return v;
                                 }()),
                                 params, vec(h), trial % 2 == 0, 1 + rng() % 10, 100, 0.0, 0.0,
                                 out, out_params, out_sizes);
    if (status != 0) continue;
    expect_ordered_within(params, out_params);
  }
}
