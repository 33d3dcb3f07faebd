// Point and segment measures of the curve front end, over dim = 2 or 3
// coordinates given as arrays.
#pragma once

#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"

namespace tavix::filum::detail {

/// The squared distance from p to the segment [a, b] from ab2 = |b - a|^2
/// and ap_ab = (p - a).(b - a): to its closest point, clamped to the
/// segment (a degenerate segment is its point).
inline double foot_distance2(int dim, double const* p, double const* a, double const* b,
                             double ab2, double ap_ab) {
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

/// Distance from p to the segment [a, b]: to its closest point, clamped to
/// the segment (a degenerate segment is its point). Where the squares of
/// the differences leave the range of doubles (coordinates near 1e-145 or
/// 1e145 apart or beyond), the differences are shifted by a power of two
/// into it first and the distance shifted back; otherwise the plain root,
/// to the bit.
inline double point_segment_distance(int dim, double const* p, double const* a, double const* b) {
  double ab2 = 0, ap_ab = 0;
  for (int i = 0; i < dim; ++i) {
    ab2 += (b[i] - a[i]) * (b[i] - a[i]);
    ap_ab += (p[i] - a[i]) * (b[i] - a[i]);
  }
  if (ab2 >= 1e-290 && ab2 <= 1e290) {
    double const d2 = foot_distance2(dim, p, a, b, ab2, ap_ab);
    if (d2 <= 1e290) return std::sqrt(d2);
  }
  double largest = 0;
  for (int i = 0; i < dim; ++i)
    largest = std::fmax(largest, std::fmax(std::fabs(b[i] - a[i]), std::fabs(p[i] - a[i])));
  int const shift = square_shift(largest);
  double const origin[3] = {0, 0, 0};
  double ab[3] = {0, 0, 0}, ap[3] = {0, 0, 0};
  ab2 = ap_ab = 0;
  for (int i = 0; i < dim; ++i) {
    ab[i] = std::ldexp(b[i] - a[i], shift);
    ap[i] = std::ldexp(p[i] - a[i], shift);
    ab2 += ab[i] * ab[i];
    ap_ab += ap[i] * ab[i];
  }
  return std::ldexp(std::sqrt(foot_distance2(dim, ap, origin, ab, ab2, ap_ab)), -shift);
}

/// The dot product of u and v and the square of their cross product.
inline void dot_and_cross2(int dim, double const* u, double const* v, double& dot,
                           double& cross2) {
  dot = 0;
  for (int i = 0; i < dim; ++i) dot += u[i] * v[i];
  if (dim == 2) {
    double const z = u[0] * v[1] - u[1] * v[0];
    cross2 = z * z;
  } else {
    double const x = u[1] * v[2] - u[2] * v[1];
    double const y = u[2] * v[0] - u[0] * v[2];
    double const z = u[0] * v[1] - u[1] * v[0];
    cross2 = x * x + y * y + z * z;
  }
}

/// Angle in [0, pi] between the directions u and v; 0 when either is zero.
/// atan2 of the cross and dot products keeps small angles exact, where the
/// arc cosine of a dot product loses them.
inline double angle_between(int dim, double const* u, double const* v) {
  double dot = 0, cross2 = 0;
  dot_and_cross2(dim, u, v, dot, cross2);
  // dot^2 + |cross|^2 is |u|^2 |v|^2: inside the range of doubles neither
  // overflowed, and a cross product lost to underflow is an angle below
  // rounding. Outside it, directions whose entries lie beyond 1e75 or below
  // 1e-75 are shifted by a power of two first (each on its own; the angle
  // does not change), since the cross product's square is of the fourth
  // power in the entries.
  double const lengths2 = dot * dot + cross2;
  if (!(lengths2 >= 1e-290 && lengths2 <= 1e290)) {
    double us[3] = {0, 0, 0}, vs[3] = {0, 0, 0};
    double largest_u = 0, largest_v = 0;
    for (int i = 0; i < dim; ++i) {
      largest_u = std::fmax(largest_u, std::fabs(u[i]));
      largest_v = std::fmax(largest_v, std::fabs(v[i]));
    }
    int const shift_u = shift_beyond(largest_u, 1e75), shift_v = shift_beyond(largest_v, 1e75);
    for (int i = 0; i < dim; ++i) {
      us[i] = std::ldexp(u[i], shift_u);
      vs[i] = std::ldexp(v[i], shift_v);
    }
    dot_and_cross2(dim, us, vs, dot, cross2);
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
/// library's one distance formula; where its sum of squares left the range
/// of doubles (points about 1e-145 or 1e145 apart or beyond), by
/// scaled_distance, which shifts the differences into it first.
inline double point_distance(int dim, double const* a, double const* b) {
  double const d = distance(a, b, static_cast<std::size_t>(dim));
  if (d >= 1e-145 && d <= 1e145) return d;
  return scaled_distance(a, b, static_cast<std::size_t>(dim));
}

}  // namespace tavix::filum::detail
