// A NURBS curve seen through the evaluator interface of the curve meshers:
// its domain, closure, knots and C0 corners (its breaks).
#pragma once

#include <filum_parametric.h>

#include <cmath>

#include "nurbs/detail/de_boor.h"

namespace tavix::filum::detail {

/// True when the arrays of `curve` have the shapes and values make_nurbs
/// gives (every check of make_nurbs except the continuity across full knots)
/// and its breaks are finite, ascending and strictly inside its domain.
bool nurbs_is_valid(nurbs_curve const& curve);

/// True when two neighbouring knots are equal or far enough apart for de
/// Boor's ratios: the reciprocal of their gap is finite (a gap of a few
/// subnormals makes it infinite, and the points NaN).
inline bool resolvable_gap(double lo, double hi) {
  return hi == lo || std::isfinite(1 / (hi - lo));
}

/// Largest extent of the control points' bounding box over the coordinates:
/// the scale of the closure and continuity tests.
double control_extent(NurbsView const& c);

/// Two points closer than this fraction of the control extent are one point:
/// the ends of a closed curve, the two sides of a full knot.
constexpr double kSamePointTolerance = 1e-10;

/// A knot of multiplicity p or more is a corner when the directions of the
/// tangents on its two sides differ by more than this sine (or point apart):
/// a rational circle's double knots join tangents parallel to rounding and
/// are no corners.
constexpr double kCornerSine = 1e-8;

class NurbsCurveAdaptor final : public curve_evaluator {
 public:
  /// 0, -1 when `curve` is not valid, -199 when the working storage fails.
  int init(nurbs_curve const& curve) noexcept;

  int dim() const noexcept override { return c_.dim; }
  double first() const noexcept override { return domain_first(c_); }
  double last() const noexcept override { return domain_last(c_); }
  bool closed() const noexcept override { return closed_; }
  int evaluate(double const* t, std::size_t k, double* points,
               double* derivatives) const noexcept override;
  std::size_t breaks(double* out, std::size_t capacity) const noexcept override;
  std::size_t knots(double* out, std::size_t capacity) const noexcept override;

 private:
  NurbsView c_{};
  // The caller's breaks (curve.breaks), merged with the corners by breaks().
  double const* given_breaks_ = nullptr;
  std::size_t given_break_count_ = 0;
  bool closed_ = false;
  mutable dense1D<double, 8> work_;
  dense1D<double, 8> reciprocals_;
};

}  // namespace tavix::filum::detail
