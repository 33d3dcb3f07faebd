// filum: one-dimensional mesh tools.
//
// Every function is a stateless free function of namespace tavix::filum that
// reads its inputs, appends new nodes as columns of the caller's coordinates
// matrix `pos` (2 or 3 rows, one column per node), fills or appends to the
// caller's outputs and returns an int status:
//   0     success, also when there is nothing to do;
//   -k    the argument at position k of the signature (counted from 1) is
//         rejected, unless a function documents another code;
//   -199  storage could not be had (out of memory).
// On a negative status every output is left exactly as it was, unless the
// function says otherwise. Nothing is logged and no exception is thrown by
// the library's own code.
//
// Containers (tavix::dense1D, tavix::dense2D, tavix::vector_fixed,
// tavix::symmetric_fixed) come with this header. Sizes are target edge
// lengths; metrics are packed symmetric positive definite tensors, one per
// column: (m11, m12, m22) in 2D, (m11, m12, m22, m13, m23, m33) in 3D.
#pragma once

#include <filum_export.h>
#include <tavix/dense.h>
#include <tavix/retis.h>

namespace tavix::filum {

// ---------------------------------------------------------------------------
// Frame: version and connectivity tools
// ---------------------------------------------------------------------------

/// The library's version string, "4.8.0.0".
FILUM_API char const* version();

// @@ frame: connectivity conversions, flip, reorientation, sort, length @@

/// Turns the line `indices` into its n - 1 consecutive 2-node edges
/// (indices[k], indices[k+1]), appended as new columns of `connectE2`. The
/// node indices themselves are not validated.
/// @param[in]     indices    n node indices in order along the line.
/// @param[in,out] connectE2  2 x c; grows to 2 x (c + n - 1), existing columns
///                           kept. c is the column count even when the matrix
///                           has no rows.
/// @retval 0     success; an empty `indices` appends nothing
/// @retval -1    `indices` holds a single node
/// @retval -2    `connectE2` has entries and not 2 rows
/// @retval -199  `connectE2` could not grow
/// On any negative status `connectE2` is left as it was.
FILUM_API int indices_to_connectE2(dense1D<unsigned int, 8> const& indices,
                                   dense2D<unsigned int>& connectE2);

/// Turns the line `indices` (n odd, n >= 3) into its (n-1)/2 3-node edges
/// (indices[2e], indices[2e+2], indices[2e+1]): the two end nodes, then the
/// middle node, appended as new columns of `connectE3` (3 rows).
/// @retval 0     success; an empty `indices` appends nothing
/// @retval -1    n is 1, 2 or even
/// @retval -2    `connectE3` has entries and not 3 rows
/// @retval -199  `connectE3` could not grow
/// On any negative status `connectE3` is left as it was.
FILUM_API int indices_to_connectE3(dense1D<unsigned int, 8> const& indices,
                                   dense2D<unsigned int>& connectE3);

/// Splits every 3-node edge (a, b, mid) of `connectE3` into the 2-node edges
/// (a, mid) and (mid, b), appended in that order as new columns of
/// `connectE2`: m edges give 2m columns.
/// @retval 0     success; a `connectE3` without columns appends nothing
/// @retval -1    `connectE3` has not 3 rows
/// @retval -2    `connectE2` has entries and not 2 rows
/// @retval -199  `connectE2` could not grow
/// On any negative status `connectE2` is left as it was.
FILUM_API int E3_to_2E2(dense2D<unsigned int> const& connectE3,
                        dense2D<unsigned int>& connectE2);

/// Inserts `extra_nodes` evenly spaced nodes into every 2-node edge. With p
/// the column count of `pos` and m edges, edge j gets the new nodes
/// q = p + j*extra_nodes + k (k = 0 .. extra_nodes-1) at
/// pos(a) + (k+1)/(extra_nodes+1) * (pos(b) - pos(a)), appended to `pos`;
/// `connectE2` becomes (extra_nodes + 2) x m, rows 0 and 1 keeping the end
/// nodes and rows 2 .. holding the new nodes from the start node towards the
/// end node. Inserted nodes are never shared between edges.
/// @param[in,out] pos        dim x p coordinates (dim 2 or 3).
/// @param[in,out] connectE2  at least 2 rows; rows 0 and 1 are the edges.
/// @retval 0     success; also when `connectE2` has no columns or
///               `extra_nodes` is 0 (nothing changes)
/// @retval -1    `pos` has neither 2 nor 3 rows (checked first, also when
///               there is nothing to do)
/// @retval -2    an entry of `connectE2` (end or inner node) is not a column
///               of `pos`, or `connectE2` has columns but fewer than 2 rows
/// @retval -199  `pos` or `connectE2` could not grow, or the new nodes would
///               not all have an unsigned int index
/// On any negative status `pos` and `connectE2` keep their shapes and values.
FILUM_API int convert_E2(dense2D<double>& pos, dense2D<unsigned int>& connectE2,
                         unsigned int extra_nodes);

/// Reverses every 2-node edge in place: swaps rows 0 and 1 of each column.
/// @retval 0   success; also for a matrix without columns
/// @retval -1  `connectE2` has columns and not 2 rows
/// On a negative status `connectE2` is left as it was.
FILUM_API int flip(dense2D<unsigned int>& connectE2);

/// Orients the 2-node edges consistently along their chains, so that the
/// end node of an edge is the start node of the next, taking edge `start` as
/// the reference: a breadth-first walk over `neighbors` (as built by
/// tavix::retis::get_neighbors: row 0 the edge across the end node, row 1 the
/// edge across the start node, a value not below the edge count n for none)
/// reverses every reached edge that disagrees with the already oriented edge
/// that reaches it, and swaps that edge's two `neighbors` entries with it.
/// @param[in,out] connectE2     2 x n edges, rewritten in place.
/// @param[in,out] neighbors     2 x n adjacency, kept in step with the edges.
/// @param[in]     start         the reference edge; it is never reversed.
/// @param[in]     all_components  0: only the part reached from `start`;
///                otherwise further parts too, each seeded by its lowest
///                not yet visited edge above `start` (a part whose edges all
///                lie below `start` is reached only through adjacency).
/// @return the number of edges reversed (0 or more) on success; 0 for n = 0
/// @retval -1  an entry of `connectE2` equals 4294967295, or `connectE2` has
///             columns but fewer than 2 rows
/// @retval -2  `neighbors` has another row or column count than `connectE2`
/// @retval -3  `start` is not below n
/// These checks run in this order and change nothing.
/// @retval -2  (after the walk) a `neighbors` entry named an edge that does
///             not contain the shared node. The walk goes on regardless, an
///             expanded edge then stopping after the first neighbour it
///             orients, and edges already reversed stay reversed.
/// The walk state lives in standard containers, whose allocation failure
/// leaves the call as std::bad_alloc.
FILUM_API int mesh_reorient(dense2D<unsigned int>& connectE2,
                            dense2D<unsigned int>& neighbors, unsigned int start,
                            int all_components);

/// Sorts the records (keys[i], values[i]) in place in ascending order of the
/// pair (key, value); both vectors keep their size and storage. NaN keys
/// sort after every number, +infinity included, in order of their values;
/// -0 and +0 are equal keys (ordered by value, -0 first for equal values).
/// @retval 0     success; also for empty vectors
/// @retval -1    `keys` and `values` differ in size
/// @retval -199  the record buffer could not be had (the buffer's block
///               object itself comes from operator new, whose failure leaves
///               as std::bad_alloc)
/// On any negative status both vectors are left as they were.
FILUM_API int sort(dense1D<double, 8>& keys, dense1D<unsigned int, 8>& values);

/// Total length of the polyline `indices`: the sum of the distances between
/// consecutive nodes, every segment counted, also when the line goes back
/// and forth.
/// @param[in]  pos      dim x p coordinates (dim 2 or 3).
/// @param[in]  indices  at least 2 node indices.
/// @param[out] len      set to 0 before any check, then the length.
/// @retval 0   success
/// @retval -1  `pos` has neither 2 nor 3 rows
/// @retval -2  fewer than 2 indices, or an index is not a column of `pos`;
///             `len` then holds the length of the segments before the first
///             such index
FILUM_API int length(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                     double& len);

/// \overload
/// Total length of the 2-node edges of `connectE2` (rows 0 and 1), each
/// column counted once, in column order; shared nodes and repeated edges are
/// not detected. No edges give 0.
/// @retval -2  an entry of `connectE2` (any row) is not a column of `pos`,
///             or `connectE2` has columns but fewer than 2 rows (`len` is
///             then 0)
FILUM_API int length(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                     double& len);

// ---------------------------------------------------------------------------
// Line meshing
// ---------------------------------------------------------------------------

// @@ line: mesh_line, mesh_straight @@

/// Re-meshes the polyline `indices` under one size per node: appends the
/// nodes of a new discretisation to `pos` and the new line to the outputs.
/// The element count is the polyline's size-measured length (a size varying
/// linearly between neighbouring nodes) rounded at the geometric mean of its
/// two neighbouring counts (even ones with `force_even`), then brought into
/// [`nefs_min`, `nefs_max`] (made even after that when asked, so an odd
/// `nefs_max` may be exceeded by one). The count is measured again along the
/// chords of the new nodes, which are moved back onto the polyline at their
/// parameters, until it stops falling. A new node whose parameter is that
/// of a run of equal parameters spanning a segment of positive length is not
/// moved by parameter (that would put every such node on the run's first
/// node): it keeps the position the placement gave it. A closed polyline
/// (indices[0] == indices[n-1], n > 2) gets at least 3 elements: `nefs_min`
/// is raised to 3 for it (and `nefs_max` with it when lower), so a ring never
/// folds onto a chord or onto its first node. The new parameters never step
/// down: each stays within the parameters of the input segment that holds
/// its node, so `out_params` is non-decreasing from params[0] to params[n-1].
/// @param[in,out] pos   dim x c coordinates (dim 2 or 3); the new nodes are
///                      appended as columns c, c+1, ... in order along the line.
/// @param[in] indices   the polyline, n nodes (columns of `pos`) in order.
/// @param[in] params    n non-decreasing parameters, one per polyline node
///                      (equal neighbours allowed).
/// @param[in] sizes     at least n target edge lengths; entry k belongs to
///                      indices[k]; only the first n are read.
/// @param[in] chordal_error  > 0: every interior polyline node must lie
///                      strictly within this distance of the new line (the
///                      line is split at its worst node or re-meshed with one
///                      element more until it does, then the count may exceed
///                      `nefs_max`; a part whose deviations are all 0 or NaN
///                      keeps its line, and a part re-meshed whole 8 times in
///                      a row is split at its worst node instead, so the
///                      refinement always ends). A node's deviation is its
///                      distance to the new edge whose parameters bracket its
///                      own, as a segment (the closest point clamped to it;
///                      an edge of length 0 is its node), so on return every
///                      interior node lies within the tolerance of the new
///                      line itself. A part of more than 1024 interior nodes
///                      is split at the node nearest its middle among those
///                      beyond the tolerance, which keeps the refinement's
///                      work to the polyline's length times the depth of the
///                      halving; < 0: the sizes are first
///                      lowered to R sqrt(-8 chordal_error) with R the local
///                      radius of curvature, never below `min_size`; 0 or
///                      +/-DBL_MAX: neither.
/// @param[out] out_indices  appended to: indices[0], the new nodes,
///                      indices[n-1] (and the polyline nodes at which a
///                      refinement split the line).
/// @param[out] out_params   emptied first whatever the outcome; on success one
///                      parameter per entry appended to `out_indices`.
/// @param[out] out_sizes    appended to: one size per new line node.
/// @retval 0    success
/// @retval -1   `pos` has not 2 or 3 rows
/// @retval -2   n < 2, or a node of `indices` is not a column of `pos` or has
///              a NaN or infinite coordinate
/// @retval -3   `params` has not n entries, decreases somewhere, or holds a NaN
///              or infinite value
/// @retval -4   fewer than n sizes, or one of the first n is not > 0 and finite
///              (DBL_MAX is valid and means no limit)
/// @retval -6   `nefs_min` is 0 or above `nefs_max`
/// @retval -199 storage could not be had, or the element count cannot be
///              represented: a size-measured length that overflows, or more
///              nodes than an unsigned int can number (for instance sizes of
///              1e-300 on a unit polyline with `nefs_max` the largest
///              unsigned value, which bounds nothing)
/// On any negative status `pos`, `out_indices` and `out_sizes` hold what they
/// held on entry (after -199 an output that had to grow may sit in new
/// storage); `out_params` is empty.
FILUM_API int mesh_line(tavix::dense2D<double>& pos,
                        tavix::dense1D<unsigned int, 8> const& indices,
                        tavix::dense1D<double, 8> const& params,
                        tavix::dense1D<double, 8> const& sizes, bool force_even,
                        unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                        double min_size, tavix::dense1D<unsigned int, 8>& out_indices,
                        tavix::dense1D<double, 8>& out_params,
                        tavix::dense1D<double, 8>& out_sizes);

/// \overload
/// One metric per node instead of a size: `metrics` has at least n columns of
/// 3 rows (2D) or 6 rows (3D), column k belonging to indices[k]. The size
/// along each segment is the one its end metrics prescribe in its direction.
/// @param[out] out_metrics  appended to: one metric column per new line
///                      node; when it holds metrics it must have the rows of
///                      this dimension.
/// Two neighbouring metrics that are valid but too far apart to be brought
/// into one common basis in floating point (sizes some 1e150 apart) cannot
/// be interpolated: the pass that meets them places no nodes, so the line
/// may then be its two end nodes only, below `nefs_min`.
/// @retval -4   fewer than n columns, a row count other than 3 (2D) or 6
///              (3D), or one of the first n columns not symmetric positive
///              definite with finite entries
/// @retval -12  `out_metrics` holds metrics of another row count
FILUM_API int mesh_line(tavix::dense2D<double>& pos,
                        tavix::dense1D<unsigned int, 8> const& indices,
                        tavix::dense1D<double, 8> const& params,
                        tavix::dense2D<double> const& metrics, bool force_even,
                        unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                        double min_size, tavix::dense1D<unsigned int, 8>& out_indices,
                        tavix::dense1D<double, 8>& out_params,
                        tavix::dense2D<double>& out_metrics);

/// \overload
/// Without `params`: the parameters are the chord lengths along the polyline
/// scaled from 0 to 1. Statuses past -2 name this signature's positions
/// (-199 keeps its code); `out_params` is left untouched by the -1 and -2 of
/// this overload.
/// @retval -2   also: the polyline has no length (all its nodes coincide) or
///              one that overflows to infinity
/// @retval -3   fewer than n sizes, or one of the first n not valid
/// @retval -5   `nefs_min` is 0 or above `nefs_max`
FILUM_API int mesh_line(tavix::dense2D<double>& pos,
                        tavix::dense1D<unsigned int, 8> const& indices,
                        tavix::dense1D<double, 8> const& sizes, bool force_even,
                        unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                        double min_size, tavix::dense1D<unsigned int, 8>& out_indices,
                        tavix::dense1D<double, 8>& out_params,
                        tavix::dense1D<double, 8>& out_sizes);

/// \overload
/// Metrics and chord-length parameters.
/// @retval -2   also: the polyline has no length, or an infinite one
/// @retval -3   metrics short, of the wrong row count or not valid
/// @retval -5   `nefs_min` is 0 or above `nefs_max`
/// @retval -11  `out_metrics` holds metrics of another row count
FILUM_API int mesh_line(tavix::dense2D<double>& pos,
                        tavix::dense1D<unsigned int, 8> const& indices,
                        tavix::dense2D<double> const& metrics, bool force_even,
                        unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                        double min_size, tavix::dense1D<unsigned int, 8>& out_indices,
                        tavix::dense1D<double, 8>& out_params,
                        tavix::dense2D<double>& out_metrics);

/// Meshes each straight segment of the polyline `indices` on its own and
/// keeps every polyline node: between indices[k] and indices[k+1] it inserts
/// round(d / logarithmic mean of the two sizes) - 1 new nodes (at least one
/// element, an even count with `force_even`) graded by the linear size law.
/// A segment of length 0 (a repeated point) is passed over, so no element
/// has length 0: its end node lies on the node kept before it and is left
/// out, except the polyline's last node, which always ends the line (in
/// place of the node before it when they coincide).
/// @param[in,out] pos   dim x c coordinates (dim 2 or 3); new nodes appended.
/// @param[in] indices   the polyline, n nodes (columns of `pos`).
/// @param[in] metrics   at least n columns, 3 rows (2D) or 6 rows (3D);
///                      column k belongs to indices[k].
/// @param[out] out_indices  appended to: indices[0], the first segment's new
///                      nodes, indices[1], ..., indices[n-1].
/// @retval 0    success; n = 0 is nothing to do
/// @retval -1   `pos` has not 2 or 3 rows (found by the first segment)
/// @retval -2   n = 1, a node is not a column of `pos`, or has a NaN or
///              infinite coordinate, or every node lies on one point
/// @retval -3   fewer than n metrics, the wrong row count, or one not valid
/// @retval -199 storage could not be had, or a segment's count cannot be
///              represented
/// On any negative status `pos` and `out_indices` hold what they held on entry
/// (segments meshed before a failing one are taken back; storage that grew for
/// them may stay grown).
FILUM_API int mesh_straight(tavix::dense2D<double>& pos,
                            tavix::dense1D<unsigned int, 8> const& indices,
                            tavix::dense2D<double> const& metrics, bool force_even,
                            tavix::dense1D<unsigned int, 8>& out_indices);

/// \overload
/// One size per node: at least n sizes, entry k belonging to indices[k].
/// @retval -3   fewer than n sizes, or one of the first n not > 0 and finite
FILUM_API int mesh_straight(tavix::dense2D<double>& pos,
                            tavix::dense1D<unsigned int, 8> const& indices,
                            tavix::dense1D<double, 8> const& sizes, bool force_even,
                            tavix::dense1D<unsigned int, 8>& out_indices);

/// \overload
/// A wanted element count: every node gets the size L / `nefs`, L the
/// polyline's length, so each segment gets its share rounded (the counts
/// need not add up to `nefs`).
/// @retval 0    also when `nefs` = 0 (nothing to do)
/// @retval -2   n < 2, or a node is not a column of `pos`
/// @retval -3   the polyline has no (finite) length
FILUM_API int mesh_straight(tavix::dense2D<double>& pos,
                            tavix::dense1D<unsigned int, 8> const& indices,
                            unsigned int nefs, bool force_even,
                            tavix::dense1D<unsigned int, 8>& out_indices);

/// \overload
/// The segment from node `N0` to node `N1` in `nefs` equal elements.
/// @retval 0    also when `nefs` = 0
/// @retval -2   `N0` is not a column of `pos`
/// @retval -3   `N1` is not a column of `pos`
/// @retval -4   the two nodes coincide (or are not a finite distance apart)
/// @retval -1   `pos` has not 2 or 3 rows (checked last)
FILUM_API int mesh_straight(tavix::dense2D<double>& pos, unsigned int N0, unsigned int N1,
                            unsigned int nefs, tavix::dense1D<unsigned int, 8>& out_indices);

/// \overload
/// The polyline (`N0`, `N1`, `N2`) with the size L / `nefs` at each node.
/// @retval 0    also when `nefs` = 0
/// @retval -2, -3, -4  `N0`, `N1`, `N2` is not a column of `pos`
/// @retval -3   also: the polyline has no length
/// @retval -1   `pos` has not 2 or 3 rows (checked last)
FILUM_API int mesh_straight(tavix::dense2D<double>& pos, unsigned int N0, unsigned int N1,
                            unsigned int N2, unsigned int nefs,
                            tavix::dense1D<unsigned int, 8>& out_indices);

/// \overload
/// The segment from `N0` (size `h0`) to `N1` (size `h1`).
/// @retval -2   `N0` is not a column of `pos`, or (checked after -5) the two
///              nodes coincide
/// @retval -3   `N1` is not a column of `pos`
/// @retval -4   `h0` is not > 0 and finite (NaN included)
/// @retval -5   `h1` is not > 0 and finite
/// @retval -1   `pos` has not 2 or 3 rows (checked last)
FILUM_API int mesh_straight(tavix::dense2D<double>& pos, unsigned int N0, unsigned int N1,
                            double h0, double h1, bool force_even,
                            tavix::dense1D<unsigned int, 8>& out_indices);

// ---------------------------------------------------------------------------
// Splines and curve geometry
// ---------------------------------------------------------------------------

// @@ curve geometry: curvatures, parametric_curvatures, interpolate_coordinates @@

/// Discrete curvature of the polyline `indices` (columns of `pos`) at each of
/// its positions: 2 |u_prev - u| / (l_prev + l) from the unit directions and
/// lengths of the two edges meeting there, which is exactly 1/R on a regular
/// polygon inscribed in a circle of radius R. The end positions copy their
/// neighbour; a position next to a zero-length edge gets 0, and so does every
/// position of a polyline of one or two nodes. Edges of any finite length are
/// measured scaled before squaring, so coordinates near the largest double
/// give finite curvatures. `node_curvatures` is emptied on entry and, on
/// success, holds one value per position of `indices`.
/// @retval 0     success, also for an empty `indices` (no other argument is
///               examined; the output stays empty)
/// @retval -1    `pos` has neither 2 nor 3 rows
/// @retval -2    an index is not a column of `pos`
/// @retval -199  the output could not be sized
/// On a negative status `node_curvatures` is empty.
FILUM_API int curvatures(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                         dense1D<double, 8>& node_curvatures);

/// Curvature of a parametrised curve at its nodes, indexed by node index:
/// `params`[j] is node j's parameter (n nodes), column j of `derivatives` (2
/// or 3 rows, n columns) the derivative of the position with respect to the
/// parameter there, and rows 0 and 1 of each column of `connectE2` an edge.
/// Each edge (a, b) with S = D(a) + D(b) not zero contributes
/// v = 4 |(D(b) - D(a)) x S| / |S|^3 to both its nodes and its parameter
/// length |params[b] - params[a]| to both their weights; a node's result is
/// the sum of its v divided by the sum of its weights (left undivided when
/// that sum is 0), so a node is divided exactly once, also when an edge
/// starts and ends at it. Nodes that no edge touches keep 0. Derivatives far
/// from 1 (beyond 1e50 or below 1e-50) are divided by their largest entry
/// before |S|^3 is formed and v is divided by it after (v scales as 1/|D|),
/// so finite derivatives give finite curvatures wherever those are
/// representable.
/// `node_curvatures` is emptied on entry and, on success, holds n values.
/// @retval 0     success, also for an empty `connectE2` (output stays empty)
/// @retval -2    an entry of `connectE2` (any row) is not below n, or
///               `connectE2` has fewer than 2 rows
/// @retval -3    `derivatives` has neither 2 nor 3 rows, or not n columns
/// @retval -199  the output or the working weights could not be sized
/// On a negative status `node_curvatures` is empty.
FILUM_API int parametric_curvatures(dense1D<double, 8> const& params,
                                    dense2D<unsigned int> const& connectE2,
                                    dense2D<double> const& derivatives,
                                    dense1D<double, 8>& node_curvatures);

/// Normal vector at every node (column) of a 2D `pos`, from the edges of
/// `connectE2` (rows 0 and 1: start and end node; further rows are ignored).
/// Each edge of length L > 0 has the unit normal of its direction turned a
/// quarter turn counter-clockwise; zero-length edges are ignored. With p =
/// `weight_exponent`: p = DBL_MAX gives each node the normal of its longest
/// edge, p = -DBL_MAX that of its shortest (the first edge wins ties), and
/// any other p the average of its edges' normals weighted by L^p, rescaled
/// to length 1 when `unit_length` is set (the selection modes ignore
/// `unit_length`). A node that no edge touches gets (0, 0). Lengths are
/// measured scaled (coordinates near the largest double), and when a weight
/// L^p overflows or underflows every weight is taken relative to the
/// heaviest edge of its node, through logarithms: the same average, finite.
/// `node_normals` is emptied on entry and, on success, becomes 2 x (columns
/// of `pos`).
/// @retval 0     success, also when `pos` or `connectE2` is empty (the output
///               stays empty)
/// @retval -1    `pos` does not have 2 rows
/// @retval -2    `connectE2` has fewer than 2 rows, or an edge node is not a
///               column of `pos` (checked before any coordinate is read)
/// @retval -199  the output or the working weights could not be sized
/// On a negative status `node_normals` is empty.
FILUM_API int normals(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2,
                      double weight_exponent, bool unit_length,
                      dense2D<double>& node_normals);

/// Places nodes on a polyline by parameter. The polyline is the chain of
/// columns `indices` of `pos` with the non-decreasing parameters `params`;
/// each column `new_indices`[k] of `pos` is overwritten, every row, with the
/// point of the polyline at `new_params`[k] (non-decreasing): linear
/// interpolation inside the first segment whose end parameter is not below
/// it. A parameter at or below `params`[0] gives the first polyline node, one
/// above the last parameter gives the last polyline node, one equal to a run
/// of equal parameters gives the first node of the run (two nodes whose
/// difference overflows are blended as (1 - w) a + w b, which stays finite).
/// Placements run in order, so a new index that is also a polyline column moves that node for
/// the placements after it. Nothing is allocated.
/// @retval 0   success, also when `new_indices` is empty (then `pos` is not read)
/// @retval -2  `params` and `indices` differ in size
/// @retval -3  `params` decreases somewhere
/// @retval -4  `new_params` and `new_indices` differ in size
/// @retval -5  `new_params` decreases somewhere
/// @retval -2  nodes are to be placed but `indices` is empty, or an index of
///             `indices` is not a column of `pos`
/// @retval -4  an index of `new_indices` is not a column of `pos`
/// On a negative status `pos` is unchanged.
FILUM_API int interpolate_coordinates(dense2D<double>& pos,
                                      dense1D<unsigned int, 8> const& indices,
                                      dense1D<double, 8> const& params,
                                      dense1D<unsigned int, 8> const& new_indices,
                                      dense1D<double, 8> const& new_params);

// @@ spline: spline_point, mesh_spline, normals @@

/// Evaluates the spline through a chain of nodes on one segment: the cubic
/// from node `i1` to node `i2` of `pos` whose tangents at its ends are the
/// chords (`i2` - `i0`) and (`i3` - `i1`) rescaled to the chord length
/// |`i2` - `i1`|. `i0` == `i1` leaves the start free and `i3` == `i2` the end
/// (the segment is then a quadratic, or a line when both are free); an end is
/// also free when its tangent's dot product with the chord is at most 1e-4
/// times the squared chord length. Coincident end nodes give that node for
/// every t. `t` in [0, 1] runs from `i1` to `i2`; other values extrapolate the
/// same polynomial. Nodes beyond 1e150 are evaluated scaled by a power of two
/// (the spline does not change under scaling), so that chords near the
/// largest double do not overflow. Nothing is allocated.
/// @param[in]  pos    2 x n coordinates.
/// @param[in]  i0, i1, i2, i3  node before, start, end and node after.
/// @param[in]  t      the segment's local parameter.
/// @param[out] point  every component overwritten with the point at `t`.
/// @retval 0   success
/// @retval -1  `pos` does not have 2 rows
/// @retval -2  `i0` is not a column of `pos`
/// @retval -3  `i1` is not a column of `pos`
/// @retval -4  `i2` is not a column of `pos`
/// @retval -5  `i3` is not a column of `pos`
/// On a negative status `point` is unchanged.
FILUM_API int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                           unsigned int i2, unsigned int i3, double t,
                           vector_fixed<double, 2>& point);
