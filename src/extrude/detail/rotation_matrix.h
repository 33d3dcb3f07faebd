// The rotation about an axis through the origin, given by its rotation
// vector: direction the axis (right-handed), length the angle in radians.
#pragma once

#include <tavix/dense.h>

#include <cmath>

namespace tavix::filum::detail {

/// A 3 x 3 matrix stored row by row: entry (i, j) is R[3 * i + j].
using matrix3 = vector_fixed<double, 9>;

/// Coefficients a = sin(theta)/theta and b = (1 - cos(theta))/theta^2 of the
/// rotation by theta = |w|. At small angles 1 - cos(theta) cancels and both
/// divide by a vanishing theta, so up to 0.1 the Taylor series are used, in
/// nested form, each 1/k! entering as the double nearest to it.
inline void rotation_coefficients(double theta, double& a, double& b) {
  if (theta > 0.1) {
    a = std::sin(theta) / theta;
    b = (1 - std::cos(theta)) / (theta * theta);
    return;
  }
  constexpr double r2 = 1.0 / 2, r3 = 1.0 / 6, r4 = 1.0 / 24, r5 = 1.0 / 120,
                   r6 = 1.0 / 720, r7 = 1.0 / 5040, r8 = 1.0 / 40320,
                   r9 = 1.0 / 362880, r10 = 1.0 / 3628800, r11 = 1.0 / 39916800;
  double const s = theta * theta;
  a = ((((r9 - s * r11) * s - r7) * s + r5) * s - r3) * s + 1;
  b = (((s * r10 - r8) * s + r6) * s - r4) * s + r2;
}

/// R = I + sin(theta) U + (1 - cos(theta)) U^2 with U the cross-product
/// matrix of the unit axis w / |w| and theta = |w|, |w| measured on w scaled
/// by its largest entry `largest` (so it does not overflow).
inline matrix3 rotation_about_axis(vector_fixed<double, 3> const& w, double largest) {
  double const u0 = w[0] / largest, u1 = w[1] / largest, u2 = w[2] / largest;
  double const r = std::sqrt(u0 * u0 + u1 * u1 + u2 * u2);
  double const theta = largest * r;
  double const x = u0 / r, y = u1 / r, z = u2 / r;
  double const U[3][3] = {{0, -z, y}, {z, 0, -x}, {-y, x, 0}};
  double const s = std::sin(theta), c1 = 1 - std::cos(theta);
  matrix3 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double const UU = U[i][0] * U[0][j] + U[i][1] * U[1][j] + U[i][2] * U[2][j];
      R[3 * i + j] = (i == j ? 1.0 : 0.0) + s * U[i][j] + c1 * UU;
    }
  return R;
}

/// R = I + a K + b K^2, the rotation by |w| radians about the direction of
/// w, with K the cross-product matrix of w (K v = w x v).
inline matrix3 rotation_matrix(vector_fixed<double, 3> const& w) {
  double const largest = std::fmax(std::fabs(w[0]), std::fmax(std::fabs(w[1]), std::fabs(w[2])));
  // A rotation vector whose square overflows (an angle beyond 1e150 radians,
  // which is still a finite angle) turns about its unit axis instead.
  if (largest > 1e150) return rotation_about_axis(w, largest);
  double const theta = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  double const K[3][3] = {{0, -w[2], w[1]}, {w[2], 0, -w[0]}, {-w[1], w[0], 0}};
  double a, b;
  rotation_coefficients(theta, a, b);
  matrix3 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double const KK = K[i][0] * K[0][j] + K[i][1] * K[1][j] + K[i][2] * K[2][j];
      R[3 * i + j] = (i == j ? 1.0 : 0.0) + a * K[i][j] + b * KK;
    }
  return R;
}

}  // namespace tavix::filum::detail
