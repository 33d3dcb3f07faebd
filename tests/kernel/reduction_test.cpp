/*
 * Checks the dense 3x3 products, the Cholesky factors, the simultaneous reduction of two metrics
 * and the interpolation between them. The helpers recompute the defining relations with plain
 * loops, independently of the kernels under test. A metric is packed as its lower triangle by
 * rows, while full matrices and the vectors in P are stored column by column. A metric pair is
 * prepared first and then interpolated at a parameter t; t = 0 and t = 1 must give back the two
 * metrics.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kernel/metric_pair.h"
#include "kernel/reduction.h"

using namespace tavix::filum::detail;

namespace {

// Dense symmetric entry (i, j) of a packed metric.
double entry(double const* M, int i, int j) {
  // Row i starts after 1 + 2 + ... + i entries, so (2, 1) is at 3 + 1 = 4. The upper half is read
  // by swapping i and j, and the formula serves 2x2 and 3x3 metrics alike.
  return i >= j ? M[i * (i + 1) / 2 + j] : M[j * (j + 1) / 2 + i];
}

// u^T M v.
template <int dim>
double bilinear(double const* u, double const* M, double const* v) {
  double s = 0;
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) s += u[i] * entry(M, i, j) * v[j];
  return s;
}

// Checks p_k^T M0 p_j = 0 (k != j) and M1 p_k = mu_k M0 p_k, with unit p_k.
template <int dim>
void expect_reduces(double const* M0, double const* M1, double const* mu, double const* P) {
  // P must come from a reduction called with normalization on, since the Euclidean length of each
  // column is checked, not its length in M0.
  for (int k = 0; k < dim; ++k) {
    double const* p = P + dim * k;
    double norm2 = 0;
    for (int i = 0; i < dim; ++i) norm2 += p[i] * p[i];
    EXPECT_NEAR(norm2, 1, 1e-14);
    for (int j = 0; j < dim; ++j)
      if (j != k) {
        EXPECT_NEAR(bilinear<dim>(p, M0, P + dim * j), 0, 1e-12) << k << j;
      }
    for (int i = 0; i < dim; ++i) {
      double m1p = 0, m0p = 0;
      for (int j = 0; j < dim; ++j) {
        m1p += entry(M1, i, j) * p[j];
        m0p += entry(M0, i, j) * p[j];
      }
      EXPECT_NEAR(m1p, mu[k] * m0p, 1e-12 * (1 + std::fabs(m1p))) << k << i;
    }
  }
}

}  // namespace

TEST(Products3x3, AccumulateAndSkipZeroAlpha) {
  // Entry (i, j) is at i + 3 j, so A(1, 0) is 2 and A(0, 1) is 4.
  double const A[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  double const B[9] = {2, 0, 1, -1, 3, 0, 0, 1, 1};
  double C[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  add_matrix_product_3x3(2, A, B, C);
  // C(1, 2) = 1 + 2 * (A(1,0) B(0,2) + A(1,1) B(1,2) + A(1,2) B(2,2)) = 1 + 2 * (0 + 5 + 8)
  EXPECT_EQ(C[1 + 3 * 2], 27);
  // C(2, 0) = 1 + 2 * (3 * 2 + 6 * 0 + 10 * 1)
  EXPECT_EQ(C[2], 33);

  // Since 0 * NaN is NaN, a product computed and then scaled by 0 would spoil the target;
  // unchanged values show that alpha = 0 skips the arithmetic.
  double const N[9] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
  double D[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  add_matrix_product_3x3(0, N, N, D);
  double const S[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
  add_sym_product_3x3(0, S, N, D);
  double R[6] = {1, 2, 3, 4, 5, 6};
  add_transposed_product_3x3(0, N, N, R);
  add_congruence_3x3(0, S, N, R);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(D[k], k + 1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(R[k], k + 1);

  // Congruence: R += alpha A^T S A, checked against the dense product.
  double const Sm[6] = {2, 1, 3, 0.5, -1, 4};
  double Rc[6] = {1, 0, 1, 0, 0, 1};
  add_congruence_3x3(0.5, Sm, A, Rc);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) s += A[k + 3 * i] * entry(Sm, k, l) * A[l + 3 * j];
      EXPECT_NEAR(entry(Rc, i, j), (i == j) + 0.5 * s, 1e-12) << i << j;
    }
  // Symmetric product against the dense one.
  double Cs[9] = {};
  add_sym_product_3x3(1, Sm, B, Cs);
  // The third term is left out because B(2, 1) is 0; the result is 2 * -1 + 1 * 3 = 1.
  EXPECT_EQ(Cs[0 + 3 * 1], entry(Sm, 0, 0) * -1 + entry(Sm, 0, 1) * 3);
}

TEST(Products3x3, InverseTranspose) {
  double const A[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  double B[9], det;
  inverse_transpose_3x3(A, B, det);
  EXPECT_DOUBLE_EQ(det, 2 * 12 - 1 * (0 - 1) + 0);  // expansion along column 0
  // B^T A = I.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += B[k + 3 * i] * A[k + 3 * j];
      EXPECT_NEAR(s, i == j, 1e-15);
    }
  double const Sing[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  inverse_transpose_3x3(Sing, B, det);
  EXPECT_EQ(det, 0);
  // With det 0 nothing is divided, so B(0, 0) is the cofactor -2, and a caller has to test det
  // before using B as an inverse.
  EXPECT_EQ(B[0], 4 * 1 - 1 * 6);  // cofactors kept
}

TEST(Cholesky, Factors) {
  double a = 1, b = 0, c = 1, d = 0, e = 0, f = 1;
  ASSERT_TRUE(cholesky_3d(a, b, c, d, e, f));
  EXPECT_EQ(a, 1); EXPECT_EQ(b, 0); EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 0); EXPECT_EQ(e, 0); EXPECT_EQ(f, 1);

  // The factor overwrites the packed matrix: a = sqrt(4) = 2, b = 2 / 2 = 1, c = sqrt(2 - 1 * 1) =
  // 1.
  a = 4, b = 2, c = 2, d = 0, e = 0, f = 1;
  ASSERT_TRUE(cholesky_3d(a, b, c, d, e, f));
  EXPECT_EQ(a, 2); EXPECT_EQ(b, 1); EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 0); EXPECT_EQ(e, 0); EXPECT_EQ(f, 1);

  // A full factor reproduces the matrix.
  double const M[6] = {4, 2, 5, 2, 3, 6};
  a = M[0], b = M[1], c = M[2], d = M[3], e = M[4], f = M[5];
  ASSERT_TRUE(cholesky_3d(a, b, c, d, e, f));
  EXPECT_NEAR(b * b + c * c, M[2], 1e-14);
  EXPECT_NEAR(a * d, M[3], 1e-14);
  EXPECT_NEAR(b * d + c * e, M[4], 1e-14);
  EXPECT_NEAR(d * d + e * e + f * f, M[5], 1e-14);

  // A zero pivot passes when the rest of its row and column is zero too, or when it is the last.
  // In the first case 4, 2, 2 then factors as 2, 1, 1. A zero pivot coupled to another row, or a
  // negative one, is refused.
  struct Row { double m[6]; bool ok; } const rows[] = {
      {{0, 0, 4, 0, 2, 2}, true},     // zero first row: 2 x 2 factor of the rest
      {{4, 0, 0, 2, 0, 2}, true},     // zero second row
      {{-1, 1, 1, 0, 0, 1}, false},   // negative first pivot
      {{0, 1, 1, 0, 0, 1}, false},    // zero pivot with a non-zero row
      {{1, 1, 1, 0, 0, 1}, false},    // singular leading 2 x 2
      {{1, 0, 1, 0, 0, -1}, false},   // negative last pivot
      {{1, 0, 1, 1, 0, 1}, true},     // last pivot exactly 0 is accepted
      {{0, 0, -1, 0, 0, 1}, false},   // 2 x 2 case with negative pivot
      {{0, 0, 0, 0, 0, -1}, false}};  // zero 2 x 2 with a negative corner
  for (auto const& r : rows) {
    double m[6];
    for (int k = 0; k < 6; ++k) m[k] = r.m[k];
    EXPECT_EQ(cholesky_3d(m[0], m[1], m[2], m[3], m[4], m[5]), r.ok) << r.m[0] << r.m[1];
  }
  double p = 0, q = 0, rr = 9;
  ASSERT_TRUE(cholesky_2d(p, q, rr));
  EXPECT_EQ(rr, 3);
  p = 4, q = 2, rr = 5;
  ASSERT_TRUE(cholesky_2d(p, q, rr));
  EXPECT_EQ(p, 2); EXPECT_EQ(q, 1); EXPECT_EQ(rr, 2);
}

TEST(SimultaneousReduction, Reduction2dCases) {
  double mu[2], P[4];
  double const I[3] = {1, 0, 1}, A[3] = {4, 0, 9};
  ASSERT_TRUE(simultaneous_reduction_2d(I, A, mu, P, true));
  EXPECT_EQ(mu[0], 4); EXPECT_EQ(mu[1], 9);
  // Exact signs are pinned: each unit axis comes out negated, though +1 would satisfy the
  // reduction equally.
  EXPECT_EQ(P[0], -1); EXPECT_EQ(P[1], 0); EXPECT_EQ(P[2], 0); EXPECT_EQ(P[3], -1);

  double const B0[3] = {4, 0, 1}, B1[3] = {4, 0, 4};
  ASSERT_TRUE(simultaneous_reduction_2d(B0, B1, mu, P, true));
  // mu is the ratio of the second metric to the first along each axis: 4 / 4 and 4 / 1.
  EXPECT_EQ(mu[0], 1); EXPECT_EQ(mu[1], 4);
  EXPECT_EQ(P[0], -1); EXPECT_EQ(P[1], 0); EXPECT_EQ(P[2], 0); EXPECT_EQ(P[3], -1);

  double const M0[3] = {3, 1, 2}, M1[3] = {1, -0.5, 4};
  ASSERT_TRUE(simultaneous_reduction_2d(M0, M1, mu, P, true));
  EXPECT_LE(mu[0], mu[1]);
  expect_reduces<2>(M0, M1, mu, P);
  ASSERT_TRUE(simultaneous_reduction_2d(M0, M1, mu, P, false));
  EXPECT_GT(std::hypot(P[0], P[1]), 1.5);  // columns keep their scale

  double const Z[3] = {0, 0, 1}, S[3] = {1, 1, 1}, N[3] = {1, 2, 1};
  // M1 is the identity, so each refusal is due to M0: a zero first entry, determinant 1 - 1 = 0,
  // and determinant 1 - 4 = -3.
  EXPECT_FALSE(simultaneous_reduction_2d(Z, I, mu, P, true));
  EXPECT_FALSE(simultaneous_reduction_2d(S, I, mu, P, true));
  EXPECT_FALSE(simultaneous_reduction_2d(N, I, mu, P, true));
}

TEST(SimultaneousReduction, Reduction3d) {
  double const M0[6] = {4, 1, 3, 0.5, -1, 2}, M1[6] = {1, 0.2, 5, 0, 0.3, 0.5};
  double mu[3], P[9];
  ASSERT_TRUE(simultaneous_reduction_3d(M0, M1, mu, P, true));
  EXPECT_LE(mu[0], mu[1]);
  EXPECT_LE(mu[1], mu[2]);
  expect_reduces<3>(M0, M1, mu, P);

  double const I[6] = {1, 0, 1, 0, 0, 1}, D[6] = {4, 0, 9, 0, 0, 1};
  // D holds 4, 9, 1 along x, y, z; mu is sorted upward and the columns of P must follow it. Their
  // signs are free, hence the absolute values.
  ASSERT_TRUE(simultaneous_reduction_3d(I, D, mu, P, true));
  EXPECT_NEAR(mu[0], 1, 1e-15);
  EXPECT_NEAR(mu[1], 4, 1e-15);
  EXPECT_NEAR(mu[2], 9, 1e-15);
  EXPECT_NEAR(std::fabs(P[2]), 1, 1e-15);      // mu 1 along z
  EXPECT_NEAR(std::fabs(P[3]), 1, 1e-15);      // mu 4 along x
  EXPECT_NEAR(std::fabs(P[6 + 1]), 1, 1e-15);  // mu 9 along y

  double const Neg[6] = {-1, 0, 1, 0, 0, 1};
  EXPECT_FALSE(simultaneous_reduction_3d(Neg, I, mu, P, true));
}

TEST(MetricPair, EndsAndIdentities) {
  double const M0[3] = {3, 1, 2}, M1[3] = {1, -0.5, 4};
  metric_pair<2> pair;
  ASSERT_TRUE(prepare_metric_pair<2>(pair, M0, M1));
  double M[3];
  ASSERT_TRUE(interpolate_metric_pair<2>(pair, 0, M));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(M[k], M0[k], 1e-13);
  ASSERT_TRUE(interpolate_metric_pair<2>(pair, 1, M));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(M[k], M1[k], 1e-13);

  double const N0[6] = {4, 1, 3, 0.5, -1, 2}, N1[6] = {1, 0.2, 5, 0, 0.3, 0.5};
  metric_pair<3> pair3;
  ASSERT_TRUE(prepare_metric_pair<3>(pair3, N0, N1));
  double N[6];
  ASSERT_TRUE(interpolate_metric_pair<3>(pair3, 0, N));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(N[k], N0[k], 1e-13);
  ASSERT_TRUE(interpolate_metric_pair<3>(pair3, 1, N));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(N[k], N1[k], 1e-13);
  // The sizes along p_k are linear in t, also beyond [0, 1].
  ASSERT_TRUE(interpolate_metric_pair<3>(pair3, 1.5, N));
  for (int k = 0; k < 3; ++k) {
    double const* p = pair3.P + 3 * k;
    // Lambda is 1 / h^2 along p_k, and p^T N p is the same quantity for the interpolated metric.
    // At t = 1.5 the size is h1 plus half the step from h0 to h1.
    double const h0 = 1 / std::sqrt(pair3.lambda0[k]), h1 = 1 / std::sqrt(pair3.lambda1[k]);
    double const h = h0 + (h1 - h0) * 1.5;
    EXPECT_NEAR(bilinear<3>(p, N, p), 1 / (h * h), 1e-12);
  }
}

TEST(MetricPair, MiddleOfAxisPair) {
  double const M0[3] = {1, 0, 1}, M1[3] = {1.0 / 16, 0, 1};
  metric_pair<2> pair;
  ASSERT_TRUE(prepare_metric_pair<2>(pair, M0, M1));
  double M[3];
  // Along x the sizes are 1 and 4, so the middle is 2.5 and the entry 1 / 6.25 = 0.16; averaging
  // the metrics themselves would give 0.53125.
  ASSERT_TRUE(interpolate_metric_pair<2>(pair, 0.5, M));
  EXPECT_DOUBLE_EQ(M[0], 0.16);
  EXPECT_NEAR(M[1], 0, 1e-17);
  EXPECT_DOUBLE_EQ(M[2], 1);
}

TEST(MetricPair, RejectsInvalidMetrics) {
  double const I[3] = {1, 0, 1}, Neg[3] = {1, 0, -1}, Zero[3] = {0, 0, 0};
  metric_pair<2> pair;
  // M0 not positive definite: the reduction fails and the pair is zeroed.
  EXPECT_FALSE(prepare_metric_pair<2>(pair, Neg, I));
  // With zeros here the interpolation below fails too, instead of working from a partial
  // reduction.
  for (double x : pair.P) EXPECT_EQ(x, 0);
  for (double x : pair.W) EXPECT_EQ(x, 0);
  for (double x : pair.lambda0) EXPECT_EQ(x, 0);
  for (double x : pair.lambda1) EXPECT_EQ(x, 0);
  double M[3] = {7, 7, 7};
  EXPECT_FALSE(interpolate_metric_pair<2>(pair, 0.5, M));
  // The 7s are overwritten: a failed interpolation still writes its output.
  EXPECT_EQ(M[0], 0); EXPECT_EQ(M[1], 0); EXPECT_EQ(M[2], 0);
  // M1 with a zero or negative eigenvalue: reduced, but not interpolable.
  EXPECT_FALSE(prepare_metric_pair<2>(pair, I, Neg));
  EXPECT_FALSE(prepare_metric_pair<2>(pair, I, Zero));
  // The pair now comes from the call with Zero, where a lambda of 0 would mean an infinite size at
  // t = 1.
  EXPECT_FALSE(interpolate_metric_pair<2>(pair, 0.5, M));
  double const I3[6] = {1, 0, 1, 0, 0, 1}, Z3[6] = {1, 0, 1, 0, 0, 0};
  metric_pair<3> pair3;
  // A last pivot of exactly 0 passes cholesky_3d, yet a pair needs both metrics strictly positive
  // definite, so Z3 is refused on either side.
  EXPECT_FALSE(prepare_metric_pair<3>(pair3, Z3, I3));
  EXPECT_FALSE(prepare_metric_pair<3>(pair3, I3, Z3));
}
