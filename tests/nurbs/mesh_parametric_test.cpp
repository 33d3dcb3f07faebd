#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/snapshot.h"
#include "nurbs/analytic_curves.h"

using filum_test::CurveFn;
using filum_test::LambdaCurve;
using filum_test::make_nurbs_curve;
using filum_test::Point;
using tavix::dense1D;
using tavix::dense2D;
using tavix::filum::make_nurbs;
using tavix::filum::mesh_parametric;
using tavix::filum::nurbs_curve;
using tavix::filum::parametric_mesh;
using tavix::filum::parametric_options;

namespace {

std::vector<double> clamped(int n, int p) {
  auto const K = filum_test::clamped_knots(n, p);
  return std::vector<double>(K.begin(), K.end());
}

/// A cubic with sharp bends: control points bunched at three hairpins.
nurbs_curve sharp_cubic() {
  std::vector<double> const pts = {0, 0,   1,    0, 1.2, 1.5,  1.3,  0,   2.5, 0.1, 3,
                                   2, 2.9, 0.15, 4, 0,   4.05, -1.2, 4.1, 0,   5,   0.5};
  return make_nurbs_curve(3, clamped(11, 3), 2, pts);
}

/// A cubic through control points on a helix of radius 1 and pitch 0.6 pi,
/// eight per turn over three turns.
nurbs_curve helix_cubic() {
  std::vector<double> pts;
  int const n = 25;
  for (int j = 0; j < n; ++j) {
    double const a = j * M_PI / 4;
    pts.insert(pts.end(), {std::cos(a), std::sin(a), 0.3 * a});
  }
  return make_nurbs_curve(3, clamped(n, 3), 3, pts);
}

/// Every node on the curve, parameters increasing, and the largest true
/// deviation of the curve from an edge.
double check_mesh(CurveFn const& C, parametric_mesh const& m, double t0, double t1) {
  std::size_t const n = m.params.size();
  EXPECT_EQ(m.points.cols(), n);
  EXPECT_EQ(m.params[0], t0);
  EXPECT_EQ(m.elements, m.closed ? n : n - 1);
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0) {
      EXPECT_LT(m.params[j - 1], m.params[j]);
    }
    Point const x = C(m.params[j]);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(m.points(i, j), x[i], 1e-13);
  }
  if (!m.closed) {
    EXPECT_EQ(m.params[n - 1], t1);
  }
  return filum_test::mesh_deviation(C, m, t1);
}

/// mesh_parametric on one curve, as a row of a table of curves.
using Mesher = std::function<int(parametric_options const&, parametric_mesh&)>;
template <class Curve>
Mesher mesher(Curve const& curve) {
  return Mesher(
      [&curve](parametric_options const& o, parametric_mesh& m) { return mesh_parametric(curve, o, m); });
}

}  // namespace

// With only a chordal tolerance: every edge within it of the curve (measured
// independently) and a node count within 5 % of the least count that meets
// it, found by greedy farthest reach on the exact curve.
TEST(MeshParametric, ChordalToleranceHoldsWithCountsNearTheLeast) {
  LambdaCurve const sine = filum_test::sine_curve(10);
  nurbs_curve const circle = filum_test::nurbs_circle(1);
  nurbs_curve const cubic = sharp_cubic();
  nurbs_curve const helix = helix_cubic();
  struct Row {
    char const* name;
    Mesher mesh;
    CurveFn C;
    double t0, t1;
    double tol;
    bool closed;
  };
  std::vector<Row> const rows = {
      {"NURBS circle", mesher(circle), filum_test::point_function(circle), 0, 1, 1e-3, true},
      {"NURBS circle", mesher(circle), filum_test::point_function(circle), 0, 1, 1e-5, true},
      {"sharp cubic", mesher(cubic), filum_test::point_function(cubic), 0, 1, 1e-3, false},
      {"sharp cubic", mesher(cubic), filum_test::point_function(cubic), 0, 1, 2e-4, false},
      {"sharp cubic", mesher(cubic), filum_test::point_function(cubic), 0, 1, 2e-5, false},
      {"helix cubic", mesher(helix), filum_test::point_function(helix), 0, 1, 1e-3, false},
      {"sine, ten periods", mesher(sine), filum_test::point_function(sine), 0, 20 * M_PI, 1e-3,
       false},
      {"sine, ten periods", mesher(sine), filum_test::point_function(sine), 0, 20 * M_PI, 3e-5,
       false},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " at " << row.tol);
    parametric_options o;
    o.chordal_error = row.tol;
    parametric_mesh m;
    ASSERT_EQ(row.mesh(o, m), 0);
    EXPECT_EQ(m.closed, row.closed);
    double const dev = check_mesh(row.C, m, row.t0, row.t1);
    EXPECT_LE(dev, row.tol * (1 + 1e-9));
    EXPECT_NEAR(m.max_deviation, dev, 1e-3 * row.tol);
    int const least = filum_test::greedy_least_count(row.C, row.t0, row.t1, row.tol);
    EXPECT_LE(m.elements, 1.05 * least) << "least " << least;
    std::printf("%-18s tol %-6g elements %5u least %5u deviation %.6g\n", row.name, row.tol,
                m.elements, least, dev);
  }
}

