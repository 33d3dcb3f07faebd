// The size of filum spline --background-size as a size function of the
// point: the background size between the curve's points, lowered near each
// point whose own size is smaller, at the rate --gradation allows. Grading
// only ever lowers sizes, so a point's size above the background leaves it
// as it is.
#pragma once

#include <filum_curves.h>

namespace filum_cli {

/// h(x) = min(background, min_k (sizes[k] + gradation |x - p_k|)), p_k the
/// columns of `points` (dim x n) with their n `sizes`, for `background` > 0
/// and `gradation` >= 0. Straight distances bound the distances along the
/// curve from below, so the field changes by at most `gradation` per unit
/// length along the curve too. The points whose size is not below the
/// background are not searched. A size that is not > 0 (or NaN) makes every
/// value NaN, for the caller to refuse.
tavix::filum::size_function background_size_function(tavix::dense2D<double> const& points,
                                                     tavix::dense1D<double, 8> const& sizes,
                                                     double background, double gradation);

}  // namespace filum_cli
