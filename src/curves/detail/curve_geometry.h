// Point and segment measures of the curve front end, over dim = 2 or 3
// coordinates given as arrays.
#pragma once

#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"

namespace tavix::filum::detail {

/// Distance from p to the segment [a, b]: to its closest point, clamped to
/// the segment (a degenerate segment is its point).
inline double point_segment_distance(int dim, double const* p, double const* a, double const* b) {
  double ab2 = 0, ap_ab = 0;
  for (int i = 0; i < dim; ++i) {
    ab2 += (b[i] - a[i]) * (b[i] - a[i]);
    ap_ab += (p[i] - a[i]) * (b[i] - a[i]);
  }
  double t = ab2 > 0 ? ap_ab / ab2 : 0;
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  double d2 = 0;
  for (int i = 0; i < dim; ++i) {
    double const c = p[i] - (a[i] + t * (b[i] - a[i]));
    d2 += c * c;
  }
  return std::sqrt(d2);
}

/// Angle in [0, pi] between the directions u and v; 0 when either is zero.
/// atan2 of the cross and dot products keeps small angles exact, where the
/// arc cosine of a dot product loses them.
inline double angle_between(int dim, double const* u, double const* v) {
  double dot = 0;
  for (int i = 0; i < dim; ++i) dot += u[i] * v[i];
  double cross2;
  if (dim == 2) {
    double const z = u[0] * v[1] - u[1] * v[0];
    cross2 = z * z;
  } else {
    double const x = u[1] * v[2] - u[2] * v[1];
    double const y = u[2] * v[0] - u[0] * v[2];
    double const z = u[0] * v[1] - u[1] * v[0];
    cross2 = x * x + y * y + z * z;
  }
  if (cross2 == 0 && dot == 0) return 0;
  return std::atan2(std::sqrt(cross2), dot);
}

/// Euclidean distance between two points of dim coordinates, by the
/// library's one distance formula.
inline double point_distance(int dim, double const* a, double const* b) {
  return distance(a, b, static_cast<std::size_t>(dim));
}

}  // namespace tavix::filum::detail