// Under a constant size the element count is that of the exact arc length
// (rounded at the geometric mean of its neighbours), and sizes are continuous.
TEST(MeshParametric, ConstantSizeCountFollowsTheExactArcLength) {
  struct Row {
    char const* name;
    LambdaCurve curve;
    double exact;
  };
  Row const rows[] = {
      {"circle", filum_test::circle_curve(3), 6 * M_PI},
      {"helix", filum_test::helix_curve(2, 0.5, 3.5), 7 * M_PI * std::sqrt(4.25)},
      {"catenary", filum_test::catenary_curve(0.7, 2), 1.4 * std::sinh(2 / 0.7)},
  };
  for (Row const& row : rows)
    for (double n : {7.3, 51.6, 480.49, 480.51, 2001.2}) {
      SCOPED_TRACE(::testing::Message() << row.name << " " << n);
      parametric_options o;
      o.size = row.exact / n;
      parametric_mesh m;
      ASSERT_EQ(mesh_parametric(row.curve, o, m), 0);
      double const lo = std::floor(n);
      unsigned const expected = static_cast<unsigned>(n * n > lo * (lo + 1) ? lo + 1 : lo);
      EXPECT_EQ(m.elements, expected);
      check_mesh(filum_test::point_function(row.curve), m, row.curve.first(), row.curve.last());
    }
  nurbs_curve const circle = filum_test::nurbs_circle(2);
  parametric_options o;
  o.size = 4 * M_PI / 100.4;
  parametric_mesh m;
  ASSERT_EQ(mesh_parametric(circle, o, m), 0);
  EXPECT_EQ(m.elements, 100u);
}

