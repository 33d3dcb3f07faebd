// The evaluation kernel of a NURBS curve: the knot span of a parameter and de
// Boor's algorithm on the weighted control points (w P, w), which gives the
// point and the first derivative of the curve in one triangle.
#pragma once

#include <filum_parametric.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace tavix::filum::detail {

/// Read-only view of a NURBS curve's arrays, for the kernel.
struct NurbsView {
  int degree;
  int dim;
  std::size_t n;           // control points
  double const* knots;     // n + degree + 1
  double const* weighted;  // column i at weighted + ld * i: (w P_i, w_i)
  std::size_t ld;
  /// nullptr, or 1 / (U_i+l - U_i) at reciprocals[p i + l - 1] for l = 1 .. p
  /// (0 where the knots are equal): de Boor's triangle then multiplies
  /// instead of dividing.
  double const* reciprocals = nullptr;
};

/// Fills the reciprocal knot differences of `c` into `out`, (n + p + 1) p
/// doubles.
void knot_reciprocals(NurbsView const& c, double* out);

/// The view of a curve built by make_nurbs.
NurbsView view_of(nurbs_curve const& curve);

/// The parameter domain [U_p, U_n].
inline double domain_first(NurbsView const& c) { return c.knots[c.degree]; }
inline double domain_last(NurbsView const& c) { return c.knots[c.n]; }

/// Index k of the non-empty knot span [U_k, U_k+1] holding t (p <= k < n):
/// the span to the right of a knot, except at U_n and when `from_left`,
/// where it is the span to the left. `hint` is tried first, so that
/// parameters in order cost no search. t must lie in the domain.
std::size_t find_span(NurbsView const& c, double t, std::size_t hint, bool from_left);

/// Where a span's weights are subnormal, its values are lifted so that the
/// largest is 2^kLiftedExponent: the least subnormal then becomes normal
/// unless the span holds values beyond 2^848, and the knot-span reciprocal
/// of a derivative (up to 2^120) still multiplies without overflow.
constexpr int kLiftedExponent = 900;

/// Point (dim values) and, unless `derivative` is nullptr, the first
/// derivative of the curve at t in span k. P and D are the degree and the
/// dimension when known at compile time (the common cubic of the plane then
/// runs with fixed loops and its triangle on the stack); P = 0 reads both
/// from the curve and works in `work`, (p + 1) (dim + 1) doubles.
template <int P, int D>
inline void de_boor(NurbsView const& c, std::size_t k, double t, double* work, double* point,
                    double* derivative) {
  int const p = P > 0 ? P : c.degree;
  int const dim = P > 0 ? D : c.dim;
  int const h = dim + 1;  // homogeneous coordinates
  double local[P > 0 ? (P + 1) * (D + 1) : 1];
  double* w = P > 0 ? local : work;
  double const* U = c.knots;
  std::size_t const first = k - static_cast<std::size_t>(p);
  double dw[4] = {0, 0, 0, 0};
  // The span's weighted points scaled by 2^shift (exact), through the
  // triangle. With the loops unrolled (the degree and the dimension fixed at
  // compile time) the triangle lives in registers instead of going through
  // memory level by level; through memory, it was the largest part of a
  // chordal mesh's time. Clang reads the GCC spelling too.
  auto triangle = [&](int shift) {
#pragma GCC unroll 8
    for (int j = 0; j <= p; ++j) {
      double const* src = c.weighted + c.ld * (first + static_cast<std::size_t>(j));
      if (shift == 0)
        for (int i = 0; i < h; ++i) w[h * j + i] = src[i];
      else
        for (int i = 0; i < h; ++i) w[h * j + i] = std::ldexp(src[i], shift);
    }
#pragma GCC unroll 8
    for (int r = 1; r <= p; ++r) {
      if (r == p && derivative != nullptr) {
        // The last two points of level p - 1 span the tangent of the span's
        // polynomial: C_w'(t) = p (d_p - d_p-1) / (U_k+1 - U_k).
        double const scale = p / (U[k + 1] - U[k]);
        for (int i = 0; i < h; ++i) dw[i] = scale * (w[h * p + i] - w[h * (p - 1) + i]);
      }
#pragma GCC unroll 8
      for (int j = p; j >= r; --j) {
        std::size_t const i0 = first + static_cast<std::size_t>(j);
        double const lo = U[i0];
        double const a = c.reciprocals != nullptr
                             ? (t - lo) * c.reciprocals[static_cast<std::size_t>(p) * i0 +
                                                        static_cast<std::size_t>(p - r)]
                             : (t - lo) / (U[k + 1 + static_cast<std::size_t>(j - r)] - lo);
        for (int i = 0; i < h; ++i) w[h * j + i] = (1 - a) * w[h * (j - 1) + i] + a * w[h * j + i];
      }
    }
  };
  triangle(0);
  double const* d = w + h * p;
  if (!(d[dim] >= DBL_MIN)) {
    // Subnormal weights lose their bits in the triangle's products and can
    // sum to 0: the span's values are lifted by the power of two that brings
    // the largest of them to kLiftedExponent, which changes neither the
    // point nor its derivative, and the triangle is run again.
    double largest = 0;
    for (int j = 0; j <= p; ++j) {
      double const* src = c.weighted + c.ld * (first + static_cast<std::size_t>(j));
      for (int i = 0; i < h; ++i) largest = std::fmax(largest, std::fabs(src[i]));
    }
    int const shift = largest > 0 ? kLiftedExponent - std::ilogb(largest) : 0;
    if (shift > 0) triangle(shift);
  }
  double const inv = 1 / d[dim];
  if (!std::isfinite(inv)) {
    // A weight below 1 / DBL_MAX (a subnormal one) has no finite
    // reciprocal: divide by it instead, which is slower but rare.
    for (int i = 0; i < dim; ++i) point[i] = d[i] / d[dim];
    if (derivative != nullptr)
      for (int i = 0; i < dim; ++i) derivative[i] = (dw[i] - dw[dim] * point[i]) / d[dim];
    return;
  }
  for (int i = 0; i < dim; ++i) point[i] = d[i] * inv;
  if (derivative != nullptr)
    // Quotient rule: C = A / w, C' = (A' - w' C) / w.
    for (int i = 0; i < dim; ++i) derivative[i] = (dw[i] - dw[dim] * point[i]) * inv;
}

/// de_boor for any degree and dimension, read from the curve.
inline void de_boor(NurbsView const& c, std::size_t k, double t, double* work, double* point,
                    double* derivative) {
  de_boor<0, 0>(c, k, t, work, point, derivative);
}

/// Working doubles that de_boor needs for a curve of degree p and dimension dim.
inline std::size_t de_boor_work_size(int degree, int dim) {
  return static_cast<std::size_t>(degree + 1) * static_cast<std::size_t>(dim + 1);
}

}  // namespace tavix::filum::detail
