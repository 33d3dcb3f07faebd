// Batched evaluation of a caller's curve: points, and first derivatives from
// the curve or from differences, every value checked before it is used.
#pragma once

#include <filum_parametric.h>

#include <cfloat>
#include <cstddef>

namespace tavix::filum::detail {

/// The step of the difference scheme as a fraction of the parameter
/// interval: near the cube root of the rounding unit, where the truncation
/// error of a central difference meets its cancellation error.
constexpr double kDifferenceStep = 1.0 / 131072;  // 2^-17

/// The largest magnitude of an interval's end: the sum of two parameters
/// (a midpoint's numerator) stays finite.
constexpr double kLargestParameter = DBL_MAX / 4;

/// A curve with its interval checked, seen by the meshing steps. Each call
/// is one call of the caller's evaluator; a failure (the evaluator's own, or
/// a value that is not finite) is sticky and reported as `failed()`.
class CurveEvaluation {
 public:
  explicit CurveEvaluation(curve_evaluator const& curve) noexcept;

  /// True when the curve has dimension 2 or 3 and a finite non-empty
  /// interval whose ends are within kLargestParameter in magnitude (and, for
  /// a curve without derivatives, far enough apart for the difference step
  /// to move them).
  bool usable() const noexcept { return usable_; }
  int dim() const noexcept { return dim_; }
  double first() const noexcept { return a_; }
  double last() const noexcept { return b_; }
  curve_evaluator const& curve() const noexcept { return curve_; }

  /// Points at t[0 .. k-1] into points (dim x k, packed). Returns 0, the
  /// curve's status (-1) or -199.
  int points(double const* t, std::size_t k, double* points) noexcept;
  /// Points and first derivatives (both dim x k, packed).
  int points_and_derivatives(double const* t, std::size_t k, double* points,
                             double* derivatives) noexcept;

  /// Calls made to the caller's evaluator so far.
  std::size_t calls() const noexcept { return calls_; }

 private:
  int call(double const* t, std::size_t k, double* points, double* derivatives) noexcept;

  curve_evaluator const& curve_;
  int dim_;
  double a_, b_;
  bool usable_;
  std::size_t calls_ = 0;
  dense1D<double, 8> work_t_;
  dense1D<double, 8> work_p_;
};

}  // namespace tavix::filum::detail