// C0 corners of a NURBS are nodes; a closed curve has one seam node; the
// rational circle's double knots are no corners.
TEST(MeshParametric, KeepsCornersAndOneSeamNode) {
  // A closed square as a degree-1 NURBS, and a quadratic with a kink.
  nurbs_curve const square =
      make_nurbs_curve(1, {0, 0, 1, 2, 3, 4, 4}, 2, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
  nurbs_curve const kink =
      make_nurbs_curve(2, {0, 0, 0, 1, 1, 2, 2, 2}, 3,
                       {0, 0, 0, 1, 1, 0, 2, 0, 1, 2, 1, 0.5, 3, 2, 1});
  for (double size : {0.3, 0.07}) {
    parametric_options o;
    o.size = size;
    parametric_mesh m;
    ASSERT_EQ(mesh_parametric(square, o, m), 0);
    EXPECT_TRUE(m.closed);
    for (double corner : {1.0, 2.0, 3.0})
      EXPECT_NE(std::find(m.params.begin(), m.params.end(), corner), m.params.end()) << corner;
    EXPECT_EQ(m.params[m.params.size() - 1] < 4, true);  // no copy of the seam node
    EXPECT_LE(m.max_deviation, 1e-15);
    ASSERT_EQ(mesh_parametric(kink, o, m), 0);
    EXPECT_NE(std::find(m.params.begin(), m.params.end(), 1.0), m.params.end());
  }
  parametric_options o;
  o.size = 2 * M_PI / 10.5;  // eleven edges: a node at every quarter would need a multiple of 4
  parametric_mesh m;
  ASSERT_EQ(mesh_parametric(filum_test::nurbs_circle(1), o, m), 0);
  EXPECT_EQ(m.elements, 11u);
}

// A Python-like caller meshed to 10^4 elements is called a bounded number of
// times, with and without derivatives.
TEST(MeshParametric, TenThousandElementsInFewEvaluatorCalls) {
  for (bool with_derivative : {true, false}) {
    LambdaCurve const base = filum_test::sine_curve(10);
    LambdaCurve const curve(
        2, base.first(), base.last(),
        [](double t) {
          return Point{t, std::sin(t)};
        },
        with_derivative ? CurveFn([](double t) {
          return Point{1, std::cos(t)};
        })
                        : CurveFn());
    for (bool tolerance : {false, true}) {
      SCOPED_TRACE(::testing::Message() << with_derivative << tolerance);
      parametric_options o;
      if (tolerance)
        o.chordal_error = 2.5e-6;
      else
        o.size = 76.4 / 1e4;
      parametric_mesh m;
      ASSERT_EQ(mesh_parametric(curve, o, m), 0);
      EXPECT_GT(m.elements, 9000u);
      EXPECT_LT(curve.calls, 100u);
      std::printf("elements %u calls %zu\n", m.elements, curve.calls);
      curve.calls = 0;
    }
  }
}

TEST(MeshParametric, RejectsBadCurvesAndOptionsAndWritesNothing) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  auto circle = [](double t) { return Point{std::cos(t), std::sin(t)}; };
  auto dcircle = [](double t) { return Point{-std::sin(t), std::cos(t)}; };
  struct Row {
    char const* name;
    LambdaCurve curve;
    int expected;
  };
  Row const rows[] = {
      {"NaN point",
       LambdaCurve(
           2, 0, 1,
           [&](double t) {
             return t > 0.7 ? Point{nan, 0} : circle(t);
           },
           dcircle),
       -1},
      {"infinite derivative",
       LambdaCurve(2, 0, 1, circle,
                   [](double) {
                     return Point{HUGE_VAL, 0};
                   }),
       -1},
      {"dimension 4",
       LambdaCurve(
           4, 0, 1,
           [](double) {
             return Point{0, 0, 0, 0};
           },
           nullptr),
       -1},
      {"empty interval", LambdaCurve(2, 1, 1, circle, dcircle), -1},
      {"reversed interval", LambdaCurve(2, 1, 0, circle, dcircle), -1},
      {"infinite interval", LambdaCurve(2, 0, HUGE_VAL, circle, dcircle), -1},
      {"a point",
       LambdaCurve(
           2, 0, 1,
           [](double) {
             return Point{1, 2};
           },
           [](double) {
             return Point{0, 0};
           }),
       -1},
  };
  parametric_mesh out;
  ASSERT_EQ(mesh_parametric(filum_test::nurbs_circle(1), parametric_options(), out), 0);
  filum_test::Snapshot<dense2D<double>> points(out.points);
  filum_test::Snapshot<dense1D<double, 8>> params(out.params);
  auto unchanged = [&] {
    EXPECT_TRUE(points.unchanged());
    EXPECT_TRUE(params.unchanged());
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mesh_parametric(row.curve, parametric_options(), out), row.expected);
    unchanged();
  }
  // A failing evaluator.
  class Failing : public LambdaCurve {
   public:
    Failing() : LambdaCurve(filum_test::circle_curve(1)) {}
    int evaluate(double const*, std::size_t, double*, double*) const noexcept override { return 5; }
  } failing;
  EXPECT_EQ(mesh_parametric(failing, parametric_options(), out), -1);
  unchanged();

  LambdaCurve const good = filum_test::circle_curve(1);
  struct OptionRow {
    char const* name;
    void (*mutate)(parametric_options&);
    int expected;
  };
  OptionRow const options[] = {
      {"size 0", [](parametric_options& o) { o.size = 0; }, -2},
      {"size NaN", [](parametric_options& o) { o.size = std::nan(""); }, -2},
      {"negative chordal", [](parametric_options& o) { o.chordal_error = -1e-3; }, -2},
      {"NaN angular", [](parametric_options& o) { o.angular_error = std::nan(""); }, -2},
      {"negative min size", [](parametric_options& o) { o.min_size = -1; }, -2},
      // No size law places nodes by infinite sizes: they all fell on the start.
      {"infinite min size", [](parametric_options& o) { o.min_size = HUGE_VAL; }, -2},
      {"max size 0", [](parametric_options& o) { o.max_size = 0; }, -2},
      {"nefs_min 0", [](parametric_options& o) { o.nefs_min = 0; }, -2},
      {"nefs_min above nefs_max", [](parametric_options& o) { o.nefs_min = 9, o.nefs_max = 8; },
       -2},
      {"tolerance beyond storage", [](parametric_options& o) { o.chordal_error = 1e-300; }, -199},
      {"size beyond storage", [](parametric_options& o) { o.size = 1e-300; }, -199},
  };
  for (OptionRow const& row : options) {
    SCOPED_TRACE(row.name);
    parametric_options o;
    row.mutate(o);
    tavix::numera::testing::reset_allocation_counters();
    std::uint64_t const before = tavix::numera::testing::bytes_in_use();
    EXPECT_EQ(mesh_parametric(good, o, out), row.expected);
    unchanged();
    // A size that no storage holds is refused before its samples are had.
    if (std::string(row.name) == "size beyond storage") {
      EXPECT_LT(tavix::numera::testing::peak_bytes() - before, std::uint64_t{1} << 20);
    }
  }
  // A chordal error below what the coordinates resolve: a circle of radius
  // 1e-12 centred at (1, 0), where a unit in the last place is 2.2e-16,
  // held to 1e-14 (from a fuzzed input: half a million elements chasing
  // rounding noise).
  LambdaCurve const speck(
      2, 0, 6.283185307179586, [](double t) { return Point{1 + 1e-12 * std::cos(t), 1e-12 * std::sin(t)}; },
      [](double t) { return Point{-1e-12 * std::sin(t), 1e-12 * std::cos(t)}; });
  parametric_options fine;
  fine.chordal_error = 1e-14;
  EXPECT_EQ(mesh_parametric(speck, fine, out), -2);
  unchanged();
  fine.chordal_error = 1e-13;
  parametric_mesh resolved;
  EXPECT_EQ(mesh_parametric(speck, fine, resolved), 0);
}