/// \overload
/// 3D: `pos` must have 3 rows (else -1).
FILUM_API int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                           unsigned int i2, unsigned int i3, double t,
                           vector_fixed<double, 3>& point);

/// Meshes the spline through a chain of nodes under one size per chain node.
/// The spline is the curve of `spline_point` over consecutive entries of
/// `indices` (nI entries): entries 0 and nI-1 only steer the end tangents
/// (repeating entry 1 in entry 0, or entry nI-2 in entry nI-1, leaves that end
/// free) and the line runs from `indices`[1] to `indices`[nI-2]. The spline is
/// sampled into a dense polyline (with a tenth of the chordal error, never
/// closer than half `min_size`); the chain's sizes are carried onto the
/// samples, capped by the chordal size of the spline's curvature, graded, and
/// the new nodes are placed on the sample polyline by the linear size law,
/// then evaluated on the spline: each new node is the point of its spline
/// segment at its parameter (`spline_point`'s cubic at the segment's own t,
/// which the parameter maps to linearly), so every node lies on the spline
/// to rounding. With a positive chordal error every new edge is then
/// measured against the spline between its end nodes (at the samples and
/// halfway between them); under each edge that departs from it by 0.97 of
/// the tolerance or more the samples' sizes are capped at the edge's length
/// (the spline's length under it when that is more than 4 times the edge's:
/// an edge across a fold or loop, whose ends nearly meet) times
/// 0.9 sqrt(tolerance / deviation) (never below `min_size`), graded
/// again, and the line placed again, for at most 16 rounds and no further
/// once the line has `nefs_max` elements, so that every edge lies within the
/// tolerance of the spline (within the count bounds and `min_size`). A closed chain (`indices`[1] == `indices`[nI-2]) gets at
/// least 3 elements: `nefs_min` is raised to 3 for it (and `nefs_max` with it
/// when lower).
/// @param[in,out] pos     2 x N or 3 x N coordinates; the m new nodes are
///                        appended as columns N .. N+m-1, in order along the line.
/// @param[in]  indices    the chain, at least 4 node indices.
/// @param[in]  sizes      at least nI sizes; entry k belongs to chain position
///                        k (entries 0 and nI-1 are validated but not used).
/// @param[in]  force_even, nefs_min, nefs_max  element-count control: the
///                        count is rounded, raised to `nefs_min`, lowered to
///                        `nefs_max`, then made even when asked.
/// @param[in]  chordal_error  the largest distance between the spline and the
///                        new edges when positive (a bound, as above); when
///                        negative, minus that
///                        distance as a fraction of the local radius of
///                        curvature; 0 or -DBL_MAX set no limit.
/// @param[in]  min_size   least size the curvature limit may impose (>= 0).
///                        The chordal sizes are kept between `min_size` and
///                        the spline's total span (the sum of its segments'
///                        chord lengths, a free start counted by its start
///                        tangent).
/// @param[in]  background_size  when positive and `max_gradation` positive,
///                        the size of the curve between the chain's nodes
///                        before grading; otherwise the sizes are interpolated
///                        between the chain's nodes along the parameter.
/// @param[in]  max_gradation  gradation bound, applied when in [0, DBL_MAX):
///                        along the sample polyline, the line's own nodes
///                        included (and across the seam of a closed chain),
///                        each size exceeds its neighbour's by at most
///                        `max_gradation` times their distance. The sizes are
///                        then g-Lipschitz along the curve, so the logarithm
///                        of the size changes by at most g per element, and
///                        the lengths of curve between neighbouring nodes are
///                        at most exp(g delta) apart, delta the size-measured
///                        length per element (at most sqrt(6) / 2 without
///                        count bounds or `force_even`: about 1 + g for small
///                        g), up to the few per cent by which the spline's
///                        arcs exceed the sample polyline's. Chords follow on
///                        smooth curves; across a spike's tip a chord is
///                        shorter than its arc.
/// @param[out] out_indices  appended: `indices`[1], N .. N+m-1, `indices`[nI-2].
///                        Every interior node is new, even where it falls on
///                        an input node.
/// @param[out] out_params   appended: 0, the parameter of each new node, 1.
/// @param[out] out_sizes    appended: the size of each node of the new line;
///                        the ends get the sizes of the first and last samples
///                        after capping and grading.
/// @param[out] max_deviation  set to 0 on entry; on success the largest
///                        distance of a spline sample from the chord of its
///                        segment (0 for a chain of straight segments).
/// @retval 0     success
/// @retval -1    `pos` does not have 2 or 3 rows
/// @retval -2    fewer than 4 chain entries, an entry that is not a column of
///               `pos`, a chain node with a NaN or infinite coordinate, a
///               chain too long to measure (its length squared overflows), or
///               line nodes (entries 1 .. nI-2) that all lie on one point (a
///               spline of no length, whose elements would have length 0)
/// @retval -3    fewer than nI sizes, or an invalid size among the first nI
/// @retval -5    `nefs_min` is 0 or above `nefs_max`
/// @retval -8    `min_size` is negative or NaN
/// @retval -199  storage could not be had; also when the sampling would need
///               more than 16777216 samples (a tight chordal error with a
///               small `min_size`), or when the line's element count cannot be
///               represented (a size-measured length that overflows, such as
///               metrics of 1e300 on a unit spline; metrics far from 1 are
///               interpolated scaled by a power of two, so they reach the
///               count)
/// On a negative status `max_deviation` is 0 and every other output holds the
/// entries it had (on -199 an output's capacity may have grown).
FILUM_API int mesh_spline(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                          dense1D<double, 8> const& sizes, bool force_even,
                          unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                          double min_size, double background_size, double max_gradation,
                          dense1D<unsigned int, 8>& out_indices,
                          dense1D<double, 8>& out_params, dense1D<double, 8>& out_sizes,
                          double& max_deviation);
