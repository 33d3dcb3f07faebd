#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/snapshot.h"
#include "nurbs/analytic_curves.h"

using tavix::dense1D;
using tavix::dense2D;
using tavix::filum::make_nurbs;
using tavix::filum::nurbs_curve;
using tavix::filum::nurbs_points;

namespace {

dense1D<double, 8> vec(std::vector<double> const& v) {
  dense1D<double, 8> d(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) d[i] = v[i];
  return d;
}

dense1D<double, 8> linspace(double a, double b, int n) {
  dense1D<double, 8> t(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) t[i] = a + (b - a) * i / (n - 1);
  return t;
}

/// A random knot vector of n + p + 1 knots: clamped (ends repeated p + 1
/// times) or not, with interior knots repeated up to p times.
dense1D<double, 8> random_knots(std::mt19937& rng, int n, int p, bool clamped) {
  std::uniform_real_distribution<double> gap(0.2, 1.5);
  std::uniform_int_distribution<int> repeat(1, p);
  std::vector<double> U;
  double u = 0;
  if (clamped) U.assign(static_cast<std::size_t>(p + 1), 0.0);
  while (static_cast<int>(U.size()) < n + p + 1) {
    if (!U.empty() || !clamped) u += gap(rng);
    int const r = clamped && static_cast<int>(U.size()) + p + 1 >= n + p + 1 ? p + 1 : repeat(rng);
    for (int i = 0; i < r && static_cast<int>(U.size()) < n + p + 1; ++i) U.push_back(u);
  }
  return vec(U);
}

struct RandomCurve {
  nurbs_curve curve;
  dense2D<double> P;
  dense1D<double, 8> U, W;
};

RandomCurve random_curve(std::mt19937& rng, int p, int dim, bool rational, bool clamped) {
  std::uniform_int_distribution<int> count(p + 1, p + 8);
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.3, 3);
  RandomCurve r;
  int const n = count(rng);
  // Draw until the knots leave a domain that is not empty and the curve
  // does not jump across a knot repeated p + 1 times.
  tavix::dense2D<double> const trial(2, static_cast<std::size_t>(n), 0.0);
  do r.U = random_knots(rng, n, p, clamped);
  while (make_nurbs(p, r.U, trial, dense1D<double, 8>(), r.curve) != 0);
  r.P = dense2D<double>(static_cast<std::size_t>(dim), static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < dim; ++i) r.P(i, j) = coord(rng);
  if (rational) {
    r.W = dense1D<double, 8>(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) r.W[j] = weight(rng);
  }
  EXPECT_EQ(make_nurbs(p, r.U, r.P, r.W, r.curve), 0);
  return r;
}

}  // namespace

TEST(nurbs_curve, RationalQuadraticCircleLiesOnTheCircle) {
  nurbs_curve const c = filum_test::nurbs_circle(2.5, 1, -1);
  EXPECT_TRUE(c.closed);
  dense1D<double, 8> const t = linspace(0, 1, 1001);
  dense2D<double> P, D;
  ASSERT_EQ(nurbs_points(c, t, P, &D), 0);
  for (std::size_t j = 0; j < t.size(); ++j) {
    double const x = P(0, j) - 1, y = P(1, j) + 1;
    EXPECT_NEAR(std::hypot(x, y), 2.5, 1e-14);
    EXPECT_NEAR(x * D(0, j) + y * D(1, j), 0, 1e-12);  // tangent to the circle
  }
}