// Generated hard curves: random NURBS of degrees 1 to 5 (rational or not,
// 2D and 3D, some with C0 corners from repeated knots), a trefoil knot, a
// spiral and a wave with a spike, meshed under chordal and angular
// tolerances: every edge within the chordal error of the curve by an
// independent measurement, every corner a node.
TEST(MeshParametric, TolerancesHoldOnGeneratedHardCurves) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> coord(-1, 1), weight(0.4, 2.5);
  for (int trial = 0; trial < 30; ++trial) {
    int const p = 1 + trial % 5;
    int const dim = 2 + trial % 2;
    int const n = p + 4 + trial % 7;
    std::vector<double> pts;
    for (int j = 0; j < n * dim; ++j) pts.push_back(coord(rng));
    std::vector<double> U = clamped(n, p);
    double corner = -1;
    if (trial % 3 == 0 && n - p >= 3 && p > 1) {
      // A knot of multiplicity p in the middle: a C0 corner.
      double const u = U[static_cast<std::size_t>(p + 1)];
      for (int r = 1; r < p; ++r) U[static_cast<std::size_t>(p + 1 + r)] = u;
      std::sort(U.begin(), U.end());
      corner = u;
    }
    std::vector<double> w;
    if (trial % 2 == 1)
      for (int j = 0; j < n; ++j) w.push_back(weight(rng));
    nurbs_curve const c = make_nurbs_curve(p, U, dim, pts, w);
    for (double tol : {3e-3, 2e-4}) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " degree " << p << " tol " << tol);
      parametric_options o;
      o.chordal_error = tol;
      o.angular_error = trial % 4 == 2 ? 0.2 : 0;
      parametric_mesh m;
      ASSERT_EQ(mesh_parametric(c, o, m), 0);
      double const dev = check_mesh(filum_test::point_function(c), m, 0, 1);
      EXPECT_LE(dev, tol * (1 + 1e-9));
      if (corner > 0) {
        EXPECT_NE(std::find(m.params.begin(), m.params.end(), corner), m.params.end());
      }
    }
  }
  LambdaCurve const trefoil(
      3, 0, 2 * M_PI,
      [](double t) {
        return Point{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                     -std::sin(3 * t)};
      },
      nullptr, true);
  LambdaCurve const spiral(
      2, 0.05, 30,
      [](double t) {
        return Point{t * std::cos(t), t * std::sin(t)};
      },
      nullptr);
  LambdaCurve const spike(
      2, -3, 3,
      [](double t) {
        return Point{t, 0.05 * std::sin(40 * t) + 1 / (1 + 2500 * t * t)};
      },
      nullptr);
  for (LambdaCurve const* curve : {&trefoil, &spiral, &spike})
    for (double tol : {1e-2, 1e-4}) {
      SCOPED_TRACE(::testing::Message() << "analytic curve, tol " << tol);
      parametric_options o;
      o.chordal_error = tol;
      parametric_mesh m;
      ASSERT_EQ(mesh_parametric(*curve, o, m), 0);
      double const dev =
          check_mesh(filum_test::point_function(*curve), m, curve->first(), curve->last());
      EXPECT_LE(dev, tol * (1 + 1e-9));
    }
}