/// \overload
/// Metrics instead of sizes: `metrics` holds one packed metric per chain
/// position as a column (3 rows in 2D, 6 in 3D) and `out_metrics` receives one
/// column per node of the new line. The curvature cap bounds each sample's
/// metric so that no size it prescribes, in any direction, exceeds the
/// chordal size there. When the metrics of two neighbouring samples cannot be
/// interpolated the line gets no interior node (status 0).
/// @retval -3    `metrics` has fewer than nI columns, an invalid metric among
///               the first nI, or not 3 (2D) / 6 (3D) rows
/// @retval -13   `out_metrics` is not empty and has not 3 (2D) / 6 (3D) rows
///               (checked after -8)
FILUM_API int mesh_spline(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                          dense2D<double> const& metrics, bool force_even,
                          unsigned int nefs_min, unsigned int nefs_max, double chordal_error,
                          double min_size, double background_size, double max_gradation,
                          dense1D<unsigned int, 8>& out_indices,
                          dense1D<double, 8>& out_params, dense2D<double>& out_metrics,
                          double& max_deviation);

// ---------------------------------------------------------------------------
// Extrusion and subdivision
// ---------------------------------------------------------------------------

// @@ extrude: extrude_translate, extrude_rotate, subdivide @@

/// Appends a straight line of new nodes from the point P0 to P0 + V: P0 is
/// appended to `pos` as node c (the column count on entry), then `nefs`
/// evenly spaced nodes c+1 .. c+nefs, the last one at P0 + V up to rounding.
/// `indices` gains c, c+1, .., c+nefs; what it held is kept. `nefs` = 0 is
/// nothing to do: 0, nothing changed. An empty `pos` (of any row count) is
/// accepted. A zero (or NaN) V would put every new node on P0, elements of
/// length 0: it is rejected as the sized forms reject it.
/// On a negative status `pos` (P0 taken back) and `indices` are as they were.
/// @retval 0    success, or `nefs` = 0.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -3   |V| is 0 or NaN (checked after -1, before P0 is appended).
/// @retval -199 storage for P0, the new nodes or indices could not be had,
///              or the node indices would not fit in an unsigned int.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos,
                                tavix::vector_fixed<double, 2> const& P0,
                                tavix::vector_fixed<double, 2> const& V,
                                unsigned int nefs,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// The element count is derived from the sizes h0 at P0 and h1 at P0 + V:
