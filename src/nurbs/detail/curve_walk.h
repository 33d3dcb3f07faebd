// Walking a curve known through its evaluator: its cuts (ends, knots and
// breaks), the arc length at its samples and the curvature at each, shared
// by the meshers of such curves.
#pragma once

#include <filum_parametric.h>

#include <cstddef>

#include "nurbs/detail/curve_samples.h"

namespace tavix::filum::detail {

/// The curve's cuts (its ends, knots and breaks, ascending and distinct)
/// and its corners (the breaks, which must be nodes). False when the curve
/// lists a parameter outside its interval or out of order (its status is
/// then the curve's) or storage fails (*oom).
bool collect_cuts(curve_evaluator const& curve, dense1D<double, 8>& cuts,
                  dense1D<double, 8>& corners, bool& oom);

/// Arc length at every sample: each interval's chord turned into the arc of
/// the circle through the samples around it, then scaled within each piece
/// between cuts so that they add up to its integrated length.
bool arc_abscissae(CurveSamples const& S, dense1D<double, 8> const& cuts,
                   dense1D<double, 8> const& lengths, int dim, dense1D<double, 8>& s);

/// Curvature of the circle through three points (0 when they are aligned or
/// two coincide).
double circle_curvature(double const* p, double const* q, double const* r, int dim);

/// Curvature at every sample from its neighbours; a piece's end (an open end
/// or a corner) takes its inner neighbour's, and a closed curve's seam
/// without a corner reads across the seam. A sample where the curvature
/// dips between two larger neighbours (an inflection) takes the smaller of
/// them: the chord over an inflection strays by the curvature around it.
bool sample_curvatures(CurveSamples const& S, dense1D<std::size_t, 8> const& piece_ends, bool wrap,
                       int dim, dense1D<double, 8>& k);

}  // namespace tavix::filum::detail
