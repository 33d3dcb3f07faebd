// Points along the spline through a chain of nodes, for drawing the curve
// that mesh_spline meshes.
#pragma once

#include <filum.h>

#include <vector>

namespace filum_tool {

/// Evaluates spline_point on every segment of `chain` (entries 1 .. n-2 are
/// the curve's nodes, entries 0 and n-1 its tangent controls) at
/// `per_segment` + 1 points, and returns them, pos.rows() values per point.
/// Empty when the chain is shorter than 4 or an evaluation fails.
std::vector<double> spline_samples(tavix::dense2D<double> const& pos,
                                   tavix::dense1D<unsigned int, 8> const& chain,
                                   int per_segment = 16);

}  // namespace filum_tool
