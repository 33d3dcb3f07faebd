// Building blocks of the anisotropic metric generators: rank-one terms of a
// packed metric, the orthonormal frame of an edge and the largest node of a
// connectivity.
#pragma once

#include <tavix/dense.h>

#include <cmath>
#include <limits>
#include <cstddef>

namespace tavix::filum::detail {

/// M(i, j) += alpha v_i v_j on the packed 2D metric M.
inline void add_outer_product_2d(double alpha, double const* v, double* M) {
  M[0] += alpha * v[0] * v[0];
  M[1] += alpha * v[1] * v[0];
  M[2] += alpha * v[1] * v[1];
}

/// M(i, j) += alpha v_i v_j on the packed 3D metric M.
inline void add_outer_product_3d(double alpha, double const* v, double* M) {
  for (int i = 0, n = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++n) M[n] += alpha * v[i] * v[j];
}

inline void cross(double const* u, double const* v, double* w) {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

inline double norm_3d(double const* v) {
  double const m = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
  // Entries whose squares would overflow or underflow are scaled first.
  if (m > 1e150 || (m < 1e-150 && m > 0)) {
    if (!(m <= std::numeric_limits<double>::max())) return m;  // infinite stays infinite
    double const x = v[0] / m, y = v[1] / m, z = v[2] / m;
    return m * std::sqrt(x * x + y * y + z * z);
  }
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/// A right-handed orthonormal frame (t, a, b) from a direction t and a hint
/// a for the second vector (in and out), b = t x a. A zero t becomes the x
/// axis; a hint parallel to t (or zero) is replaced by the axis along which
/// t is smallest (the first on ties).
inline void orthonormal_frame(double* t, double* a, double* b) {
  double const lt = norm_3d(t);
  if (lt != 0) {
    for (int k = 0; k < 3; ++k) t[k] /= lt;
  } else {
    t[0] = 1;
  }
  cross(t, a, b);
  if (b[0] == 0 && b[1] == 0 && b[2] == 0) {
    int smallest = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(t[k]) < std::fabs(t[smallest])) smallest = k;
    for (int k = 0; k < 3; ++k) a[k] = k == smallest ? 1 : 0;
    cross(t, a, b);
  }
  cross(b, t, a);
  double const la = norm_3d(a);
  if (la != 0)
    for (int k = 0; k < 3; ++k) a[k] /= la;
  double const lb = norm_3d(b);
  if (lb != 0)
    for (int k = 0; k < 3; ++k) b[k] /= lb;
}

/// The largest entry of a connectivity (0 when it has none); the storage
/// between the columns of a view is not read.
inline unsigned int max_node_id(dense2D<unsigned int> const& connect) {
  unsigned int largest = 0;
  for (std::size_t j = 0; j < connect.cols(); ++j)
    for (std::size_t i = 0; i < connect.rows(); ++i)
      if (connect(i, j) > largest) largest = connect(i, j);
  return largest;
}

}  // namespace tavix::filum::detail