// A spline whose control points sit at the Greville abscissae of its knots
// reproduces the identity (linear precision): x(t) = t, for any degree and
// knot vector, clamped or not; and weights that are all equal change nothing.
TEST(nurbs_curve, LinearPrecisionAndEqualWeightsForAnyDegreeAndKnots) {
  std::mt19937 rng(7);
  for (int p = 1; p <= 7; ++p)
    for (bool clamped : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "degree " << p << (clamped ? " clamped" : " open"));
      RandomCurve r = random_curve(rng, p, 2, false, clamped);
      std::size_t const n = r.P.cols();
      for (std::size_t j = 0; j < n; ++j) {
        double g = 0;
        for (int i = 1; i <= p; ++i) g += r.U[j + i];
        r.P(0, j) = g / p;
      }
      dense1D<double, 8> W(n, 3.75);
      nurbs_curve plain, weighted;
      ASSERT_EQ(make_nurbs(p, r.U, r.P, dense1D<double, 8>(), plain), 0);
      ASSERT_EQ(make_nurbs(p, r.U, r.P, W, weighted), 0);
      dense1D<double, 8> const t = linspace(r.U[p], r.U[n], 257);
      dense2D<double> A, DA, B;
      ASSERT_EQ(nurbs_points(plain, t, A, &DA), 0);
      ASSERT_EQ(nurbs_points(weighted, t, B, nullptr), 0);
      for (std::size_t j = 0; j < t.size(); ++j) {
        EXPECT_NEAR(A(0, j), t[j], 1e-12 * (1 + std::fabs(t[j])));
        EXPECT_NEAR(DA(0, j), 1, 1e-10);
        EXPECT_NEAR(B(1, j), A(1, j), 1e-12);
      }
    }
}

// The derivative agrees with a difference quotient of the points, inside
// every span, for rational and plain curves of every degree, in 2D and 3D;
// and an affine map of the control points maps the curve.
TEST(nurbs_curve, DerivativeMatchesDifferencesAndTheCurveFollowsAffineMaps) {
  std::mt19937 rng(11);
  for (int p = 1; p <= 6; ++p)
    for (int dim : {2, 3})
      for (bool rational : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "degree " << p << " dim " << dim << (rational ? " rational" : ""));
        RandomCurve r = random_curve(rng, p, dim, rational, p % 2 == 0);
        std::size_t const n = r.P.cols();
        double const a = r.U[p], b = r.U[n];
        dense1D<double, 8> t = linspace(a, b, 211);
        double const h = 1e-6 * (b - a);
        dense1D<double, 8> tp(t.size()), tm(t.size());
        for (std::size_t j = 0; j < t.size(); ++j) {
          // Stay within one span on both sides: skip parameters near knots.
          tp[j] = t[j] + h;
          tm[j] = t[j] - h;
        }
        dense2D<double> P, D, Pp, Pm;
        ASSERT_EQ(nurbs_points(r.curve, t, P, &D), 0);
        ASSERT_EQ(nurbs_points(r.curve, tp, Pp, nullptr), 0);
        ASSERT_EQ(nurbs_points(r.curve, tm, Pm, nullptr), 0);
        for (std::size_t j = 1; j + 1 < t.size(); ++j) {
          bool near_knot = false;
          for (std::size_t q = 0; q < r.U.size(); ++q)
            near_knot |= std::fabs(r.U[q] - t[j]) < 2 * h;
          if (near_knot) continue;
          for (int i = 0; i < dim; ++i) {
            double const fd = (Pp(i, j) - Pm(i, j)) / (2 * h);
            EXPECT_NEAR(D(i, j), fd, 1e-5 * (1 + std::fabs(fd)));
          }
        }
        // x -> 2 R x + shift, with R a rotation about the last axis.
        dense2D<double> Q(static_cast<std::size_t>(dim), n);
        double const c = std::cos(0.7), s = std::sin(0.7);
        for (std::size_t j = 0; j < n; ++j) {
          Q(0, j) = 2 * (c * r.P(0, j) - s * r.P(1, j)) + 1;
          Q(1, j) = 2 * (s * r.P(0, j) + c * r.P(1, j)) - 3;
          if (dim == 3) Q(2, j) = 2 * r.P(2, j) + 0.5;
        }
        nurbs_curve moved;
        ASSERT_EQ(make_nurbs(p, r.U, Q, r.W, moved), 0);
        dense2D<double> M;
        ASSERT_EQ(nurbs_points(moved, t, M, nullptr), 0);
        for (std::size_t j = 0; j < t.size(); ++j) {
          EXPECT_NEAR(M(0, j), 2 * (c * P(0, j) - s * P(1, j)) + 1, 1e-11);
          EXPECT_NEAR(M(1, j), 2 * (s * P(0, j) + c * P(1, j)) - 3, 1e-11);
        }
      }
}

