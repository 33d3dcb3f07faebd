#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "nurbs/analytic_curves.h"

using tavix::filum::curve_length;

// Arc lengths known in closed form, with and without the caller's
// derivatives (the difference scheme then stands in for them).
TEST(CurveLength, MatchesClosedFormsWithAndWithoutDerivatives) {
  struct Row {
    char const* name;
    filum_test::LambdaCurve curve;
    double exact;
  };
  Row const rows[] = {
      {"circle", filum_test::circle_curve(3), 6 * M_PI},
      {"helix", filum_test::helix_curve(2, 0.5, 3.5), 7 * M_PI * std::sqrt(4.25)},
      {"catenary", filum_test::catenary_curve(0.7, 2), 1.4 * std::sinh(2 / 0.7)},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    double L = -1;
    ASSERT_EQ(curve_length(row.curve, L), 0);
    EXPECT_NEAR(L, row.exact, 1e-12 * row.exact);
    filum_test::LambdaCurve const no_derivative(
        row.curve.dim(), row.curve.first(), row.curve.last(),
        [&](double t) { return row.curve.at(t); }, nullptr);
    ASSERT_EQ(curve_length(no_derivative, L), 0);
    EXPECT_NEAR(L, row.exact, 1e-8 * row.exact);
    EXPECT_LT(no_derivative.calls, 12u);  // batched by level
  }
  double L = 0;
  ASSERT_EQ(curve_length(filum_test::nurbs_circle(0.25), L), 0);
  EXPECT_NEAR(L, 0.5 * M_PI, 1e-14);
}

// Curves at the edge of what floating point resolves: a point whose speed is
// rounding noise, a speed that is rough in the last bits of a narrow
// interval's parameters (knots a few thousand units in the last place
// apart), and speeds whose squares or integral overflow. The quadrature
// must stop early on the first two, never ask for a parameter outside the
// interval, give a finite length or reject the curve.
TEST(CurveLength, StopsAtRoundingAndNeverOverflows) {
  using filum_test::LambdaCurve;
  using filum_test::Point;
  // Noise of a few units in the last place of coordinates near 100.
  auto noise = [](double t) {
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return ((bits * 0x9E3779B97F4A7C15ull) >> 40 & 0xff) * 1e-16;
  };
  LambdaCurve const point(
      2, 0, 1,
      [](double) {
        return Point{-100, -100};
      },
      [&](double t) {
        return Point{noise(t), -noise(t)};
      });
  double L = -1;
  ASSERT_EQ(curve_length(point, L), 0);
  EXPECT_LT(L, 1e-12);
  EXPECT_LT(point.parameters, 15u * 64);  // not 2^16 intervals of noise

  bool outside = false;
  double const a = 0.5, b = 0.5 + 2.4e-11;
  LambdaCurve const rough(
      2, a, b,
      [&](double t) {
        outside = outside || t < a || t > b;
        return Point{t, 0};
      },
      [&](double t) {
        return Point{1e11 * (1 + noise(t) * 1e13), 0};
      });
  ASSERT_EQ(curve_length(rough, L), 0);
  // The speed is 1e11 times 1 to 1.26.
  EXPECT_GT(L, 2.4 * (1 - 1e-9));
  EXPECT_LT(L, 2.4 * 1.26);
  EXPECT_LT(rough.parameters, 15u * 4096);
  EXPECT_FALSE(outside);

  LambdaCurve const steep(
      2, 0, 1,
      [](double t) {
        return Point{t, t};
      },
      [](double) {
        return Point{1e200, 1e200};
      });
  ASSERT_EQ(curve_length(steep, L), 0);
  EXPECT_NEAR(L, std::sqrt(2.0) * 1e200, 1e188);

  // Curves measured wrongly or at parameters outside their interval unless
  // refused: ends whose sum overflows, a difference step that is zero, and
  // differences that overflow.
  struct Row {
    char const* name;
    LambdaCurve curve;
  };
  Row const rows[] = {
      {"interval up to DBL_MAX", LambdaCurve(
                                     2, DBL_MIN, DBL_MAX,
                                     [](double t) {
                                       return Point{std::atan(t), 0};
                                     },
                                     [](double t) {
                                       return Point{1 / (1 + t * t), 0};
                                     })},
      {"subnormal interval without derivatives", LambdaCurve(
                                                     2, 0, 4 * DBL_TRUE_MIN,
                                                     [](double t) {
                                                       return Point{t, 0};
                                                     },
                                                     nullptr)},
      {"differences that overflow", LambdaCurve(
                                        2, 0, 1,
                                        [](double t) {
                                          return Point{t < 0.5 ? -DBL_MAX : DBL_MAX, 0};
                                        },
                                        nullptr)},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    L = -1;
    EXPECT_EQ(curve_length(row.curve, L), -1);
    EXPECT_EQ(L, -1);
  }

  LambdaCurve const too_long(
      2, 0, 10,
      [](double t) {
        return Point{t, t};
      },
      [](double) {
        return Point{1e308, 1e308};
      });
  L = -1;
  EXPECT_EQ(curve_length(too_long, L), -1);
  EXPECT_EQ(L, -1);
}

