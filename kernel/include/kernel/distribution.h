// Distribution laws: how the element size varies along one segment between
// the sizes h0 and h1 prescribed at its ends. The placement core, the
// extrusions and subdivide measure a line and place its nodes through a law,
// passed as a template argument so that the inner loops stay inline.
//
// A law is a class with three const members:
//   double elements(double len, double h0, double h1)
//       the number of elements (real, not rounded) that the law fits on a
//       segment of length len; 0 when the law prescribes nothing there;
//   double fraction(double x, double h0, double h1)
//       the fraction of the segment's length reached after the fraction x in
//       [0, 1] of its elements, in [0, 1] and non-decreasing in x;
//   double size(double h0, double h1, double t)
//       the size at the fraction t of the segment's length, h1 at t = 1.
// Scaling len, h0 and h1 together keeps elements(), scaling h0 and h1 keeps
// fraction(): the metric forms below rely on it. A law with parameters of its
// own (a ratio, a stretching) holds them as members.
#pragma once

#include <cmath>

#include "kernel/size_laws.h"

namespace tavix::filum::detail {

/// The size varies linearly along the segment: the element count is the
/// length over the logarithmic mean of the end sizes and the nodes follow a
/// geometric progression of ratio h1 / h0.
struct linear_size_law {
  double elements(double len, double h0, double h1) const {
    return normalized_edge_length(len, h0, h1);
  }
  double fraction(double x, double h0, double h1) const { return geometric_sum(x, h0, h1); }
  double size(double h0, double h1, double t) const { return interpolate_size(h0, h1, t); }
};

namespace laws {
// A metric measures a segment u by the directional sizes |u| / sqrt(q) that
// the forms q = u^T M u give at its ends: in units of |u|, a segment of
// length 1 between sizes 1 / l0 and 1 / l1 (l = sqrt(q)). Scaled by l0 l1
// (a law is homogeneous of degree one in lengths and sizes together) that is
// a segment of length l0 l1 between sizes l1 and l0, which needs no division.
template <class Law>
double edge_metric_length(double q0, double q1, Law const& law) {
  if (!(q0 > 0) || !(q1 > 0)) return 0;
  double const l0 = std::sqrt(q0);
  double const l1 = std::sqrt(q1);
  return law.elements(l0 * l1, l1, l0);
}
template <class Law>
double metric_fraction(double x, double q0, double q1, Law const& law) {
  if (!(q0 > 0) || !(q1 > 0)) return 0;
  return law.fraction(x, std::sqrt(q1), std::sqrt(q0));
}
}  // namespace laws

/// Metric length of the segment u (dim coordinates) under M0 at its start
/// and M1 at its end, by the linear size law: the law applied to the
/// directional sizes |u| / sqrt(u^T M u).
template <int dim>
double edge_metric_length(double const* u, double const* M0, double const* M1) {
  return laws::edge_metric_length(metric_form<dim>(u, M0), metric_form<dim>(u, M1),
                                  linear_size_law{});
}

/// Fraction of the geometric length of u at which the fraction x of its
/// metric length is reached; 0 when a metric prescribes nothing along u.
template <int dim>
double metric_fraction_to_edge_position(double const* u, double x, double const* M0,
                                        double const* M1) {
  return laws::metric_fraction(x, metric_form<dim>(u, M0), metric_form<dim>(u, M1),
                               linear_size_law{});
}

}  // namespace tavix::filum::detail