// Breaks the caller gives to a NURBS are nodes of both meshers, merged with
// its corners (a break at a corner is one node); breaks that are not
// ascending, finite and inside the domain make the curve invalid for every
// call, which then writes nothing.
TEST(MeshParametric, CallerBreaksAreNodesOnceEach) {
  // A quadratic with a corner at 0.5 (a double knot where the tangent turns).
  nurbs_curve c =
      make_nurbs_curve(2, {0, 0, 0, 0.5, 0.5, 1, 1, 1}, 2, {0, 0, 1, 1, 2, 0, 3, 1, 4, 0});
  double const given[3] = {0.25, 0.5, 0.8};
  c.breaks = dense1D<double, 8>(3);
  for (int k = 0; k < 3; ++k) c.breaks[k] = given[k];
  auto count_of = [](dense1D<double, 8> const& params, double t) {
    return std::count(params.begin(), params.end(), t);
  };
  parametric_options o;
  o.size = 0.3;
  parametric_mesh out;
  ASSERT_EQ(mesh_parametric(c, o, out), 0);
  tavix::filum::curve_options co;
  co.size = 0.3;
  dense2D<double> pos(2, 0);
  tavix::filum::curve_mesh m;
  ASSERT_EQ(tavix::filum::mesh_curve(pos, c, co, m), 0);
  for (double t : given) {
    SCOPED_TRACE(t);
    EXPECT_EQ(count_of(out.params, t), 1);
    EXPECT_EQ(count_of(m.params, t), 1);
  }

  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    char const* name;
    std::vector<double> breaks;
  };
  Row const rows[] = {
      {"descending", {0.6, 0.3}}, {"repeated", {0.3, 0.3}}, {"at the start", {0}},
      {"beyond the end", {1.5}},  {"NaN", {nan}},
  };
  filum_test::Snapshot<dense2D<double>> points(out.points);
  filum_test::Snapshot<dense2D<double>> positions(pos);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    c.breaks = dense1D<double, 8>(row.breaks.size());
    for (std::size_t k = 0; k < row.breaks.size(); ++k) c.breaks[k] = row.breaks[k];
    EXPECT_EQ(mesh_parametric(c, o, out), -1);
    EXPECT_EQ(tavix::filum::mesh_curve(pos, c, co, m), -2);
    double L = -1;
    EXPECT_EQ(tavix::filum::curve_length(c, L), -1);
    dense2D<double> P;
    EXPECT_EQ(tavix::filum::nurbs_points(c, dense1D<double, 8>(1, 0.5), P, nullptr), -1);
    EXPECT_TRUE(points.unchanged());
    EXPECT_TRUE(positions.unchanged());
  }
}