/// the length |V| measured in a size varying linearly from h0 to h1, rounded
/// at the geometric mean of the neighbouring counts (to an even count when
/// `force_even`), at least 1; element lengths then grow geometrically from
/// about h0 to about h1. V, h0 and h1 are checked before P0 is appended, so
/// a rejected call leaves `pos` and its storage untouched. A NaN or infinite
/// size is rejected like a non-positive one.
/// @retval 0    success.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -3   |V| is 0 or NaN.
/// @retval -4   h0 is not a positive finite number.
/// @retval -5   h1 is not a positive finite number.
/// @retval -199 the derived count does not fit in an unsigned int (for
///              example |V| = 1 with sizes of 1e-300), or storage for P0,
///              the new nodes or indices could not be had.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos,
                                tavix::vector_fixed<double, 2> const& P0,
                                tavix::vector_fixed<double, 2> const& V, double h0,
                                double h1, bool force_even,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the point start with a count: `pos` has 3 rows.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos,
                                tavix::vector_fixed<double, 3> const& P0,
                                tavix::vector_fixed<double, 3> const& V,
                                unsigned int nefs,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the point start with sizes: `pos` has 3 rows.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos,
                                tavix::vector_fixed<double, 3> const& P0,
                                tavix::vector_fixed<double, 3> const& V, double h0,
                                double h1, bool force_even,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// Starts from the existing node N0 of `pos`, which is not copied: `indices`
