// Point and segment measures of the curve front end, over dim = 2 or 3
// coordinates given as arrays.
#pragma once

#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"

namespace tavix::filum::detail {

/// Squared distance from p to the segment [a, b]: to its closest point,
/// clamped to the segment (a degenerate segment is its point).
inline double point_segment_distance2(int dim, double const* p, double const* a,
                                      double const* b) {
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
  return d2;
}

/// Distance from p to the segment [a, b].
inline double point_segment_distance(int dim, double const* p, double const* a, double const* b) {
  return std::sqrt(point_segment_distance2(dim, p, a, b));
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
  double const cross = std::sqrt(cross2);
  // Below a ratio of 1e-3 the series of the arc tangent to its x^5 term is
  // exact to rounding (the next term is below 1e-19 of the sum), and a long
  // smooth polyline turns by such small angles at almost every point.
  if (dot > 0 && cross < 1e-3 * dot) {
    double const x = cross / dot, x2 = x * x;
    return x * (1 - x2 * (1.0 / 3 - x2 * (1.0 / 5)));
  }
  return std::atan2(cross, dot);
}

/// The largest value near three samples a, b, c of a function at equal
/// steps: b, or where b is a local maximum the peak of the parabola through
/// the three, which bounds the function between the samples to third order
/// in the step.
inline double sampled_peak(double a, double b, double c) {
  double const bend = 2 * b - a - c;
  if (!(b >= a && b >= c && bend > 0)) return b;
  double const slope = c - a;
  return b + slope * slope / (8 * bend);
}

/// Euclidean distance between two points of dim coordinates, by the
/// library's one distance formula.
inline double point_distance(int dim, double const* a, double const* b) {
  return distance(a, b, static_cast<std::size_t>(dim));
}

}  // namespace tavix::filum::detail