// A loop of one or two edges doubles back on itself: a closed curve gets at
// least 3 elements under any options, shared by its pieces.
TEST(MeshParametric, AClosedCurveGetsAtLeastThreeElements) {
  nurbs_curve c = filum_test::nurbs_circle(1);
  parametric_options o;
  parametric_mesh out;
  ASSERT_EQ(mesh_parametric(c, o, out), 0);
  EXPECT_EQ(out.elements, 3u);
  EXPECT_EQ(out.points.cols(), 3u);
  o.size = 1e3;
  o.nefs_max = 1;
  ASSERT_EQ(mesh_parametric(filum_test::circle_curve(2), o, out), 0);
  EXPECT_EQ(out.elements, 3u);
  // One break: two pieces of two elements each.
  c.breaks = dense1D<double, 8>(1, 0.5);
  ASSERT_EQ(mesh_parametric(c, parametric_options(), out), 0);
  EXPECT_EQ(out.elements, 4u);
  EXPECT_EQ(std::count(out.params.begin(), out.params.end(), 0.5), 1);
}

// Parameters increase across a stretch where the curve stands still between
// corners: its elements have no length, and its nodes spread over it.
TEST(MeshParametric, ParametersIncreaseWhereTheCurveStandsStill) {
  nurbs_curve const still =
      make_nurbs_curve(1, {0, 0, 1, 2, 3, 4, 4}, 2, {0, 0, 1, 0, 1, 0, 1, 0, 2, 1});
  parametric_options o;
  o.nefs_min = 4;
  parametric_mesh out;
  ASSERT_EQ(mesh_parametric(still, o, out), 0);
  ASSERT_GE(out.params.size(), 2u);
  for (std::size_t j = 1; j < out.params.size(); ++j) EXPECT_LT(out.params[j - 1], out.params[j]);
  EXPECT_EQ(out.params[0], 0);
  EXPECT_EQ(out.params[out.params.size() - 1], 4);
}

// Geometry does not depend on the unit: a curve scaled by a power of two
// (exact) meshes to the same parameters at every scale a double holds,
// its sizes and deviations scaled with it. Squares of 1e-300 underflow and
// of 1e300 overflow, so every measure must be taken shifted there; the
// stray scales once gave nodes of size 0, three nodes on a full circle
// reported within the tolerance, or a refusal for want of storage.
TEST(MeshParametric, TheSameMeshAtEveryScale) {
  std::vector<double> const w = {1, 0.5, 2, 1, 1, 3, 1};
  std::vector<double> const pts = {0, 0, 1, 2, 2, -1, 3, 0, 4, 1, 3.5, 2, 5, 0};
  for (int const e : {-1000, -700, -400, 400, 700, 1000}) {
    double const s = std::ldexp(1.0, e);
    for (bool const rational : {false, true}) {
      std::vector<double> scaled(pts);
      for (double& x : scaled) x *= s;
      nurbs_curve const unit = make_nurbs_curve(3, clamped(7, 3), 2, pts, rational ? w : std::vector<double>());
      nurbs_curve const far = make_nurbs_curve(3, clamped(7, 3), 2, scaled, rational ? w : std::vector<double>());
      parametric_options o;
      o.chordal_error = 1e-3;
      parametric_mesh a, b;
      ASSERT_EQ(mesh_parametric(unit, o, a), 0);
      o.chordal_error = 1e-3 * s;
      ASSERT_EQ(mesh_parametric(far, o, b), 0) << "scale 2^" << e;
      ASSERT_EQ(a.params.size(), b.params.size()) << "scale 2^" << e;
      for (std::size_t j = 0; j < a.params.size(); ++j) {
        EXPECT_NEAR(a.params[j], b.params[j], 1e-12) << "scale 2^" << e << " node " << j;
        EXPECT_NEAR(a.sizes[j], b.sizes[j] / s, 1e-9 * a.sizes[j]);
      }
      EXPECT_NEAR(a.max_deviation, b.max_deviation / s, 1e-12);

      tavix::filum::curve_options co;
      co.chordal_error = 1e-3;
      tavix::filum::curve_mesh ma, mb;
      dense2D<double> pa(2, 0), pb(2, 0);
      ASSERT_EQ(tavix::filum::mesh_curve(pa, unit, co, ma), 0);
      co.chordal_error = 1e-3 * s;
      ASSERT_EQ(tavix::filum::mesh_curve(pb, far, co, mb), 0) << "scale 2^" << e;
      ASSERT_EQ(ma.params.size(), mb.params.size()) << "scale 2^" << e;
      for (std::size_t j = 0; j < ma.params.size(); ++j) {
        EXPECT_NEAR(ma.params[j], mb.params[j], 1e-12);
        EXPECT_GT(mb.sizes[j], 0);
      }
      EXPECT_NEAR(ma.report.max_deviation, mb.report.max_deviation / s, 1e-12);
    }
  }
}