/// gains N0, c, .., c+nefs-1, with c the column count on entry; the last new
/// node lies at node N0 + V.
/// @retval 0    success, or `nefs` = 0 (nothing changed).
/// @retval -1   `pos` has not 2 rows (an empty 0 x 0 `pos` included).
/// @retval -2   N0 is not below the column count of `pos`.
/// @retval -3   |V| is 0 or NaN.
/// @retval -199 storage could not be had, or the node indices would not fit.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos, unsigned int N0,
                                tavix::vector_fixed<double, 2> const& V,
                                unsigned int nefs,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// Starts from the existing node N0, count derived from h0 and h1 as in the
/// point form with sizes.
/// @retval 0    success.
/// @retval -1   `pos` has not 2 rows.
/// @retval -2   N0 is not below the column count of `pos`.
/// @retval -3   |V| is 0 or NaN.
/// @retval -4   h0 is not a positive finite number.
/// @retval -5   h1 is not a positive finite number.
/// @retval -199 the derived count does not fit in an unsigned int, or
///              storage could not be had.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos, unsigned int N0,
                                tavix::vector_fixed<double, 2> const& V, double h0,
                                double h1, bool force_even,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the node start with a count: `pos` has 3 rows.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos, unsigned int N0,
                                tavix::vector_fixed<double, 3> const& V,
                                unsigned int nefs,
                                tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the node start with sizes: `pos` has 3 rows.
