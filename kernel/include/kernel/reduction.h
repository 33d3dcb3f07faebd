// Simultaneous reduction of two metrics: the basis P in which both M0 and M1
// are diagonal, found from the generalized eigenproblem M1 p = mu M0 p. M0 is
// factored, M1 is carried into the factor's frame, decomposed there, and the
// eigenvectors are mapped back. Also the small 3 x 3 routines the 3D form is
// made of.
//
// General 3 x 3 matrices are 9 doubles, column-major: X(i, j) at i + 3j.
// Symmetric ones are packed as the metrics are (see metric_algebra.h).
#pragma once

#include <cmath>

#include "kernel/metric_algebra.h"

namespace tavix::filum::detail {

namespace reduction_impl {
// Packed index of the symmetric entry (i, j), either triangle.
constexpr int packed(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

template <int dim>
void normalize_columns(double* P) {
  for (int k = 0; k < dim; ++k) {
    double* p = P + dim * k;
    double s = 0;
    for (int i = 0; i < dim; ++i) s += p[i] * p[i];
    double const len = std::sqrt(s);
    if (len != 0)
      for (int i = 0; i < dim; ++i) p[i] /= len;
  }
}
}  // namespace reduction_impl

// The products below add into their last argument without clearing it and do
// nothing at all when alpha is exactly 0 (so NaN inputs are then not read
// into the result). The output must not share storage with an input.

/// C += alpha A B.
inline void add_matrix_product_3x3(double alpha, double const* A, double const* B,
                                   double* C) {
  if (alpha == 0) return;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += A[i + 3 * k] * B[k + 3 * j];
      C[i + 3 * j] += alpha * s;
    }
}

/// C += alpha S B, S packed symmetric.
inline void add_sym_product_3x3(double alpha, double const* S, double const* B,
                                double* C) {
  if (alpha == 0) return;
  using reduction_impl::packed;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += S[packed(i, k)] * B[k + 3 * j];
      C[i + 3 * j] += alpha * s;
    }
}

/// S(i, j) += alpha sum_k A(k, j) B(k, i) for i >= j: the lower triangle of
/// alpha B^T A added to the packed S.
inline void add_transposed_product_3x3(double alpha, double const* A, double const* B,
                                       double* S) {
  if (alpha == 0) return;
  for (int i = 0, n = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++n) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += A[k + 3 * j] * B[k + 3 * i];
      S[n] += alpha * s;
    }
}