TEST(nurbs_curve, PeriodicCurveIsClosedAndSmoothAcrossItsSeam) {
  // Uniform cubic, unclamped, its first three control points repeated at the
  // end: the curve closes with C2 continuity.
  int const p = 3, base = 6;
  dense2D<double> P(2, base + p);
  for (int j = 0; j < base + p; ++j) {
    double const a = 2 * M_PI * (j % base) / base;
    P(0, j) = std::cos(a) * (1 + 0.3 * (j % 2));
    P(1, j) = std::sin(a);
  }
  dense1D<double, 8> U(base + 2 * p + 1);
  for (std::size_t i = 0; i < U.size(); ++i) U[i] = static_cast<double>(i);
  nurbs_curve c;
  ASSERT_EQ(make_nurbs(p, U, P, dense1D<double, 8>(), c), 0);
  EXPECT_TRUE(c.closed);
  dense2D<double> X, D;
  ASSERT_EQ(nurbs_points(c, vec({U[p], U[base + p]}), X, &D), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(X(i, 0), X(i, 1), 1e-14);
    EXPECT_NEAR(D(i, 0), D(i, 1), 1e-13);
  }
  // Clamped with the same control points: open.
  nurbs_curve open;
  ASSERT_EQ(make_nurbs(p, filum_test::clamped_knots(base + p, p), P, dense1D<double, 8>(), open),
            0);
  EXPECT_FALSE(open.closed);
}

TEST(nurbs_curve, RejectsEachBadArgumentAndLeavesTheCurveAsItWas) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Row {
    char const* name;
    int degree;
    std::vector<double> knots;
    std::vector<double> points;  // 2 x n, column by column
    int rows;
    std::vector<double> weights;
    int expected;
  };
  std::vector<double> const pts = {0, 0, 1, 0, 1, 1, 0, 1};
  std::vector<double> const U = {0, 0, 0, 0.5, 1, 1, 1};
  Row const rows[] = {
      {"degree 0", 0, U, pts, 2, {}, -1},
      {"degree negative", -3, U, pts, 2, {}, -1},
      {"one row of points", 2, U, {0, 1, 2, 3}, 1, {}, -3},
      {"four rows", 2, U, {0, 0, 0, 0, 1, 1, 1, 1}, 4, {}, -3},
      {"too few points", 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 0}, 2, {}, -3},
      {"NaN point", 2, U, {0, 0, 1, nan, 1, 1, 0, 1}, 2, {}, -3},
      {"infinite point", 2, U, {0, 0, 1, 0, inf, 1, 0, 1}, 2, {}, -3},
      {"knot count", 2, {0, 0, 0, 1, 1, 1}, pts, 2, {}, -2},
      {"decreasing knots", 2, {0, 0, 0, 0.7, 0.5, 1, 1}, pts, 2, {}, -2},
      {"NaN knot", 2, {0, 0, 0, nan, 1, 1, 1}, pts, 2, {}, -2},
      {"multiplicity above p + 1", 2, {0, 0, 0, 0, 1, 1, 1}, pts, 2, {}, -2},
      {"empty domain", 2, {0, 0, 0, 0, 0, 1, 1}, pts, 2, {}, -2},
      {"curve jumps at a full knot", 1, {0, 0, 1, 1, 2, 2}, pts, 2, {}, -2},
      // De Boor's ratios over such a gap are infinite and the points NaN.
      {"knots a few subnormals apart",
       2,
       {0, 0, 0, 2 * DBL_TRUE_MIN, 4 * DBL_TRUE_MIN, 4 * DBL_TRUE_MIN, 4 * DBL_TRUE_MIN},
       pts,
       2,
       {},
       -2},
      {"weights count", 2, U, pts, 2, {1, 1, 1}, -4},
      {"zero weight", 2, U, pts, 2, {1, 0, 1, 1}, -4},
      {"negative weight", 2, U, pts, 2, {1, -1, 1, 1}, -4},
      {"infinite weight", 2, U, pts, 2, {1, inf, 1, 1}, -4},
      {"NaN weight", 2, U, pts, 2, {1, nan, 1, 1}, -4},
  };
  nurbs_curve out = filum_test::nurbs_circle(1);
  filum_test::Snapshot<dense1D<double, 8>> knots(out.knots);
  filum_test::Snapshot<dense2D<double>> points(out.weighted_points);
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t const n = row.points.size() / static_cast<std::size_t>(row.rows);
    dense2D<double> Pm(static_cast<std::size_t>(row.rows), n);
    for (std::size_t k = 0; k < row.points.size(); ++k) Pm.data()[k] = row.points[k];
    EXPECT_EQ(make_nurbs(row.degree, vec(row.knots), Pm, vec(row.weights), out), row.expected);
    EXPECT_TRUE(knots.unchanged());
    EXPECT_TRUE(points.unchanged());
    EXPECT_EQ(out.degree, 2);
  }
  // A full knot across which the curve stays put is a corner, not a jump.
  dense2D<double> Pc(2, 4);
  double const c[8] = {0, 0, 1, 0, 1, 0, 1, 1};
  for (int k = 0; k < 8; ++k) Pc.data()[k] = c[k];
  nurbs_curve kink;
  EXPECT_EQ(make_nurbs(1, vec({0, 0, 1, 1, 2, 2}), Pc, dense1D<double, 8>(), kink), 0);
  // Parameters that are not finite are refused.
  dense2D<double> X;
  EXPECT_EQ(nurbs_points(kink, vec({0.5, nan}), X, nullptr), -2);
  EXPECT_EQ(X.cols(), 0u);
  nurbs_curve broken = kink;
  broken.degree = 0;
  EXPECT_EQ(nurbs_points(broken, vec({0.5}), X, nullptr), -1);
}

