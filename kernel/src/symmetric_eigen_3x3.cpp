// Eigen-decomposition of a symmetric 3 x 3 matrix: the closed form, checked,
// and cyclic Jacobi rotations where the check fails.
//
// The closed form takes the eigenvalues from the trigonometric solution of
// the characteristic cubic and each vector from the cross product of two
// rows of M - lambda I. It is fast but loses accuracy when two eigenvalues
// are close (the cubic's roots and the cross products then depend on
// differences of nearly equal numbers), so its result is kept only when its
// residuals and its departure from orthonormality are at rounding level:
// then it is exact for a matrix within rounding of the input, as LAPACK's is.
//
// Jacobi rotations zero one off-diagonal entry at a time; a sweep rotates the
// three pairs in turn. Convergence is quadratic once the off-diagonal part is
// small next to the gaps of the diagonal, so a matrix of this size reaches
// rounding within a few sweeps, and a (nearly) repeated eigenvalue, the hard
// case of the closed form, is the easy case here. Every rotation is
// orthogonal to rounding, so the result is backward stable like LAPACK's.
#include "kernel/symmetric_eigen_3x3.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tavix::filum::detail {

namespace {

/// Quadratic convergence brings a 3 x 3 matrix from any start to rounding
/// in at most five or six sweeps; a matrix that needs more is left to LAPACK
/// rather than rotated without end.
constexpr int kMaxSweeps = 10;

/// The entries are scaled by a power of two to a largest magnitude in
/// [1/2, 1) before the rotations, so that no product or square of them can
/// overflow or lose everything to underflow. Matrices whose largest entry
/// lies beyond 2^kMaxExponent either way are left to LAPACK (the scale
/// factor itself would not be a normal number).
constexpr int kMaxExponent = 1000;

/// An off-diagonal entry is negligible when it lies below rounding of the
/// geometric mean of its two diagonal entries (which keeps the small
/// eigenvalues of a positive definite matrix accurate relative to
/// themselves), or below DBL_EPSILON^2 of the scaled matrix's largest entry
/// (which is about 1), where it moves no eigenvalue by more than that.
bool negligible(double apq, double app, double aqq) {
  double const off = std::fabs(apq);
  return off <= DBL_EPSILON * DBL_EPSILON ||
         off * off <= DBL_EPSILON * DBL_EPSILON * std::fabs(app * aqq);
}

struct Symmetric3 {
  double a[3][3];
  double v[3][3];  // accumulated rotations, column k the vector of a[k][k]
};

/// Zeroes a[p][q] by a plane rotation in (p, q); r is the third index.
/// The indices are template arguments so that the matrix stays in
/// registers.
template <int p, int q, int r>
void rotate(Symmetric3& m) {
  double(&a)[3][3] = m.a;
  double const apq = a[p][q];
  double const d = a[q][q] - a[p][p];
  // t = tan of the rotation angle, the smaller root of
  // apq t^2 + d t - apq = 0 (a turn of at most an eighth), in the form
  // that divides by the sum of two terms of one sign. The entries are
  // scaled to at most 1, so the squares neither overflow nor underflow
  // (apq is above DBL_EPSILON^2 or it would be negligible).
  double const root = std::sqrt(d * d + 4 * apq * apq);
  double const t = 2 * apq / (d >= 0 ? d + root : d - root);
  double const c = 1 / std::sqrt(t * t + 1);
  double const s = t * c;
  a[p][p] -= t * apq;
  a[q][q] += t * apq;
  a[p][q] = a[q][p] = 0;
  double const arp = a[r][p], arq = a[r][q];
  a[r][p] = a[p][r] = c * arp - s * arq;
  a[r][q] = a[q][r] = s * arp + c * arq;
  for (auto& row : m.v) {
    double const vp = row[p], vq = row[q];
    row[p] = c * vp - s * vq;
    row[q] = s * vp + c * vq;
  }
}

/// Rotates (p, q) unless its entry is already negligible; true when it did.
template <int p, int q, int r>
bool rotate_unless_negligible(Symmetric3& m) {
  if (negligible(m.a[p][q], m.a[p][p], m.a[q][q])) return false;
  rotate<p, q, r>(m);
  return true;
}

/// Runs sweeps until every off-diagonal entry is negligible; false when the
/// sweep limit comes first.
bool diagonalise(Symmetric3& m) {
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool rotated = rotate_unless_negligible<0, 1, 2>(m);
    rotated |= rotate_unless_negligible<0, 2, 1>(m);
    rotated |= rotate_unless_negligible<1, 2, 0>(m);
    if (!rotated) return true;
  }
  double const(&a)[3][3] = m.a;
  return negligible(a[0][1], a[0][0], a[1][1]) && negligible(a[0][2], a[0][0], a[2][2]) &&
         negligible(a[1][2], a[1][1], a[2][2]);
}