FILUM_API int extrude_translate(tavix::dense2D<double>& pos, unsigned int N0,
                                tavix::vector_fixed<double, 3> const& V, double h0,
                                double h1, bool force_even,
                                tavix::dense1D<unsigned int, 8>& indices);

/// Appends a circular arc of new nodes: the point P0 turned about the centre
/// C by `angle` radians (positive from the x axis towards the y axis). P0 is
/// appended to `pos` as node c (the column count on entry), then `nefs` nodes
/// c+1 .. c+nefs at equal angular steps, the last one at P0 turned by the
/// whole angle; a full turn ends on a new node on top of P0 (nodes are never
/// merged). `indices` gains c, c+1, .., c+nefs; what it held is kept.
/// `nefs` = 0 is nothing to do: 0, nothing changed. An arc of no length (a
/// zero angle, or P0 = C) would put every new node on P0, elements of length
/// 0: it is rejected as the sized forms reject it. Any finite angle turns,
/// however large. On a negative status `pos` (P0 taken back) and `indices`
/// are as they were.
/// @retval 0    success, or `nefs` = 0.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -3   the arc length is 0 or NaN (checked after -1, before P0 is
///              appended).
/// @retval -199 storage for P0, the new nodes or indices could not be had,
///              or the node indices would not fit in an unsigned int.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos,
                             tavix::vector_fixed<double, 2> const& P0,
                             tavix::vector_fixed<double, 2> const& C, double angle,
                             unsigned int nefs, tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// The element count is derived from the sizes h0 at P0 and h1 at the end of
/// the arc: the arc length |angle| |P0 - C| measured in a size varying
/// linearly from h0 to h1, rounded at the geometric mean of the neighbouring
/// counts (to an even count when `force_even`), at least 1; element arcs
/// then grow geometrically. The arc and the sizes are checked before P0 is
/// appended, so a rejected call leaves `pos` and its storage untouched. A NaN
/// or infinite size is rejected like a non-positive one.
/// @retval 0    success.
/// @retval -1   `pos` is not empty and has not 2 rows.
/// @retval -3   the arc length is 0 or NaN (P0 = C, or a zero angle).
/// @retval -5   h0 is not a positive finite number.
/// @retval -6   h1 is not a positive finite number.
/// @retval -199 the derived count does not fit in an unsigned int, or
///              storage for P0, the new nodes or indices could not be had.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos,
                             tavix::vector_fixed<double, 2> const& P0,
                             tavix::vector_fixed<double, 2> const& C, double angle,
                             double h0, double h1, bool force_even,
                             tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the point start with a count: P0 is turned about the axis
/// through C along the rotation vector W, by |W| radians, right-handed;
/// `pos` has 3 rows. `nefs` = 0 returns 0, nothing changed. -3 when the arc
/// length |W x (P0 - C)| is 0 or NaN (P0 on the axis, or a zero W), or when
/// the angle |W| itself exceeds the largest double (no turn is defined; the
/// other 3D forms give -3 for it too). A
/// rotation vector of any finite length turns by its finite angle (one whose
/// square would overflow turns about its unit axis).
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos,
                             tavix::vector_fixed<double, 3> const& P0,
                             tavix::vector_fixed<double, 3> const& C,
                             tavix::vector_fixed<double, 3> const& W, unsigned int nefs,
                             tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the point start with sizes: the arc length is |W x (P0 - C)|,
