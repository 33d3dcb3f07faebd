// The linear size law as a distribution: its element count, node fractions
// and sizes against the closed forms of a linearly varying size, and the
// homogeneity that the metric forms rely on.
#include "kernel/distribution.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavix::filum::detail;

TEST(LinearSizeLaw, MatchesTheClosedFormOfALinearSize) {
  linear_size_law const law;
  struct Row {
    double len, h0, h1;
  } const rows[] = {
      {1, 0.1, 0.1}, {1, 0.05, 0.2}, {3, 0.4, 0.03}, {1, 0.1, 0.10005}, {1e6, 1, 1e4}};
  for (Row const& r : rows) {
    SCOPED_TRACE(r.h1);
    // With h(s) = h0 + (h1 - h0) s / len, the count is the integral of 1 / h.
    double const count =
        r.h0 == r.h1 ? r.len / r.h0 : r.len * std::log(r.h1 / r.h0) / (r.h1 - r.h0);
    EXPECT_NEAR(law.elements(r.len, r.h0, r.h1), count, 1e-6 * count);
    // The length reached after the fraction x of the count, by inverting it.
    for (double x : {0.0, 0.2, 0.5, 0.9, 1.0}) {
      double const exact = r.h0 == r.h1 ? x : (std::pow(r.h1 / r.h0, x) - 1) / (r.h1 / r.h0 - 1);
      EXPECT_NEAR(law.fraction(x, r.h0, r.h1), exact, 1e-9) << x;
    }
    EXPECT_EQ(law.size(r.h0, r.h1, 1), r.h1);
    EXPECT_DOUBLE_EQ(law.size(r.h0, r.h1, 0.5), (r.h0 + r.h1) / 2);
  }
  // Sizes far apart keep the end size: no size of 0 at the end.
  EXPECT_EQ(law.size(1e300, 0.5, 1), 0.5);
}

TEST(LinearSizeLaw, ScalingLengthAndSizesKeepsTheCountAndFractions) {
  linear_size_law const law;
  for (double k : {1e-3, 0.5, 7.0, 1e5}) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(law.elements(2 * k, 0.1 * k, 0.3 * k), law.elements(2, 0.1, 0.3), 1e-12);
    EXPECT_NEAR(law.fraction(0.3, 0.1 * k, 0.3 * k), law.fraction(0.3, 0.1, 0.3), 1e-12);
  }
}

TEST(LinearSizeLaw, MetricFormsMeasureByDirectionalSizes) {
  // A segment of length 2 under metrics asking for sizes 0.5 and 2 along it:
  // the forms are (2 / 0.5)^2 and (2 / 2)^2.
  linear_size_law const law;
  double const q0 = 16, q1 = 1;
  EXPECT_NEAR(laws::edge_metric_length(q0, q1, law), law.elements(2, 0.5, 2), 1e-12);
  EXPECT_NEAR(laws::metric_fraction(0.4, q0, q1, law), law.fraction(0.4, 0.5, 2), 1e-12);
  EXPECT_EQ(laws::edge_metric_length(0, q1, law), 0);
  EXPECT_EQ(laws::metric_fraction(0.4, q0, -1, law), 0);
}
