// The spline mesher never places nodes on the spline itself: it works from a
// dense polyline of samples of the spline through the chain, and from the
// chordal sizes at the chain's bend nodes. Both are built here.
//
// A chain is an index vector of nI >= 4 nodes: entries 0 and nI-1 are tangent
// control nodes, entries 1 .. nI-2 the nodes of the line; segment k runs from
// entry k+1 to entry k+2 with the node indices entries k .. k+3.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace tavix::filum::detail {

/// The most samples one spline sampling may hold. A tight chordal error with
/// no least size asks for samples without bound; beyond this count the
/// working storage of a 3D anisotropic spline mesh (about 130 bytes a sample)
/// would pass 2 GB, so the sampling refuses instead.
constexpr std::size_t kMaxSplineSamples = std::size_t{1} << 24;

/// Samples the spline through `indices` into a polyline.
/// Each segment k receives n_k sub-intervals, ceil(length / hh) but at least
/// 2, where hh is the smallest chordal size for `cs` at five parameters of the
/// segment, raised to `hs`; no chordal limit (every size DBL_MAX), or a count
/// that is not a number, gives 2. The segment contributes its start node and
/// the points at t = j / n_k, j = 1 .. n_k - 1; the last line node closes the
/// polyline.
/// @param[out] sample_pos     dim x M samples, M = 1 + sum of n_k.
/// @param[out] node_params    nI - 2 parameters of the line nodes, 0 .. 1.
/// @param[out] sample_params  M parameters of the samples, 0 .. 1: the running
///                            sum of the segments' spans |C1|, normalised.
/// @param[out] node_samples   nI - 2 columns of `sample_pos` holding the line nodes.
/// @param[out] max_deviation  largest distance of a sample from its segment's
///                            chord line (NaN distances are ignored).
/// @param[out] total          the sum of the spans.
/// False when M would exceed kMaxSplineSamples or storage cannot be had;
/// the outputs are then unspecified.
template <int dim>
bool sample_spline(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                   double cs, double hs, dense2D<double>& sample_pos,
                   dense1D<double, 8>& node_params, dense1D<double, 8>& sample_params,
                   dense1D<unsigned int, 8>& node_samples, double& max_deviation,
                   double& total);

/// Overwrites column k of `nodes` (dim rows, params.size() columns) with the
/// point of the spline through `indices` at the normalised parameter
/// params[k] of sample_spline: segment j spans the parameters of its end
/// nodes, and a parameter between them is the segment's own t by the same
/// linear map the samples use, so a node placed between two samples moves to
/// the spline point that the sample polyline stands for. `params` is
/// non-decreasing and within [0, 1]; segments of no span hold no parameter.
template <int dim>
void spline_points_at(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                      dense1D<double, 8> const& params, dense2D<double>& nodes);

/// The bend nodes of the chain: its first two and last two entries (with
/// parameters 0, 0 and 1, 1) and every line node where the polyline turns,
/// |prev x next|^2 > 1e-24 |prev|^2, with its chord-length parameter along
/// the line nodes. False when storage cannot be had.
template <int dim>
bool select_bend_nodes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                       dense1D<unsigned int, 8>& bend_nodes, dense1D<double, 8>& bend_params);

/// One chordal size for chordal error `c` per bend node (at least 4): the
/// curvature of the spline through the bend nodes at each line node,
/// blending the two adjacent segments by their squared chord lengths; the
/// control nodes repeat their neighbour's size. False when storage cannot be
/// had.
template <int dim>
bool node_chordal_sizes(dense2D<double> const& pos, dense1D<unsigned int, 8> const& bend_nodes,
                        double c, dense1D<double, 8>& bend_sizes);

}  // namespace tavix::filum::detail
