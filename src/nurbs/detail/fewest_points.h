// The fewest-points placement on a sampled curve: sizes from the chordal
// error at the samples' curvature, the count rounded up, the nodes placed
// afresh from the measured shares of the error a few times, nodes slid to
// balance straying edges, splits for what is left, and a node taken out
// where four edges fit in three. mesh_parametric runs it after its own
// sampling; the curve front end runs it on the samples of its curve source.
#pragma once

#include <filum_parametric.h>

#include <cstddef>

#include "nurbs/detail/curve_eval.h"
#include "nurbs/detail/curve_samples.h"

namespace tavix::filum::detail {

/// What the least size does to the splits that mend the chordal error:
/// mesh_parametric's min_size wins over its tolerances (an edge shorter
/// than twice it is not split), the curve front end's yields to its chordal
/// tolerance (edges are split below it while they stray).
enum class LeastSize { stops_splits, yields_to_tolerance };

/// Meshes the sampled curve: `arc` the arc length at each sample, `kappa`
/// the curvature there, `ends` the samples that end the pieces (the start,
/// each corner, the end), `total` the curve's length. `out` is replaced.
/// Returns 0, the curve's status (-1) or -199.
int fewest_points_steps(CurveEvaluation& ev, CurveSamples const& S, dense1D<double, 8> const& arc,
                        dense1D<double, 8> const& kappa, dense1D<std::size_t, 8> const& ends,
                        double total, parametric_options const& options, LeastSize least,
                        bool closed, parametric_mesh& out);

}  // namespace tavix::filum::detail
