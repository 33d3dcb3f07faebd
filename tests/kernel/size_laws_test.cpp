#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernel/distribution.h"
#include "kernel/size_laws.h"

using namespace tavix::filum::detail;

TEST(SizeLaws, LogarithmicMeanBranches) {
  EXPECT_EQ(logarithmic_mean(2, 2), 2);
  EXPECT_NEAR(logarithmic_mean(1, std::exp(1.0)), std::exp(1.0) - 1, 1e-15);
  EXPECT_NEAR(logarithmic_mean(1, 1.05), 1.02479671007, 1e-11);
  EXPECT_NEAR(logarithmic_mean(1, 1.05), 0.05 / std::log(1.05), 6e-9);
  EXPECT_EQ(logarithmic_mean(0, 5), 0);
  EXPECT_EQ(logarithmic_mean(-1, 5), -1);
  EXPECT_EQ(logarithmic_mean(3, 7), logarithmic_mean(7, 3));
  // Both sides of the series threshold agree with the closed form.
  for (double x : {0.0999999, 0.1, 0.1000001}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(logarithmic_mean(1, 1 + x), x / std::log1p(x), 5e-7);  // truncation of the series
  }
  EXPECT_EQ(normalized_edge_length(3, 0, 1), 0);
}

TEST(SizeLaws, GeometricSumBranches) {
  EXPECT_DOUBLE_EQ(geometric_sum(3, 1, 2), 7);
  EXPECT_EQ(geometric_sum(4, 1, 1), 4);
  EXPECT_DOUBLE_EQ(geometric_sum(0.5, 1, 4), 1.0 / 3);
  EXPECT_DOUBLE_EQ(geometric_sum(0.5, 4, 1), 2.0 / 3);
  EXPECT_NEAR(geometric_sum(3, 1, 1.0005), 3.00150025, 1e-12);
  for (double r : {0.9989, 0.999, 1.001, 1.0011}) {
    SCOPED_TRACE(r);
    EXPECT_NEAR(geometric_sum(0.3, 1, r), (std::pow(r, 0.3) - 1) / (r - 1), 1e-9);
  }
}

TEST(SizeLaws, RoundToMultipleAtGeometricMean) {
  struct Row { double x; unsigned k, expected; } const rows[] = {
      {0, 1, 0}, {0.3, 1, 1}, {1.4, 1, 1}, {1.42, 1, 2},
      {0.5, 2, 2}, {2.8, 2, 2}, {3, 2, 4}};
  for (auto const& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(round_to_multiple(r.x, r.k), r.expected);
  }
}

TEST(SizeLaws, RoundToMultipleSaturates) {
  unsigned const top = std::numeric_limits<unsigned>::max();
  EXPECT_EQ(round_to_multiple(1e300, 1), top);
  EXPECT_EQ(round_to_multiple(std::numeric_limits<double>::infinity(), 1), top);
  EXPECT_EQ(round_to_multiple(std::nan(""), 1), top);
  EXPECT_EQ(round_to_multiple(1e300, 2), top - 1);
  EXPECT_EQ(round_to_multiple(-3, 1), 0u);
  // Just below the limit the rounding rule still applies.
  EXPECT_EQ(round_to_multiple(4294967294.2, 1), top - 1u);
  EXPECT_EQ(round_to_multiple(4294967294.9, 1), top);
  EXPECT_EQ(round_to_multiple(4294967293.5, 2), top - 1u);
}

TEST(SizeLaws, MetricForms) {
  double const u[2] = {1, 0};
  double const I[3] = {1, 0, 1}, S[3] = {4, 0, 1}, Z[3] = {0, 0, 1};
  EXPECT_DOUBLE_EQ(edge_metric_length<2>(u, I, I), 1);
  EXPECT_DOUBLE_EQ(edge_metric_length<2>(u, S, S), 2);
  EXPECT_EQ(edge_metric_length<2>(u, Z, I), 0);
  EXPECT_DOUBLE_EQ(metric_fraction_to_edge_position<2>(u, 0.37, S, S), 0.37);
}

TEST(SizeLaws, MetricFormsFollowTheSizeLaw) {
  // Size 1 at the start and 4 at the end along x: the metric forms give the
  // same answers as the isotropic law, in the same argument order.
  double const u[2] = {3, 0};
  double const A[3] = {1, 0, 1}, B[3] = {1.0 / 16, 0, 1};
  EXPECT_DOUBLE_EQ(edge_metric_length<2>(u, A, B), normalized_edge_length(3, 1, 4));
  EXPECT_DOUBLE_EQ(metric_fraction_to_edge_position<2>(u, 0.5, A, B), 1.0 / 3);
  EXPECT_DOUBLE_EQ(metric_fraction_to_edge_position<2>(u, 0.5, B, A), 2.0 / 3);
  double const Z[3] = {0, 0, 1};  // prescribes nothing along u
  EXPECT_EQ(metric_fraction_to_edge_position<2>(u, 0.5, A, Z), 0);

  // 3D with every packed entry in play: u^T M u for u = (1, 2, 3) and
  // M = [[2, 0.5, 0.1], [0.5, 3, 0.2], [0.1, 0.2, 4]].
  double const v[3] = {1, 2, 3};
  double const M[6] = {2, 0.5, 3, 0.1, 0.2, 4};
  double const q = 2 + 2 * 0.5 * 2 + 3 * 4 + 2 * 0.1 * 3 + 2 * 0.2 * 6 + 4 * 9;
  EXPECT_DOUBLE_EQ(edge_metric_length<3>(v, M, M), std::sqrt(q));
  double const N[6] = {8, 2, 12, 0.4, 0.8, 16};  // 4 M: sizes halve at the end
  EXPECT_DOUBLE_EQ(metric_fraction_to_edge_position<3>(v, 0.5, M, N),
                   geometric_sum(0.5, 1, 0.5));
}