/// R += alpha A^T S A, S and R packed symmetric.
inline void add_congruence_3x3(double alpha, double const* S, double const* A, double* R) {
  if (alpha == 0) return;
  double T[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  add_sym_product_3x3(alpha, S, A, T);
  add_transposed_product_3x3(1, A, T, R);
}

/// B = A^{-T} and det = det(A); when det is 0, B holds the cofactors of A.
inline void inverse_transpose_3x3(double const* A, double* B, double& det) {
  for (int j = 0; j < 3; ++j) {
    int const j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    for (int i = 0; i < 3; ++i) {
      int const i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      // Cyclic indices give the cofactor with its sign.
      B[i + 3 * j] = A[i1 + 3 * j1] * A[i2 + 3 * j2] - A[i1 + 3 * j2] * A[i2 + 3 * j1];
    }
  }
  det = A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
  if (det != 0)
    for (int k = 0; k < 9; ++k) B[k] /= det;
}

/// In place lower Cholesky factor of [[p, q], [q, r]]: (p, q, r) becomes
/// (L11, L21, L22). A zero first row is accepted (L11 = L21 = 0). False when
/// the matrix is not positive semi-definite in the way the factor needs.
inline bool cholesky_2d(double& p, double& q, double& r) {
  if (p == 0 && q == 0) {
    if (!(r >= 0)) return false;
    r = std::sqrt(r);
    return true;
  }
  if (!(p > 0)) return false;
  double const rr = p * r - q * q;
  if (rr < 0) return false;
  p = std::sqrt(p);
  r = std::sqrt(rr) / p;
  q = q / p;
  return true;
}

/// In place lower Cholesky factor of [[a, b, d], [b, c, e], [d, e, f]]:
/// (a, b, c, d, e, f) becomes (L11, L21, L22, L31, L32, L33). A zero first
/// or second row and column reduces to the 2 x 2 factor of the rest.
inline bool cholesky_3d(double& a, double& b, double& c, double& d, double& e, double& f) {
  if (a == 0 && b == 0 && d == 0) return cholesky_2d(c, e, f);
  if (b == 0 && c == 0 && e == 0) return cholesky_2d(a, d, f);
  if (!(a > 0)) return false;
  double const cc = a * c - b * b;
  double const ee = a * e - b * d;
  if (!(cc > 0)) return false;
  double const root_cc = std::sqrt(cc);
  a = std::sqrt(a);
  c = root_cc;
  e = ee / root_cc;
  double const s = 1 / a;
  b = b * s;
  c = c * s;
  d = d * s;
  e = e * s;
  double const ff = f - (d * d + e * e);
  if (ff < 0) return false;
  f = std::sqrt(ff);
  return true;
}

/// Generalized eigenpairs of M1 p = mu M0 p for packed 2D metrics: mu
/// ascending, P column-major with p_k the vector of mu_k, of unit length when
/// `unit_columns`. Then p_k^T M0 p_j = 0 for k != j. False when M0 is not
/// positive definite (m11 = 0 or a non-positive determinant) or the
/// transformed M1 cannot be decomposed.
inline bool simultaneous_reduction_2d(double const* M0, double const* M1, double* mu,
                                      double* P, bool unit_columns) {
  double const a = M0[0], b = M0[1], c = M0[2];
  double const p = M1[0], q = M1[1], r = M1[2];
  double const D = a * c - b * b;
  if (!(a != 0 && D > 0)) return false;
  // K = [[s, 0], [-b, a]] makes K M0 K^T = a D I; K M1 K^T is then
  // diagonalized by a rotation.
  double const s = std::sqrt(D);
  double const x = p * D;
  double const y = s * (a * q - b * p);
  double const z = a * a * r - 2 * a * b * q + b * b * p;
  double l1, l2, w1[2], w2[2];
  if (!metric_eigen_2d(x, y, z, l1, l2, w1, w2, false)) return false;
  double const aD = a * D;
  mu[0] = l1 / aD;
  mu[1] = l2 / aD;
  P[0] = s * w1[0] - b * w1[1];
  P[1] = a * w1[1];
  P[2] = s * w2[0] - b * w2[1];
  P[3] = a * w2[1];
  if (unit_columns) reduction_impl::normalize_columns<2>(P);
  return true;
}

/// The 3D form of simultaneous_reduction_2d: M0 is factored by Cholesky
/// (M0 = L L^T), M1 carried to U^T M1 U with U = det(L) L^{-T}, decomposed
/// by LAPACK and mapped back by U. False when M0 cannot be factored or the
/// decomposition fails.
inline bool simultaneous_reduction_3d(double const* M0, double const* M1, double* mu,
                                      double* P, bool unit_columns) {
  double L11 = M0[0], L21 = M0[1], L22 = M0[2], L31 = M0[3], L32 = M0[4], L33 = M0[5];
  if (!cholesky_3d(L11, L21, L22, L31, L32, L33)) return false;
  // Adjugate of L, transposed: upper triangular, free of divisions.
  double const U[9] = {L22 * L33,        0, 0,                //
                       -L21 * L33,       L11 * L33, 0,        //
                       L21 * L32 - L31 * L22, -L32 * L11, L11 * L22};
  double const detL = L11 * L22 * L33;
  double C[6] = {0, 0, 0, 0, 0, 0};
  add_congruence_3x3(1, M1, U, C);
  double lambda[3], Z[9];
  if (!metric_eigen_3d(C, lambda, Z)) return false;
  double const det2 = detL * detL;
  for (int k = 0; k < 3; ++k) mu[k] = lambda[k] / det2;
  for (int k = 0; k < 9; ++k) P[k] = 0;
  add_matrix_product_3x3(1, U, Z, P);
  if (unit_columns) reduction_impl::normalize_columns<3>(P);
  return true;
}

}  // namespace tavix::filum::detail