/// the angle times the distance of P0 from the axis; -3 when it is 0 or NaN
/// (P0 on the axis, or a zero W).
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos,
                             tavix::vector_fixed<double, 3> const& P0,
                             tavix::vector_fixed<double, 3> const& C,
                             tavix::vector_fixed<double, 3> const& W, double h0,
                             double h1, bool force_even,
                             tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// Starts from the existing node N0 of `pos`, which is not copied: `indices`
/// gains N0, c, .., c+nefs-1, with c the column count on entry.
/// @retval 0    success, or `nefs` = 0 (nothing changed).
/// @retval -1   `pos` has not 2 rows (an empty 0 x 0 `pos` included).
/// @retval -2   N0 is not below the column count of `pos`.
/// @retval -3   the arc length is 0 or NaN (a zero angle, or node N0 = C).
/// @retval -199 storage could not be had, or the node indices would not fit.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos, unsigned int N0,
                             tavix::vector_fixed<double, 2> const& C, double angle,
                             unsigned int nefs, tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// Starts from the existing node N0, count derived from h0 and h1 as in the
/// point form with sizes.
/// @retval 0    success.
/// @retval -1   `pos` has not 2 rows.
/// @retval -2   N0 is not below the column count of `pos`.
/// @retval -3   the arc length is 0 or NaN.
/// @retval -5   h0 is not a positive finite number.
/// @retval -6   h1 is not a positive finite number.
/// @retval -199 the derived count does not fit in an unsigned int, or
///              storage could not be had.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos, unsigned int N0,
                             tavix::vector_fixed<double, 2> const& C, double angle,
                             double h0, double h1, bool force_even,
                             tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the node start with a count; unlike every other count form, a
/// count of 0 is rejected.
/// @retval 0    success.
/// @retval -5   `nefs` is 0 (checked first, nothing changed).
/// @retval -1   `pos` has not 3 rows.
/// @retval -2   N0 is not below the column count of `pos`.
/// @retval -3   the arc length |W x (node N0 - C)| is 0 or NaN.
/// @retval -199 storage could not be had, or the node indices would not fit.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos, unsigned int N0,
                             tavix::vector_fixed<double, 3> const& C,
                             tavix::vector_fixed<double, 3> const& W, unsigned int nefs,
                             tavix::dense1D<unsigned int, 8>& indices);

/// \overload
/// 3D form of the node start with sizes: `pos` has 3 rows; the arc length is
/// |W x (node N0 - C)|; statuses as in the 2D node form with sizes.
FILUM_API int extrude_rotate(tavix::dense2D<double>& pos, unsigned int N0,
                             tavix::vector_fixed<double, 3> const& C,
                             tavix::vector_fixed<double, 3> const& W, double h0,
                             double h1, bool force_even,
                             tavix::dense1D<unsigned int, 8>& indices);

/// Re-meshes a line known only by a parameter and a size per point. Point k
/// of the point set is entry k of `params` and of `sizes` (sizes in parameter
/// units); `indices` lists the points of the line in order. The line is
/// measured in its local size (linear between neighbouring points) and the
/// element count is that measure rounded at the geometric mean of the
/// neighbouring counts (to a multiple of 2 when `force_even`), at least 1,
/// then kept within [`nefs_min`, `nefs_max`]; `round_up` adds one element
/// when the count falls short of the measure, and `force_even` one more when
/// it is still odd, both possibly passing `nefs_max`. The count - 1 new
/// points, at equal steps of the measure, are appended to `params` and
/// `sizes` as entries p, p+1, .. (p the size of `params` on entry), and
/// `out_indices` gains `indices`[0], those entries, and the last entry of
/// `indices`; the interior points of the input line are not part of the new
/// line. Parameters may decrease along the line. A new point's size is the
/// size law's at its place, the end size itself at a segment's end, as in
/// mesh_line: end sizes far apart (1e300 and 0.5) give new sizes between
/// them, never 0. On a negative status `params`, `sizes` and `out_indices`
/// are as they were.
/// @retval 0    success.
/// @retval -2   `indices` has fewer than 2 entries; or an entry of `indices`
///              is not below the size of `params`.
/// @retval -6   `nefs_min` is 0 or greater than `nefs_max`.
/// @retval -2   `sizes` is shorter than `params` (checked after the count
///              bounds, before any size is read).
/// The laws stay finite across the whole range of valid sizes: sizes whose
/// ratio overflows (1e-300 against 1e300) are measured and graded through
/// their logarithms, and sizes that set no ratio (both 0) grade nothing.
/// @retval -199 storage for the work arrays or the new entries could not be
///              had, or the new entries could not be numbered by an
///              unsigned int, or the line's measure overflows (parameters
///              some 1e308 apart against finite sizes): no node can be
///              placed at a finite step of it.
FILUM_API int subdivide(tavix::dense1D<double, 8>& params, tavix::dense1D<double, 8>& sizes,
                        tavix::dense1D<unsigned int, 8> const& indices, bool round_up,
                        bool force_even, unsigned int nefs_min, unsigned int nefs_max,
                        tavix::dense1D<unsigned int, 8>& out_indices);

// ---------------------------------------------------------------------------
// Metrics
// ---------------------------------------------------------------------------

// @@ metric: interpolate_metrics, metrics_gen_aniso2d, metrics_gen_aniso3d @@

/// Sizes known at the parameters `params` (one size per parameter, the
/// parameters non-decreasing), carried to the parameters `target_params`:
/// entry i of `target_sizes` receives the size at `target_params`[i],
/// linear between the two known nodes around it. The search for each target
/// starts where the previous one ended (the order of the targets is not
/// checked): its interval ends at the first parameter from there on that is
/// not below the target. A target at or below `params`[0] takes the first
/// size, a target equal to a parameter the size of the first node with that
/// parameter, a target above the last parameter the last size; two
/// parameters closer than 1e-12 count as one point (the lower node's size).
/// A target searched from beyond its own interval extrapolates linearly.
/// `target_sizes` is resized to the number of targets when it is shorter
/// (a longer one keeps its extra entries).
/// @retval 0     success, also when `target_params` is empty (nothing written)
/// @retval -1    `params` and `sizes` differ in size, or targets are given but
///               `params` is empty
/// @retval -199  `target_sizes` could not grow
/// On a negative status `target_sizes` is unchanged.
FILUM_API int interpolate_metrics(dense1D<double, 8> const& params,
                                  dense1D<double, 8> const& sizes,
                                  dense1D<double, 8> const& target_params,
                                  dense1D<double, 8>& target_sizes);

