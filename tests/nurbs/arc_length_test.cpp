#include <filum_parametric.h>
#include <gtest/gtest.h>

#include <cmath>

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