/// The input scaled by a power of two (exact) to a largest magnitude in
/// [1/2, 1), full storage; `up` undoes the scaling.
struct Scaled {
  double a[3][3];
  double up;
};

/// e with x = f 2^e, f in [1/2, 1), for a finite normal x > 0: read from the
/// bits (frexp is a library call, and this runs once per metric).
int binary_exponent(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7ff) - 1022;
}

/// 2^e for |e| <= kMaxExponent, built from its bits.
double power_of_two(int e) {
  std::uint64_t const bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

/// False when an entry is not finite or the largest lies beyond the
/// scaling range.
bool scale(double const* M, Scaled& s) {
  double largest = 0;
  for (int k = 0; k < 6; ++k) largest = std::fmax(largest, std::fabs(M[k]));
  if (!(largest <= DBL_MAX)) return false;  // NaN or an infinity
  int const exponent = largest > 0 ? binary_exponent(largest) : 0;
  if (exponent > kMaxExponent || exponent < -kMaxExponent) return false;
  double const down = power_of_two(-exponent);
  s.up = power_of_two(exponent);
  double const a[3][3] = {{M[0] * down, M[1] * down, M[3] * down},
                          {M[1] * down, M[2] * down, M[4] * down},
                          {M[3] * down, M[4] * down, M[5] * down}};
  std::copy(&a[0][0], &a[0][0] + 9, &s.a[0][0]);
  return true;
}

/// Writes the eigenvalues (scaled back) ascending and their vectors; `v` is
/// row-major with column k the vector of `l[k]`. False when an eigenvalue
/// overflows on the way back.
bool emit(double const* l, double const (&v)[3][3], double up, double* lambda, double* V) {
  int order[3] = {0, 1, 2};
  if (l[order[1]] < l[order[0]]) std::swap(order[0], order[1]);
  if (l[order[2]] < l[order[1]]) std::swap(order[1], order[2]);
  if (l[order[1]] < l[order[0]]) std::swap(order[0], order[1]);
  for (int k = 0; k < 3; ++k) {
    lambda[k] = l[order[k]] * up;
    for (int r = 0; r < 3; ++r) V[3 * k + r] = v[r][order[k]];
  }
  return std::isfinite(lambda[0]) && std::isfinite(lambda[1]) && std::isfinite(lambda[2]);
}

/// A result is kept when every residual |A v - lambda v| lies within
/// kCheckUlps units of rounding of the largest eigenvalue magnitude and every
/// pair of vectors is orthonormal within as many units of rounding. Its
/// backward error is then below some ten units of rounding of the matrix,
/// well inside what the callers' 1e-12 relative accuracy needs.
constexpr double kCheckUlps = 16;

/// Below this gap between two eigenvalues, relative to the largest
/// magnitude, the cross products lose more than the check allows (measured
/// over random rotations: all rejected at 1e-4, nine in ten at 1e-3), so
/// Jacobi is taken at once.
constexpr double kCloseGap = 1e-3;

double dot(double const* x, double const* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

void cross(double const* x, double const* y, double* z) {
  z[0] = x[1] * y[2] - x[2] * y[1];
  z[1] = x[2] * y[0] - x[0] * y[2];
  z[2] = x[0] * y[1] - x[1] * y[0];
}

/// The unit vector of eigenvalue l: the longest cross product of two rows
/// of A - l I. False when all three are zero (l is not simple, or A - l I
/// is zero).
bool eigenvector(double const (&a)[3][3], double l, double* v) {
  double const r0[3] = {a[0][0] - l, a[0][1], a[0][2]};
  double const r1[3] = {a[1][0], a[1][1] - l, a[1][2]};
  double const r2[3] = {a[2][0], a[2][1], a[2][2] - l};
  double c[3][3];
  cross(r0, r1, c[0]);
  cross(r0, r2, c[1]);
  cross(r1, r2, c[2]);
  double const n[3] = {dot(c[0], c[0]), dot(c[1], c[1]), dot(c[2], c[2])};
  int const best = n[0] >= n[1] ? (n[0] >= n[2] ? 0 : 2) : (n[1] >= n[2] ? 1 : 2);
  if (!(n[best] > 0)) return false;
  double const inv = 1 / std::sqrt(n[best]);
  for (int k = 0; k < 3; ++k) v[k] = c[best][k] * inv;
  return true;
}

/// The closed form on the scaled matrix; false when the check rejects it.
bool closed_form(Scaled const& s, double* lambda, double* V) {
  double const(&a)[3][3] = s.a;
  double const q = (a[0][0] + a[1][1] + a[2][2]) / 3;
  double const b00 = a[0][0] - q, b11 = a[1][1] - q, b22 = a[2][2] - q;
  double const off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
  double const p2 = (b00 * b00 + b11 * b11 + b22 * b22 + 2 * off) / 6;
  if (!(p2 > 0)) return false;  // a multiple of I: Jacobi returns it at once
  double const p = std::sqrt(p2);
  // det(B) / (2 p^3), B = A - q I: the cosine of three times the angle.
  double const det = b00 * (b11 * b22 - a[1][2] * a[1][2]) -
                     a[0][1] * (a[0][1] * b22 - a[1][2] * a[0][2]) +
                     a[0][2] * (a[0][1] * a[1][2] - b11 * a[0][2]);
  double const r = std::fmin(1.0, std::fmax(-1.0, det / (2 * p2 * p)));
  double const phi = std::acos(r) / 3;  // in [0, pi / 3]
  double const cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  constexpr double kHalfRoot3 = 0.86602540378443864676;
  double l[3];
  l[2] = q + 2 * p * cos_phi;
  l[0] = q - p * (cos_phi + 2 * kHalfRoot3 * sin_phi);  // q + 2 p cos(phi + 2 pi / 3)
  l[1] = 3 * q - l[0] - l[2];

  double const norm = std::fmax(std::fabs(l[0]), std::fabs(l[2]));
  if (std::fmin(l[1] - l[0], l[2] - l[1]) < kCloseGap * norm) return false;

  double v[3][3];  // v[k]: the vector of l[k]
  if (!eigenvector(a, l[0], v[0]) || !eigenvector(a, l[2], v[2])) return false;
  cross(v[2], v[0], v[1]);

  double const tol = kCheckUlps * DBL_EPSILON;
  if (std::fabs(dot(v[0], v[2])) > tol || std::fabs(dot(v[1], v[1]) - 1) > tol) return false;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) {
      double const residual = dot(a[i], v[k]) - l[k] * v[k][i];
      if (!(std::fabs(residual) <= tol * norm)) return false;
    }
  double const columns[3][3] = {
      {v[0][0], v[1][0], v[2][0]}, {v[0][1], v[1][1], v[2][1]}, {v[0][2], v[1][2], v[2][2]}};
  return emit(l, columns, s.up, lambda, V);
}

bool jacobi(Scaled const& s, double* lambda, double* V) {
  Symmetric3 m{{}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::copy(&s.a[0][0], &s.a[0][0] + 9, &m.a[0][0]);
  if (!diagonalise(m)) return false;
  double const l[3] = {m.a[0][0], m.a[1][1], m.a[2][2]};
  return emit(l, m.v, s.up, lambda, V);
}

}  // namespace

bool jacobi_eigen_3x3(double const* M, double* lambda, double* V) {
  Scaled s;
  return scale(M, s) && jacobi(s, lambda, V);
}

bool symmetric_eigen_3x3(double const* M, double* lambda, double* V) {
  Scaled s;
  if (!scale(M, s)) return false;
  // A matrix that is diagonal to rounding is its own decomposition, exact
  // to the last bit (as LAPACK's is), where the cubic would only be exact to
  // rounding of the largest eigenvalue: Jacobi returns it without a
  // rotation.
  double const(&a)[3][3] = s.a;
  bool const diagonal = negligible(a[0][1], a[0][0], a[1][1]) &&
                        negligible(a[0][2], a[0][0], a[2][2]) &&
                        negligible(a[1][2], a[1][1], a[2][2]);
  if (!diagonal && closed_form(s, lambda, V)) return true;
  return jacobi(s, lambda, V);
}

}  // namespace tavix::filum::detail