// Kinks of the speed that the rules' nodes can straddle unseen: a curve that
// stops and turns back just inside an interval's end, and one that stops
// for good. Both lengths are known in closed form.
TEST(CurveLength, FindsStopsAndReversalsBetweenNodes) {
  using filum_test::LambdaCurve;
  using filum_test::Point;
  double const c = 0.0039, stop = 1.4844007, hold = 0.8515632867933165, h0 = -0.14843671320668345;
  struct Row {
    char const* name;
    filum_test::CurveFn f, df;
    double exact;
  };
  Row const rows[] = {
      {"turns back near the start",
       [&](double t) {
         return Point{-60 * (t - c) * (t - c), 0};
       },
       [&](double t) {
         return Point{-120 * (t - c), 0};
       },
       60 * (c * c + (2 - c) * (2 - c))},
      {"stops",
       [&](double t) {
         return Point{1.984375 * std::min(t, stop), 48};
       },
       [&](double t) {
         return Point{t < stop ? 1.984375 : 0, 0};
       },
       1.984375 * stop},
      // Still until `hold`, then s^3 from s = -0.148: the rules' nodes on
      // either side of the start see speeds of 0 and the stretch between
      // them is missed unless the polyline through the points is checked.
      {"stands still, then starts between two nodes",
       [&](double t) {
         double const s = std::max(t, hold) - (hold - h0);
         return Point{48.1875 * s * s * s, 0};
       },
       [&](double t) {
         double const s = std::max(t, hold) - (hold - h0);
         return Point{t < hold ? 0 : 3 * 48.1875 * s * s, 0};
       },
       48.1875 * (std::pow(2 - hold + h0, 3) - h0 * h0 * h0)},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool derivatives : {true, false}) {
      LambdaCurve const curve(2, 0, 2, row.f, derivatives ? row.df : filum_test::CurveFn());
      double L = -1;
      ASSERT_EQ(curve_length(curve, L), 0);
      EXPECT_NEAR(L, row.exact, (derivatives ? 1e-10 : 1e-8) * row.exact) << derivatives;
    }
  }
}

// A rational quartic whose weights run from 166 to 0.001 over its last
// span crosses to its last control point within a few ulps of its
// parameter, on a domain 8e-4 wide at knots near 158: the quadrature cannot
// resolve that jump, and the length of what it keeps unresolved is at
// least the chord across it. It once came out 2.7e-7 below the chord
// between the curve's ends.
TEST(CurveLength, AnUnresolvedJumpIsAtLeastItsChord) {
  std::vector<double> const U = {0,
                                 29.2896802768166,
                                 58.579360553633201,
                                 105.61082736929973,
                                 158.43730028947257,
                                 158.43812614184603,
                                 158.43812614184603,
                                 158.43812614184603,
                                 158.43812614184603,
                                 158.43812614184603};
  std::vector<double> const w = {1.7697301721873222, 1.7697301721873222, 1.7697301721873222,
                                 166.53951990521185, 0.00098757269104504902};
  std::vector<double> const weighted = {176.97301721873222,  -158.99892089451035,
                                        -176.97301721873222, -170.05990324787766,
                                        -176.97301721873222, -176.97301721873222,
                                        -16653.951990521186, 1301.3639756383459,
                                        0.0081329515733121679, 0.0081329515733121679};
  std::vector<double> pts(weighted.size());
  for (std::size_t j = 0; j < w.size(); ++j)
    for (std::size_t i = 0; i < 2; ++i) pts[2 * j + i] = weighted[2 * j + i] / w[j];
  tavix::filum::nurbs_curve const c = filum_test::make_nurbs_curve(4, U, 2, pts, w);
  tavix::dense1D<double, 8> ends(2);
  ends[0] = U[4];
  ends[1] = U[5];
  tavix::dense2D<double> e;
  ASSERT_EQ(tavix::filum::nurbs_points(c, ends, e, nullptr), 0);
  double const chord = std::hypot(e(0, 1) - e(0, 0), e(1, 1) - e(1, 0));
  double length = 0;
  ASSERT_EQ(curve_length(c, length), 0);
  EXPECT_GE(length, chord * (1 - 1e-12));
}