// An evaluator that writes too few points at one of its calls leaves stale
// points among the samples: kinks of huge curvature where the angular limit
// asks for tiny sizes. The re-placement once took an edge's length over the
// size at its middle there and asked for billions of nodes (14 GB); it now
// counts the sizes along the curve under each edge.
TEST(MeshParametric, StalePointsOfAShortEvaluationStayCheap) {
  struct ShortCall final : tavix::filum::curve_evaluator {
    double c[3][5] = {{-9.5333791103990233, -10, -2.5731288624399173, 9.7027542534523548,
                       -2.5477988860914014},
                      {5.1372549019607838, 5.1372549019607838, 5.1372549019607838,
                       5.1372549019607838, 5.1372549019607838},
                      {5.1372549019607838, 5.1372549019607838, 5.1372549019607838,
                       5.1372549019607838, -6.1910429541466394}};
    unsigned short_call = 0;
    mutable unsigned calls = 0;
    int dim() const noexcept override { return 3; }
    double first() const noexcept override { return 1.9927367055771725; }
    double last() const noexcept override { return 2.0427969787136644; }
    bool closed() const noexcept override { return true; }
    bool has_derivatives() const noexcept override { return false; }
    int evaluate(double const* t, std::size_t k, double* p, double*) const noexcept override {
      std::size_t const written = calls++ == short_call && k > 1 ? k / 2 : k;
      for (std::size_t j = 0; j < written; ++j)
        for (int i = 0; i < 3; ++i) {
          double v = 0;
          for (int q = 4; q >= 0; --q) v = v * t[j] + c[i][q];
          p[3 * j + i] = v;
        }
      return 0;
    }
    std::size_t breaks(double* out, std::size_t capacity) const noexcept override {
      if (out != nullptr && capacity >= 1) out[0] = 2.0024395537056132;
      return 1;
    }
  };
  parametric_options o;
  o.size = HUGE_VAL;
  o.chordal_error = 2;
  o.angular_error = 0.055035477225909825;
  o.nefs_min = 33;
  for (unsigned call = 0; call < 40; ++call) {
    ShortCall curve;
    curve.short_call = call;
    parametric_mesh out;
    int const status = mesh_parametric(curve, o, out);
    ASSERT_TRUE(status == 0 || status == -1 || status == -199) << "call " << call;
    if (status == 0) {
      EXPECT_LT(out.elements, 100000u) << "call " << call;
    }
  }
}

// A segment traced back and forth, sampled at the tips of its reversals:
// the circle through a tip and its two neighbours, which nearly meet, is
// rounding over rounding, and an angular limit read 21 million nodes from
// it. At a turn past a right angle the curvature is bounded by the rate at
// which the chords turn.
TEST(MeshParametric, ReversalsSampledAtTheirTipsStayCheap) {
  double const w = 50.26548245743669;
  LambdaCurve const back_and_forth(
      2, 0, 0.5, [w](double t) { return Point{-23 * std::cos(2 * w * t), 0}; }, CurveFn(), true);
  parametric_options o;
  o.chordal_error = 7.989600915541307;
  o.angular_error = 0.48627450980392156;
  o.nefs_min = 18;
  parametric_mesh out;
  ASSERT_EQ(mesh_parametric(back_and_forth, o, out), 0);
  EXPECT_LT(out.elements, 10000u);
  for (std::size_t j = 1; j < out.params.size(); ++j) EXPECT_LE(out.params[j - 1], out.params[j]);
}

