// The vertices of a network of curves: which curve ends are one point.
//
// End 2c is the first point of curve c and end 2c + 1 its last (a closed
// curve gives its seam point twice). Ends closer than a tolerance are one
// vertex, transitively: a chain of ends each within the tolerance of the
// next is one vertex even when its extremes lie farther apart. Ends that are
// farther apart than the tolerance but within a near-miss distance belong to
// different vertices and are reported, because a gap that small is almost
// always a curve meant to meet another that misses it, which a surface mesher
// downstream cannot close.
//
// The search buckets the ends in a grid of cells as wide as the near-miss
// distance and compares each end with the ends of its own and neighbouring
// cells only, so a network of m curves costs O(m log m), not O(m^2).
#pragma once

#include <tavix/dense.h>

namespace tavix::filum::detail {

/// Two ends of different vertices that nearly meet.
struct near_miss {
  unsigned int end_a;  ///< the smaller end
  unsigned int end_b;  ///< the larger end
  double distance;     ///< their Euclidean distance
};

/// Groups the curve ends, columns of `ends` (2 or 3 rows, finite), into
/// vertices: ends at most `tolerance` apart (>= 0) are one vertex.
/// @param[out] vertex_of_end  one vertex id per end; vertices are numbered
///                            in the order of their first end
/// @param[out] first_end      per vertex, its first end (the one whose
///                            point the vertex takes)
/// @param[out] near           per pair of vertices that have ends more than
///                            `tolerance` but at most `near_distance` apart,
///                            the closest such pair of ends (ties: the
///                            smallest end ids), sorted by vertex pair
/// @retval 0    success
/// @retval -199 storage could not be had; the outputs are then empty
int find_vertices(dense2D<double> const& ends, double tolerance, double near_distance,
                  dense1D<unsigned int, 8>& vertex_of_end, dense1D<unsigned int, 8>& first_end,
                  dense1D<near_miss, 8>& near);

/// Vertex ids given by the caller, one per end, renumbered 0, 1, ... in the
/// order of their first end. Fills `vertex_of_end` and `first_end` as
/// find_vertices does. Returns 0, or -199 when storage could not be had.
int number_given_vertices(dense1D<unsigned int, 8> const& given_ids,
                          dense1D<unsigned int, 8>& vertex_of_end,
                          dense1D<unsigned int, 8>& first_end);

}  // namespace tavix::filum::detail