/// \overload
/// Metrics (columns of `metrics`: 3 rows in 2D, 6 in 3D) instead of sizes.
/// Targets find their interval as above; between two nodes the metric is
/// interpolated in the basis that diagonalizes both metrics, the size along
/// each common direction varying linearly. A target within 1e-12 of either
/// end of its interval (in fraction of the interval) takes that node's
/// metric as it is; a pair of metrics that cannot be interpolated (not
/// positive definite) gives the zero metric. Column i of `target_metrics`
/// receives the metric at `target_params`[i], every row. `target_metrics`
/// is resized to the rows of `metrics` and the number of targets when it
/// has fewer columns, or when it is empty and has other rows (a wider one
/// keeps its extra columns). With 0 rows nothing is written.
/// @retval 0     success, also when `target_params` is empty (nothing written)
/// @retval -1    `params` and the columns of `metrics` differ in number,
///               or `params` decreases somewhere
/// @retval -2    `metrics` has neither 0, 3 nor 6 rows
/// @retval -3    `target_params` decreases somewhere
/// @retval -4    `target_metrics` is not empty and its rows differ from
///               those of `metrics`
/// @retval -1    targets are given but `params` is empty (checked after
///               the four checks above)
/// @retval -199  `target_metrics` could not grow
/// On a negative status `target_metrics` is unchanged.
FILUM_API int interpolate_metrics(dense1D<double, 8> const& params,
                                  dense2D<double> const& metrics,
                                  dense1D<double, 8> const& target_params,
                                  dense2D<double>& target_metrics);

/// Anisotropic metrics from a direction per node (2D). For each entry n of
/// `indices`, in order, with u = column n of `directions` and u' = u turned
/// a quarter turn counter-clockwise, the metric u u^T / size_along^2 +
/// u' u'^T / size_across^2 (with a unit u: `size_along` along u and
/// `size_across` across it; a longer u divides both sizes by its length) is
/// intersected with column n of `metrics`, which keeps in every direction
/// the smaller size of the two (a zero column prescribes nothing and takes
/// the new metric). `metrics` (one packed 2D metric per node, 3 rows) grows
/// to 3 rows and at least largest index + 1 columns, new entries 0; existing
/// columns stay and are merged into.
/// @retval 0     success, also when `indices` is empty (nothing is examined)
/// @retval -1    `directions` does not have 2 rows
/// @retval -2    an index is not a column of `directions`
/// @retval -3    `size_along` is not greater than 0 (NaN included), or the
///               metric along a direction, |u|^2 / size_along^2, exceeds the
///               largest double (checked for every index before anything is
///               written; directions and sizes far from 1 are divided first,
///               so only a metric that no double holds is refused)
/// @retval -4    `size_across` is not greater than 0 (NaN included), or the
///               metric across a direction exceeds the largest double
/// @retval -5    `metrics` is not empty and does not have 3 rows
/// @retval -199  `metrics` could not grow
/// On a negative status `metrics` is unchanged.
FILUM_API int metrics_gen_aniso2d(dense2D<double> const& directions,
                                  dense1D<unsigned int, 8> const& indices, double size_along,
                                  double size_across, dense2D<double>& metrics);

/// \overload
/// Metrics from the edges of a 2D line mesh (rows 0 and 1 of each column of
/// `connectE2`: start and end node, columns of `pos`; only the first two
/// rows of `pos` are read). Each edge of length L > 0 (finite) asks for L
/// along itself and, across it, the size read from `normal_size`: a positive
/// value is a size, a negative one a multiple |normal_size| L of the edge
/// length, 0 the edge length itself. Its metric is merged into its start
/// node, then its end node, as above; edges of zero or non-finite length add
/// nothing. Edge lengths are measured scaled (coordinates near the largest
/// double), and metrics far from 1 are intersected scaled by a power of two.
/// @retval 0     success, also when `connectE2` has no entries
/// @retval -1    `pos` has fewer than 2 rows
/// @retval -2    `connectE2` does not have 2 rows, or an entry is not a
///               column of `pos`
/// @retval -4    `metrics` is not empty and does not have 3 rows
/// @retval -3    (checked after -4, before anything is written) an edge's
///               metric exceeds the largest double: an edge shorter than
///               about 1e-154 (1/L^2 overflows) or a size across it as small
/// @retval -199  `metrics` could not grow
/// On a negative status `metrics` is unchanged.
FILUM_API int metrics_gen_aniso2d(dense2D<double> const& pos,
                                  dense2D<unsigned int> const& connectE2, double normal_size,
                                  dense2D<double>& metrics);

/// Metrics from the edges of a 3D line mesh: as the edge overload of
/// metrics_gen_aniso2d, with the size across the edge on every direction
/// normal to it, packed 3D metrics (6 rows) in `metrics`, and `pos` read on
/// its first three rows.
/// @retval 0     success, also when `connectE2` has no entries
/// @retval -1    `pos` has fewer than 3 rows
/// @retval -2    `connectE2` does not have 2 rows, or an entry is not a
///               column of `pos`
/// @retval -4    `metrics` is not empty and does not have 6 rows
/// @retval -3    (checked after -4) an edge's metric exceeds the largest
///               double, as in 2D
/// @retval -199  `metrics` could not grow
/// On a negative status `metrics` is unchanged.
FILUM_API int metrics_gen_aniso3d(dense2D<double> const& pos,
                                  dense2D<unsigned int> const& connectE2, double normal_size,
                                  dense2D<double>& metrics);

/// \overload
/// Follows the bending plane of the line: at each end of an edge, the edge
/// across that node (the one arriving at the start node, the one leaving the
/// end node, from the edge adjacency of `connectE2`) decides whether the
/// line bends there (2 |e - f| / (L + Lf), with e and f the two edge vectors
/// and L and Lf their lengths, is above 1e-12 (L + Lf)). Where it bends,
/// `normal_size` applies within the bending plane, perpendicular to the
/// edge, and `binormal_size` perpendicular to that plane; collinear edges of
/// unequal length count as a bend with an axis-chosen plane. Where it does
/// not, or at an end of the line, `normal_size` applies in every direction
/// normal to the edge. `binormal_size` is read like `normal_size`, except
/// that the sign of `normal_size` selects the relative reading: 0 gives the
/// edge length; otherwise a multiple |binormal_size| L of the edge length
/// when `normal_size` is negative, else the size |binormal_size|.
/// @retval 0     success, also when `connectE2` has no entries
/// @retval -1    `pos` has fewer than 3 rows
/// @retval -2    `connectE2` does not have 2 rows, or an entry is not a
///               column of `pos`
/// @retval -4    `metrics` is not empty and does not have 6 rows
/// @retval -3    (checked after -4, before the adjacency is built) an edge's
///               metric exceeds the largest double, the binormal's too
/// @retval -199  the edge adjacency could not be built or `metrics` could not
///               grow (the adjacency is built first)
/// On a negative status `metrics` is unchanged.
FILUM_API int metrics_gen_aniso3d(dense2D<double> const& pos,
                                  dense2D<unsigned int> const& connectE2, double normal_size,
                                  double binormal_size, dense2D<double>& metrics);

}  // namespace tavix::filum
