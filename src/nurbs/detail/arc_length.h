// Arc length of a curve by adaptive Gauss-Kronrod quadrature of |C'(t)|.
#pragma once

#include <tavix/dense.h>

#include <cfloat>
#include <cstddef>

#include "nurbs/detail/curve_eval.h"

namespace tavix::filum::detail {

/// Each interval's estimated error (|K15 - G7| scaled as QUADPACK does, see
/// arc_length.cpp) must be within this fraction
/// of the length so far times the interval's share of the domain.
constexpr double kLengthTolerance = 1e-11;
/// The same for a curve whose derivatives come from differences: their own
/// error (the step squared, some 1e-10 of the speed) is a floor that no
/// bisection gets below.
constexpr double kDifferencedLengthTolerance = 1e-9;
/// An error within this fraction of the curve's extent (the largest
/// coordinate magnitude of its evaluated points) times the interval's share
/// is accepted too: 64 units of rounding of the coordinates, below which the
/// speed of a curve that barely moves is noise.
constexpr double kLengthRounding = 64 * DBL_EPSILON;
/// An interval narrower than this fraction of the domain is not split again:
/// below it the parameters of its nodes no longer differ much in floating
/// point.
constexpr double kNarrowestQuadrature = 1.0 / 1073741824.0;  // 2^-30
/// Nor is an interval narrower than this many units in the last place of
/// its parameters: there its nodes are rounded by more than a thousandth of
/// its width, and the speed they read is rough with that rounding (knots a
/// few thousand units in the last place apart), so bisection gains nothing.
constexpr double kResolvedPlaces = 1024;
/// The most intervals one quadrature refines; a curve whose speed is rough
/// everywhere (noise) would otherwise be bisected without end. Past it the
/// estimates are kept as they are.
constexpr std::size_t kMaxQuadratureIntervals = std::size_t{1} << 16;

/// Lengths of the pieces between consecutive cuts (ascending parameters, the
/// first and last the ends of the curve's interval): `lengths` receives
/// n_cuts - 1 values. Every level of bisection is one batch of evaluations.
/// Returns 0, the curve's status (-1) or -199.
int piece_lengths(CurveEvaluation& curve, double const* cuts, std::size_t n_cuts,
                  dense1D<double, 8>& lengths);

}  // namespace tavix::filum::detail
