// One segment of the spline through a chain of nodes: a cubic (a quadratic at
// a free end, a line when both ends are free) in a local parameter t in
// [0, 1] between two consecutive nodes, fixed by the node before, the two end
// nodes and the node after. The tangent at a node is the chord joining its
// neighbours, rescaled to the segment's chord length, so the curve passes
// through every node and keeps its direction across it.
//
// The thresholds, quadrature constants and evaluation orders below decide
// where the spline mesher places samples and nodes; they are part of the
// contract and must not be "improved".
#pragma once

#include <tavix/dense.h>

#include <cstddef>

#include "frame/detail/geometry.h"

namespace tavix::filum::detail {

/// P(t) = Q1 + C1 t + C2 t^2 + C3 t^3 over dim coordinates, and the squared
/// chord length L2 = |Q2 - Q1|^2.
template <int dim>
struct spline_segment {
  vector_fixed<double, dim> Q1;
  vector_fixed<double, dim> C1;
  vector_fixed<double, dim> C2;
  vector_fixed<double, dim> C3;
  double L2 = 0;
};


template <int dim>
double dot(vector_fixed<double, dim> const& a, vector_fixed<double, dim> const& b) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += a[i] * b[i];
  return s;
}

/// |a x b|^2: the square of the scalar cross product in 2D, the squared norm
/// of the vector product in 3D.
inline double cross_norm2(vector_fixed<double, 2> const& a, vector_fixed<double, 2> const& b) {
  double const z = a[0] * b[1] - a[1] * b[0];
  return z * z;
}
inline double cross_norm2(vector_fixed<double, 3> const& a, vector_fixed<double, 3> const& b) {
  double const x = a[1] * b[2] - a[2] * b[1];
  double const y = a[2] * b[0] - a[0] * b[2];
  double const z = a[0] * b[1] - a[1] * b[0];
  return x * x + y * y + z * z;
}

/// Column j of `pos` as a point of dim coordinates.
template <int dim>
vector_fixed<double, dim> column_point(dense2D<double> const& pos, std::size_t j) {
  vector_fixed<double, dim> p;
  double const* c = pos.col(j);
  for (int i = 0; i < dim; ++i) p[i] = c[i];
  return p;
}

/// The segment from node i1 to node i2 of `pos` (dim rows), with i0 the node
/// before it and i3 the node after it. i0 == i1 frees the start and i3 == i2
/// the end; an end is also free when its tangent would point backwards or
/// nearly across the chord. Indices are not validated.
template <int dim>
spline_segment<dim> spline_segment_coefficients(dense2D<double> const& pos,
                                                unsigned int i0, unsigned int i1,
                                                unsigned int i2, unsigned int i3);

/// The same from the four points themselves: `free_start` as i0 == i1 and
/// `free_end` as i3 == i2 above.
template <int dim>
spline_segment<dim> spline_segment_of_points(vector_fixed<double, dim> const& Q0,
                                             vector_fixed<double, dim> const& Q1,
                                             vector_fixed<double, dim> const& Q2,
                                             vector_fixed<double, dim> const& Q3,
                                             bool free_start, bool free_end);

/// P(t), in Horner form ((C3 t + C2) t + C1) t + Q1.
template <int dim>
vector_fixed<double, dim> spline_segment_point(spline_segment<dim> const& s, double t);

/// Arc length of the segment between parameters a and b, by the four-point
/// Gauss-Legendre rule over |P'(t)|.
template <int dim>
double spline_segment_length(vector_fixed<double, dim> const& C1,
                             vector_fixed<double, dim> const& C2,
                             vector_fixed<double, dim> const& C3, double a, double b);

/// Curvature |P' x P''| / |P'|^3 at t; DBL_MAX where P'(t) vanishes.
template <int dim>
double spline_segment_curvature(vector_fixed<double, dim> const& C1,
                                vector_fixed<double, dim> const& C2,
                                vector_fixed<double, dim> const& C3, double t);

/// The longest chord of a circle of curvature k whose sagitta stays within the
/// chordal error c: c >= 0 is a distance, c < 0 is minus the sagitta as a
/// fraction of the radius. DBL_MAX when k is not positive (or NaN) or when the
/// error allows any chord.
double chordal_size(double c, double k);

/// `chordal_size(c, curvature)` at n >= 2 evenly spaced parameters 0 .. 1,
/// written to `out` (resized to n). With c == DBL_MAX every entry is DBL_MAX.
/// False, `out` then unspecified, when `out` cannot hold n entries.
template <int dim>
bool segment_curvature_sizes(vector_fixed<double, dim> const& C1,
                             vector_fixed<double, dim> const& C2,
                             vector_fixed<double, dim> const& C3, std::size_t n, double c,
                             dense1D<double, 8>& out);

}  // namespace tavix::filum::detail
