// The size of filum spline --background-size as a size function of the
// point: the background size between the curve's points, and each point's
// own size at it, the sizes changing from one to the other at the rate
// --gradation allows.
#pragma once

#include <filum_curves.h>

namespace filum_cli {

/// h(x) = min(max(background, max over the points k above it of sizes[k] -
/// g |x - p_k|), min over the points k below it of sizes[k] + g |x - p_k|),
/// p_k the columns of `points` (dim x n), `sizes` their n sizes (> 0), g =
/// `gradation` >= 0, `background` > 0. Each point keeps its own size unless
/// a point of a smaller one is so near that the rate cannot hold between
/// them; then the smaller wins. Straight distances bound the distances along
/// the curve from below, so the sizes change by at most g per unit length
/// along the curve too. A size that is not > 0 (or NaN) makes every value
/// NaN, for the caller to refuse.
tavix::filum::size_function background_size_function(tavix::dense2D<double> const& points,
                                                     tavix::dense1D<double, 8> const& sizes,
                                                     double background, double gradation);

}  // namespace filum_cli