// A cusp between two probes of an edge: the curve's parameter stops at
// multiples of pi / w and the curve runs out to a tip and back along one
// line, so that the tip, just inside an edge's end, lies beyond the edge
// between its last probes. Wherever the interval puts the cusps among the
// samples, with derivatives given or taken by differences, every edge is
// within the tolerance by an independent dense measure, and the deviation
// reported is that measure (it once reported 0.026 for an edge 0.060 away).
TEST(MeshParametric, CuspsBetweenProbesAreMeasured) {
  double const w = 2.1129411764705885;
  CurveFn const point = [w](double t) {
    double const a = w * t;
    return Point{-2 * std::cos(a) - 0.88 * std::cos(2 * a), -2 * std::cos(2 * a)};
  };
  CurveFn const derivative = [w](double t) {
    double const a = w * t;
    return Point{w * (2 * std::sin(a) + 1.76 * std::sin(2 * a)), 4 * w * std::sin(2 * a)};
  };
  for (double const t1 : {5.97, 6.0, 6.02, 6.05, 7.4})
    for (double const tol : {0.005, 0.01, 0.0265})
      for (bool const differences : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "t1 " << t1 << " tol " << tol << " differences "
                                          << differences);
        LambdaCurve const curve(2, 2, t1, point, differences ? CurveFn() : derivative);
        parametric_options o;
        o.chordal_error = tol;
        parametric_mesh m;
        ASSERT_EQ(mesh_parametric(curve, o, m), 0);
        double const dev = check_mesh(point, m, 2, t1);
        EXPECT_LE(dev, tol * (1 + 1e-9));
        EXPECT_NEAR(m.max_deviation, dev, 1e-3 * tol);
      }
}

// nefs_min holds under a chordal tolerance too: asked for a few more
// elements than the tolerance needs, a piece keeps them through the
// removal of spare nodes (a fuzzed cusp curve once came out with 28 for 32),
// and the tolerance still holds.
TEST(MeshParametric, NefsMinHoldsUnderAChordalTolerance) {
  double const w = 2.1129411764705885;
  LambdaCurve const cusps(2, 2, 6, [w](double t) {
    double const a = w * t;
    return Point{-2 * std::cos(a) - 0.88 * std::cos(2 * a), -2 * std::cos(2 * a)};
  }, nullptr);
  LambdaCurve const sine = filum_test::sine_curve(3);
  nurbs_curve const cubic = sharp_cubic();
  struct Row {
    char const* name;
    Mesher mesh;
    CurveFn C;
    double t0, t1, tol;
  };
  Row const rows[] = {
      {"cusps", mesher(cusps), filum_test::point_function(cusps), 2, 6, 0.0265},
      {"sine", mesher(sine), filum_test::point_function(sine), 0, 6 * M_PI, 1e-3},
      {"sharp cubic", mesher(cubic), filum_test::point_function(cubic), 0, 1, 1e-3},
  };
  for (Row const& row : rows) {
    parametric_options o;
    o.chordal_error = row.tol;
    parametric_mesh free;
    ASSERT_EQ(row.mesh(o, free), 0);
    for (unsigned const more : {1u, 3u, 8u}) {
      SCOPED_TRACE(::testing::Message() << row.name << ": " << more << " more than "
                                        << free.elements);
      o.nefs_min = free.elements + more;
      parametric_mesh m;
      ASSERT_EQ(row.mesh(o, m), 0);
      EXPECT_GE(m.elements, o.nefs_min);
      EXPECT_LE(check_mesh(row.C, m, row.t0, row.t1), row.tol * (1 + 1e-9));
    }
  }
}
