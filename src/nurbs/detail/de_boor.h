// The evaluation kernel of a NURBS curve: the knot span of a parameter and de
// Boor's algorithm on the weighted control points (w P, w), which gives the
// point and the first derivative of the curve in one triangle.
#pragma once

#include <filum_parametric.h>

#include <cstddef>

namespace tavix::filum::detail {

/// Read-only view of a NURBS curve's arrays, for the kernel.
struct NurbsView {
  int degree;
  int dim;
  std::size_t n;             // control points
  double const* knots;       // n + degree + 1
  double const* weighted;    // column i at weighted + ld * i: (w P_i, w_i)
  std::size_t ld;
};

/// The view of a curve built by make_nurbs.
NurbsView view_of(Nurbs const& curve);

/// The parameter domain [U_p, U_n].
inline double domain_first(NurbsView const& c) { return c.knots[c.degree]; }
inline double domain_last(NurbsView const& c) { return c.knots[c.n]; }

/// Index k of the non-empty knot span [U_k, U_k+1] holding t (p <= k < n):
/// the span to the right of a knot, except at U_n and when `from_left`,
/// where it is the span to the left. `hint` is tried first, so that
/// parameters in order cost no search. t must lie in the domain.
std::size_t find_span(NurbsView const& c, double t, std::size_t hint, bool from_left);

/// Point (dim values) and, unless `derivative` is nullptr, the first
/// derivative of the curve at t in span k. `work` holds (p + 1) (dim + 1)
/// doubles.
void de_boor(NurbsView const& c, std::size_t k, double t, double* work, double* point,
             double* derivative);

/// Working doubles that de_boor needs for a curve of degree p and dimension dim.
inline std::size_t de_boor_work_size(int degree, int dim) {
  return static_cast<std::size_t>(degree + 1) * static_cast<std::size_t>(dim + 1);
}

}  // namespace tavix::filum::detail