// Weights down to the least subnormal, which has no finite reciprocal: the
// points stay finite, and a clamped curve still ends on its end points.
TEST(nurbs_curve, SubnormalWeightsGiveFinitePoints) {
  double const tiny = DBL_TRUE_MIN;
  std::vector<double> const weight_rows[] = {
      {1, 1, tiny}, {tiny, 1, 1}, {tiny, tiny, tiny}, {14, 16 * tiny, tiny}};
  for (auto const& w : weight_rows) {
    SCOPED_TRACE(::testing::Message() << w[0] << " " << w[1] << " " << w[2]);
    nurbs_curve const c =
        filum_test::make_nurbs_curve(2, {0, 0, 0, 1, 1, 1}, 3, {-3, 5, 1, 2, -7, 0, 15, 4, -2}, w);
    dense1D<double, 8> const t = linspace(0, 1, 65);
    dense2D<double> P, D;
    ASSERT_EQ(nurbs_points(c, t, P, &D), 0);
    for (std::size_t j = 0; j < t.size(); ++j)
      for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(P(i, j))) << "t " << t[j];
    double const first[] = {-3, 5, 1}, last[] = {15, 4, -2};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(P(i, 0), first[i]);
      EXPECT_EQ(P(i, t.size() - 1), last[i]);
    }
  }
  // Normal weights, then a tail of subnormal ones on uniform knots: near
  // the end the triangle mixes the least subnormals in parts, which round
  // to 0, also where a normal weight shares the last span.
  std::vector<double> const tails[] = {{108, 108, 108, 18.7, tiny, tiny, tiny, tiny, tiny},
                                       {108, 108, 108, 108, 108, 14, tiny, tiny, tiny}};
  for (auto const& w : tails) {
    std::vector<double> U(13);
    for (int i = 0; i < 13; ++i) U[i] = i;
    std::vector<double> pts(18);
    for (int i = 0; i < 18; ++i) pts[i] = (i * 37) % 19 - 9;
    nurbs_curve const tail = filum_test::make_nurbs_curve(3, U, 2, pts, w);
    dense1D<double, 8> const t = linspace(3, 9, 97);
    dense2D<double> P, D;
    ASSERT_EQ(nurbs_points(tail, t, P, &D), 0);
    for (std::size_t j = 0; j < t.size(); ++j)
      for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(std::isfinite(P(i, j))) << "t " << t[j];
  }
}
