/*
 * Checks conversion between sizes and metric eigenvalues (lambda = 1 / h^2), 2D and 3D
 * eigen-decomposition, rebuilding a metric from eigenpairs and clamping it to a size range.
 * Metrics are packed by rows of the lower triangle, so the diagonal sits at 0, 2 and, in 3D, 5.
 * Extreme inputs fix how zero, overflow and NaN are handled.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kernel/metric_algebra.h"

using namespace tavix::filum::detail;

TEST(MetricAlgebra, SizeEigenvalueConversions) {
  // The switch to DBL_MAX comes where h * h turns subnormal, not where 1 / h^2 would overflow:
  // 1.49e-154 squared is about 2.22e-308, whose reciprocal 4.5e307 would still fit. At the other
  // end 1.35e154 squared overflows, so lambda is 0.
  struct Row { double h, lambda; } const to_eigen[] = {
      {0, DBL_MAX}, {-1, DBL_MAX}, {2, 0.25},
      {1.4916681462400413e-154, 1 / (1.4916681462400413e-154 * 1.4916681462400413e-154)},
      {1.49e-154, DBL_MAX}, {1.3407807929942596e+154, 1 / (1.3407807929942596e+154 * 1.3407807929942596e+154)},
      {1.35e154, 0}};
  for (auto const& r : to_eigen) {
    SCOPED_TRACE(r.h);
    double h[3] = {r.h, r.h, r.h}, l[3];
    sizes_to_eigenvalues<2>(h, l);
    EXPECT_EQ(l[0], r.lambda);
    sizes_to_eigenvalues<3>(h, l);
    EXPECT_EQ(l[2], r.lambda);
  }
  double const l[3] = {0, 4, DBL_MAX};
  double h[3];
  eigenvalues_to_sizes<2>(l, h);
  // 0 and DBL_MAX stand for each other in both directions; DBL_MAX gives exactly 0 below, not 1 /
  // sqrt(DBL_MAX).
  EXPECT_EQ(h[0], DBL_MAX);
  EXPECT_EQ(h[1], 0.5);
  eigenvalues_to_sizes<3>(l, h);
  EXPECT_EQ(h[2], 0);
}

TEST(MetricAlgebra, ValidEigenvalues) {
  // DBL_MAX, the eigenvalue of size 0, is refused like 0 and NaN, while 1e-300 passes.
  double const a[2] = {1, DBL_MAX}, b[2] = {1e-300, 1}, c[2] = {0, 1}, d[2] = {NAN, 1};
  EXPECT_FALSE(valid_eigenvalues<2>(a));
  EXPECT_TRUE(valid_eigenvalues<2>(b));
  EXPECT_FALSE(valid_eigenvalues<2>(c));
  EXPECT_FALSE(valid_eigenvalues<2>(d));
  double const e[3] = {1, 2, 0}, f[3] = {1, 2, 3};
  EXPECT_FALSE(valid_eigenvalues<3>(e));
  EXPECT_TRUE(valid_eigenvalues<3>(f));
}

TEST(MetricAlgebra, EigenvaluesRepairCancellation) {
  double l1, l2;
  // Half the trace minus half the spread rounds to 0 here, as 1 is lost beside 1e20; the
  // determinant 1e20 over the large eigenvalue still gives 1.
  ASSERT_TRUE(metric_eigenvalues_2d(1e20, 0, 1, l1, l2));
  EXPECT_EQ(l1, 1);
  EXPECT_EQ(l2, 1e20);
  // Negative large eigenvalue: the second branch repairs the other one.
  ASSERT_TRUE(metric_eigenvalues_2d(-1e20, 0, 1, l1, l2));
  EXPECT_EQ(l1, -1e20);
  EXPECT_DOUBLE_EQ(l2, 1);
  // Off-diagonal matrix with well separated eigenvalues needs no repair.
  ASSERT_TRUE(metric_eigenvalues_2d(2, 1, 2, l1, l2));
  EXPECT_DOUBLE_EQ(l1, 1);
  EXPECT_DOUBLE_EQ(l2, 3);
  EXPECT_FALSE(metric_eigenvalues_2d(1e300, 1e300, 1, l1, l2));  // overflow
  EXPECT_FALSE(metric_eigenvalues_2d(NAN, 0, 1, l1, l2));
}

TEST(MetricAlgebra, Eigen2dVectors) {
  double l1, l2, e1[2], e2[2];
  ASSERT_TRUE(metric_eigen_2d(4, 0, 1, l1, l2, e1, e2, true));
  EXPECT_EQ(l1, 1);
  EXPECT_EQ(l2, 4);
  EXPECT_EQ(e1[0], 0);
  EXPECT_EQ(e1[1], -1);
  EXPECT_EQ(e2[0], 1);
  EXPECT_EQ(e2[1], 0);
  ASSERT_TRUE(metric_eigen_2d(4, 0, 1, l1, l2, e1, e2, false));
  EXPECT_EQ(e1[1], -3);  // not normalized
  ASSERT_TRUE(metric_eigen_2d(2, 0, 2, l1, l2, e1, e2, true));
  EXPECT_EQ(l1, 2);
  EXPECT_EQ(l2, 2);
  EXPECT_EQ(e1[0], 1);
  EXPECT_EQ(e1[1], 0);
  EXPECT_EQ(e2[0], -0.0);
  EXPECT_EQ(e2[1], 1);
  // General case: (M - l I) e = 0 for both pairs, taking the other row.
  ASSERT_TRUE(metric_eigen_2d(1, 2, 5, l1, l2, e1, e2, true));
  double const M[3] = {1, 2, 5};
  double const* e[2] = {e1, e2};
  double const l[2] = {l1, l2};
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(M[0] * e[k][0] + M[1] * e[k][1], l[k] * e[k][0], 1e-13);
    EXPECT_NEAR(M[1] * e[k][0] + M[2] * e[k][1], l[k] * e[k][1], 1e-13);
    EXPECT_NEAR(std::hypot(e[k][0], e[k][1]), 1, 1e-15);
  }
  EXPECT_FALSE(metric_eigen_2d(INFINITY, 0, 1, l1, l2, e1, e2, true));
}

TEST(MetricAlgebra, Eigen3dAndRebuild) {
  double const M[6] = {4, 1, 3, 0.5, -1, 2};
  double l[3], V[9], R[6];
  ASSERT_TRUE(metric_eigen_3d(M, l, V));
  EXPECT_LE(l[0], l[1]);
  EXPECT_LE(l[1], l[2]);
  rebuild_metric<3>(l, V, R);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(R[k], M[k], 1e-14) << k;
  double const NaNs[6] = {NAN, 0, 1, 0, 0, 1};
  EXPECT_FALSE(metric_eigen_3d(NaNs, l, V));

  // Eigenvectors are stored one after another, so (0.6, 0.8) goes with 2; read as rows, the
  // off-diagonal -1.44 would change sign.
  double const l2[2] = {2, 5}, V2[4] = {0.6, 0.8, -0.8, 0.6};
  double R2[3];
  rebuild_metric<2>(l2, V2, R2);
  EXPECT_DOUBLE_EQ(R2[0], 2 * 0.36 + 5 * 0.64);
  EXPECT_DOUBLE_EQ(R2[1], 2 * 0.48 - 5 * 0.48);
  EXPECT_DOUBLE_EQ(R2[2], 2 * 0.64 + 5 * 0.36);
}

TEST(MetricAlgebra, Clamp) {
  double M[3] = {4, 0, 1};
  // Sizes 0.5 and 1 lie within [0.25, 10]: false means unchanged, and the entries must stay
  // identical, without rounding from a rebuild.
  EXPECT_FALSE(clamp_metric<2>(M, 0.25, 10));
  EXPECT_EQ(M[0], 4);
  EXPECT_EQ(M[1], 0);
  EXPECT_EQ(M[2], 1);

  double N[3] = {100, 0, 0.0001};
  EXPECT_TRUE(clamp_metric<2>(N, 0.5, 10));
  EXPECT_DOUBLE_EQ(N[0], 4);
  EXPECT_EQ(N[1], 0);
  EXPECT_DOUBLE_EQ(N[2], 0.01);

  // hmin 0 and hmax h: only raises eigenvalues below 1/h^2.
  double P[3] = {1e6, 0, 1e-6};
  EXPECT_TRUE(clamp_metric<2>(P, 0, 2));
  EXPECT_DOUBLE_EQ(P[0], 1e6);
  EXPECT_DOUBLE_EQ(P[2], 0.25);

  // When the bounds cross, the greatest size wins.
  double Q[3] = {1, 0, 1};
  // The result equals the input, yet the call returns true, since 1 exceeds U.
  EXPECT_TRUE(clamp_metric<2>(Q, 2, 1));  // U = 0.25, L = 1
  EXPECT_DOUBLE_EQ(Q[0], 1);
  EXPECT_DOUBLE_EQ(Q[2], 1);

  // A failed decomposition gives the isotropic metric of the least size.
  double F[3] = {NAN, 0, 1};
  EXPECT_TRUE(clamp_metric<2>(F, 0.5, 10));
  EXPECT_EQ(F[0], 4);
  EXPECT_EQ(F[1], 0);
  EXPECT_EQ(F[2], 4);
  double G[6] = {INFINITY, 0, 1, 0, 0, 1};
  EXPECT_TRUE(clamp_metric<3>(G, 0, 10));
  EXPECT_EQ(G[0], DBL_MAX);
  EXPECT_EQ(G[3], 0);
  EXPECT_EQ(G[5], DBL_MAX);

  double H[6] = {100, 0, 1, 0, 0, 0.0001};
  // The sizes 0.1, 1 and 100 become 0.5, 1 and 10.
  EXPECT_TRUE(clamp_metric<3>(H, 0.5, 10));
  EXPECT_NEAR(H[0], 4, 1e-14);
  EXPECT_NEAR(H[2], 1, 1e-14);
  EXPECT_NEAR(H[5], 0.01, 1e-14);
  double I3[6] = {1, 0, 1, 0, 0, 1};
  EXPECT_FALSE(clamp_metric<3>(I3, 0.5, 10));
}
