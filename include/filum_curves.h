// filum curves: meshing of whole curves as a user has them.
//
// A curve is a polyline or a spline through columns of the caller's
// coordinates `pos`, open or closed. mesh_curve meshes it under a size field
// and the limits asked for (least and largest size, relative sag, chordal
// and angular tolerance, gradation, element counts, kept features), puts
// every node on the curve, checks every tolerance edge by edge on the result
// and reports what the mesh achieved.
//
// The conventions are those of filum.h: free functions of tavix::filum,
// stateless and thread-safe, an int status (0 success, -k the k-th argument,
// -199 storage), every output untouched on a negative status, no exception
// thrown by the library's own code. Angles are in radians.
#pragma once

#include <filum.h>

#include <cfloat>
#include <cstddef>
#include <functional>

namespace tavix::filum {

/// The kind of curve through the points.
enum class curve_kind : int {
  /// The straight segments between consecutive points.
  polyline = 0,
  /// The chord-tangent cubic of mesh_spline: at each point the tangent is
  /// the chord between its neighbours; C1 at the points.
  spline_c1 = 1,
  /// The interpolating cubic spline with continuous second derivative,
  /// parametrised by chord length: natural ends (free) or clamped ends
  /// (tangent) when open, periodic when closed.
  spline_c2 = 2,
};

/// How an open spline ends.
enum class spline_ends : int {
  /// The spline starts at the first point and ends at the last.
  free = 0,
  /// The first and last points only steer the end tangents (as the chain
  /// ends of mesh_spline do): the spline runs from the second point to the
  /// last but one.
  tangent = 1,
};

/// A curve through columns of the caller's `pos`.
struct curve {
  curve_kind kind = curve_kind::polyline;
  /// Its points in order, columns of `pos`. For a closed curve a last
  /// point equal to the first (the same column, or the same coordinates)
  /// is the seam given twice and is read once.
  dense1D<unsigned int, 8> indices;
  /// The last point joins the first. A closed spline wraps its neighbours
  /// around, so the seam is as smooth as any other point.
  bool closed = false;
  /// Open splines only.
  spline_ends ends = spline_ends::free;
};

/// A size at any point: `points` holds k points as columns (dim x k);
/// `sizes` arrives with k entries and receives the target edge length at
/// each. A non-zero return rejects the call (status -304), and so does a
/// size that is not a positive number. Called a few times per mesh_curve,
/// each time with many points.
using size_function =
    std::function<int(dense2D<double> const& points, dense1D<double, 8>& sizes)>;

/// How nodes are spread along the curve.
enum class law_kind : int {
  /// The linear size law of mesh_line over the size field and its limits.
  sizes = 0,
  /// The laws of filum_laws.h, solved for the curve's arc length: every
  /// node at the law's distance along the curve (docs/laws.md).
  uniform,    ///< equal cells: `count`, or `size` (count rounded like the linear size law)
  geometric,  ///< cells growing by a constant ratio from `first`
  tanh,       ///< two-sided stretching from `first` to `last`
  bump,       ///< symmetric grading towards both ends by `coefficient`
  cosine      ///< Chebyshev spacing: L (1 - cos(pi i / n)) / 2
};

/// A grading law along the curve. Each kind reads only its fields; a
/// count, size or ratio of 0 and a `max_size` of DBL_MAX are "not given".
/// - uniform: exactly one of `count` and `size`.
/// - geometric: `first` and either `ratio` (the least count whose solved
///   ratio does not exceed it, optionally capped by `max_size`: cells grow
///   until it, then stay uniform) or `count` (the ratio solved).
/// - tanh: `first` and `last`, and `count` or else the least count whose
///   neighbouring ratios stay within `ratio` (1.2 when 0).
/// - bump: `count` and `coefficient` (end size over middle size; < 1
///   clusters at both ends).
/// - cosine: `count`.
struct distribution_law {
  law_kind kind = law_kind::sizes;
  unsigned int count = 0;
  double first = 0;
  double last = 0;
  double ratio = 0;
  double max_size = DBL_MAX;
  double coefficient = 0;
  double size = 0;
};

/// What a law other than `sizes` solved to, measured on the distances it
/// placed along the curve.
struct law_report {
  unsigned int cells = 0;  ///< cell count
  double ratio = 1;        ///< geometric: the solved constant ratio; others: the
                           ///< largest ratio of neighbouring cells (larger over smaller)
  double first = 0;        ///< first cell
  double last = 0;         ///< last cell
  double stretching = 0;   ///< tanh: the stretching d (negative for the tan form); else 0
};

/// What mesh_curve is asked for. The defaults mesh a curve in as few
/// elements as nefs_min, with no limit: set at least one size or tolerance.
/// Members are checked in this order; the k-th rejects with -300 - k.
struct curve_options {
  /// Size field: the target edge length is the smallest of every source
  /// given. A constant length (DBL_MAX: none).
  double size = DBL_MAX;
  /// One size per entry of curve.indices (empty: none), linear between
  /// neighbouring points along the curve.
  dense1D<double, 8> sizes;
  /// One packed metric per entry of curve.indices (3 rows in 2D, 6 in 3D;
  /// empty: none): the size it prescribes along the curve's tangent.
  dense2D<double> metrics;
  /// The size at any point (empty: none).
  size_function size_at;
  /// Least size the curvature limits may impose (>= 0).
  double min_size = 0;
  /// Largest size (> 0).
  double max_size = DBL_MAX;
  /// Relative sag s >= 0 (0: none): sizes lowered to R sqrt(8 s), R the
  /// local radius of curvature, never below min_size. R is at least half
  /// the length over which the tangent turns by one radian beside the
  /// point, as measured between the curve's samples (near a cusp the
  /// curvature runs far beyond the turning); a polyline's R at a point is
  /// its discrete radius there, the mean length of the two segments that
  /// meet at it over 2 sin(a / 2), a their turning angle (exactly the
  /// radius on a regular polygon). Under a gradation the sizes of
  /// a tight turn spread along the curve; then these sizes are kept at or
  /// above the least floor at which they add to the elements of the other
  /// sizes at most 8 times what the curve's turning needs (at 2 acos(1 - s)
  /// per edge, or 0.8 of angular_error when that is less).
  double relative_sag = 0;
  /// Absolute chordal tolerance >= 0 (0: none): on return every edge lies
  /// within it of the curve it replaces (for a polyline every input point
  /// within it of the new line). Edges are refined below min_size and past
  /// nefs_max when that is needed. A tolerance below 64 units in the last
  /// place of the largest coordinate cannot be resolved and is refused.
  double chordal_error = 0;
  /// Angular tolerance in radians >= 0 (0: none): on return the tangent of
  /// the curve turns by at most this over each edge (for a polyline: the
  /// sum of the turning angles at the input points inside the edge). The
  /// first sizes aim at 0.8 of it from the curvature, bounded as for the
  /// relative sag (a near cusp costs nodes in proportion to its turning);
  /// verification then splits every edge that still turns too much (a
  /// polyline's at the inner point that shares its turning most evenly
  /// between the halves).
  double angular_error = 0;
  /// Gradation g >= 0 (DBL_MAX: none): the target sizes satisfy
  /// |h(x) - h(y)| <= g d(x, y), d the length along the curve.
  double gradation = DBL_MAX;
  /// Curve points where the curve turns by more than this angle (radians,
  /// in [0, pi]; DBL_MAX: none) are kept as nodes: a polyline's corners, and
  /// a C1 spline's where the chord-tangent rule frees one side of a point.
  /// With an angular tolerance, every point turning by more than it is kept
  /// too, since no edge across it could keep the tolerance.
  double feature_angle = DBL_MAX;
  /// Positions in curve.indices kept as nodes.
  dense1D<unsigned int, 8> keep;
  /// Element count bounds (the tolerances may exceed nefs_max). A closed
  /// curve gets at least 3 elements.
  unsigned int nefs_min = 1;
  unsigned int nefs_max = 4294967295u;
  /// An even element count on every piece between kept nodes, so an even
  /// total. A piece between kept points that coincide to rounding is one
  /// edge of no length, even or not (a node inside it has nowhere to go).
  bool even = false;
  distribution_law law;
};

/// What the mesh achieved, measured on the result.
struct curve_report {
  /// Number of edges.
  unsigned int elements = 0;
  /// Largest distance between the curve and the edge that replaces it
  /// (polyline: of the input points, exact; spline: of 16 samples per
  /// spline segment an edge spans, within about 1 % of the true largest).
  double max_deviation = 0;
  /// Largest turning of the curve's tangent over one edge, in radians.
  double max_turning = 0;
  /// Least and largest edge length / target size at the edge (the mean of
  /// the sizes of its two nodes).
  double min_size_ratio = 0;
  double max_size_ratio = 0;
  /// Largest ratio of the lengths of two neighbouring edges (across the
  /// seam of a closed curve too); 1 for a single edge.
  double neighbour_ratio = 1;
  /// 2D: number of pairs of non-neighbouring edges that touch or cross (a
  /// lower bound for a line folded onto itself so densely that more than
  /// 2^22 pairs of nearby edges would need testing); 3D: -1 (not measured).
  int self_intersections = -1;
  /// Under a law other than `sizes`: what it solved to (cells 0 otherwise).
  law_report law;
};

/// The mesh of one curve.
struct curve_mesh {
  /// Appended: the nodes in order along the curve, columns of `pos`. The
  /// ends of an open curve and kept points are the caller's own columns;
  /// every other node is new. A closed curve's last entry is its first
  /// node, never a copy of it.
  dense1D<unsigned int, 8> nodes;
  /// Appended: one curve parameter per entry of `nodes`: the chord length
  /// along the curve's points, 0 at the first (for a closed curve the seam
  /// is 0 first and the closed length last).
  dense1D<double, 8> params;
  /// Appended: the target size at each entry of `nodes`.
  dense1D<double, 8> sizes;
  /// Appended: one column (start, end) per edge.
  dense2D<unsigned int> edges;
  /// Set on success.
  bool closed = false;
  /// Set on success.
  curve_report report;
};

/// Statuses of mesh_curve beyond -1, -2, -4 and -199: option k of
/// curve_options rejects with curve_option_status(k), k counted from 1.
constexpr int curve_option_status(int k) { return -300 - k; }

/// Meshes the curve `c` under `options`. Under sizes, limits and tolerances
/// the result does not depend on the unit: the curve scaled by a power of
/// two, with its sizes, limits and chordal tolerance, gives the same count
/// and the nodes, parameters and sizes scaled, from coordinates near the
/// least normal double to near the largest (work whose squares or cubes
/// would leave the range of doubles is done shifted by a power of two).
/// @param[in,out] pos  dim x p coordinates (dim 2 or 3); the new nodes are
///                     appended as columns p, p+1, ... in order along the curve.
/// @param[in] c        the curve, its points columns of `pos`.
/// @param[in] options  size field, limits, features and counts.
/// @param[in,out] result  nodes, params, sizes and edges appended to (their
///                     entries kept); closed and report set.
/// @retval 0     success
/// @retval -1    `pos` has not 2 or 3 rows
/// @retval -2    the curve: an index that is not a column of `pos`, a point
///               with a NaN or infinite coordinate, fewer than 2 points (2
///               distinct ones), a closed curve of fewer than 3 distinct
///               points, a spline with tangent ends of fewer than 4 points,
///               or a curve too long to measure
/// @retval -301 .. -316  the k-th member of `options` (see
///               curve_status_name): a size not > 0, sizes or metrics not one
///               valid entry per point, a size function that fails or gives
///               a size that is not > 0 (-304), a negative or NaN limit or
///               tolerance, an angle out of range, a kept position beyond
///               the curve, nefs_min 0 or above nefs_max (-313), a law of
///               no known kind, or a law other than `sizes` with a size,
///               limit, tolerance, kept point or count option (-316)
/// @retval -21 .. -29  a field of `options.law`, judged on the curve's arc
///               length (law_bad_first .. law_too_many_cells of
///               filum_laws.h; curve_status_name names the field)
/// @retval -4    `result.edges` has columns and not 2 rows
/// @retval -199  storage could not be had, or the element count cannot be
///               represented
/// On any negative status `pos` and `result` hold what they held on entry.
FILUM_API int mesh_curve(dense2D<double>& pos, curve const& c, curve_options const& options,
                         curve_mesh& result);

/// The name of what a status of mesh_curve rejects ("pos", "curve", an
/// option's member name such as "chordal_error", "result", "storage"); ""
/// for 0 and for codes mesh_curve does not return.
FILUM_API char const* curve_status_name(int status);

// ---------------------------------------------------------------------------
// Networks of curves
// ---------------------------------------------------------------------------

/// How the curves of a network are joined and meshed.
struct network_options {
  /// Curve ends at most this far apart are one vertex, transitively (< 0:
  /// 1e-9 times the network's extent, the largest side of the bounding box
  /// of every curve point).
  double tolerance = -1;
  /// Ends of different vertices at most this far apart are taken for a
  /// curve meant to meet another and rejected (< 0: 1000 times the
  /// tolerance; 0: no check).
  double near_distance = -1;
  /// Vertex ids given by the caller, two per curve (its first end, its
  /// last end); ends with one id are one vertex whatever their distance.
  /// Empty: vertices are found by distance.
  dense1D<unsigned int, 8> vertex_ids;
  /// Curves meshed at once (0 or 1: one after the other on the calling
  /// thread). The result does not depend on it.
  unsigned int threads = 1;
};

/// Two edges of different curves of a 2D network that have a point in
/// common; edge k of a curve joins its nodes k and k + 1.
struct network_crossing {
  unsigned int curve_a = 0, edge_a = 0;  ///< the first in curve order
  unsigned int curve_b = 0, edge_b = 0;
  double x = 0, y = 0;  ///< a common point
};

/// What the network's mesh achieved.
struct network_report {
  /// Number of vertices and of edges over every curve.
  unsigned int vertices = 0;
  unsigned int elements = 0;
  /// The worst of the curves' reports.
  double max_deviation = 0;
  double min_size_ratio = 0;
  double max_size_ratio = 0;
  double neighbour_ratio = 1;
  /// 2D: every pair of edges of different curves that touch or cross,
  /// sorted by (curve_a, edge_a, curve_b, edge_b); 3D: empty.
  dense1D<network_crossing, 8> crossings;
  /// Whether crossings were looked for (2D only).
  bool crossings_measured = false;
};

/// The mesh of a network. Curve c's nodes are nodes[offsets[c]] ..
/// nodes[offsets[c + 1] - 1] (with params and sizes alike), its edges the
/// columns offsets[c] - c .. offsets[c + 1] - c - 2 of `edges`.
struct network_mesh {
  /// Per vertex, its node (a column of `pos`: the point of its first end)
  /// and its size, the smallest its curves ask for there.
  dense1D<unsigned int, 8> vertices;
  dense1D<double, 8> vertex_sizes;
  /// Two per curve: the vertex of its first end and of its last end.
  dense1D<unsigned int, 8> curve_vertices;
  /// count + 1 entries.
  dense1D<unsigned int, 8> offsets;
  /// As curve_mesh's, every curve in curve order; the end nodes of a curve
  /// are its vertices' nodes.
  dense1D<unsigned int, 8> nodes;
  dense1D<double, 8> params;
  dense1D<double, 8> sizes;
  dense2D<unsigned int> edges;
  /// Per curve: 1 when closed, and its report.
  dense1D<unsigned char, 8> closed;
  dense1D<curve_report, 8> reports;
  network_report report;
};

/// Why mesh_network rejected a network: the curve a curve or option status
/// belongs to, or for a near miss the two ends (end 2c is curve c's first,
/// 2c + 1 its last) and their distance.
struct network_problem {
  int status = 0;
  unsigned int curve = 0;
  unsigned int end_a = 0, end_b = 0;
  double distance = 0;
};

/// Status of mesh_network when two curve ends nearly meet.
constexpr int network_near_miss_status = -350;

/// Meshes the curves as one network: ends that coincide share one vertex
/// node; each vertex takes the smallest size its curves ask for there and
/// every curve is meshed by mesh_curve with that size at its ends (on its
/// samples at the vertex point), so edges agree across vertices. Curves are
/// independent once the vertex sizes are fixed and are meshed on
/// `network.threads` threads; the result is the same bit for bit for any
/// thread count. Where a curve's verified mesh ends smaller than its
/// vertex's size, the vertex takes that size and its curves are meshed
/// again, for a few rounds. A curve under a distribution law other than
/// `sizes` keeps the nodes of its law, and the vertices at its ends take
/// the sizes its end nodes have.
/// @param[in,out] pos  dim x p coordinates (dim 2 or 3); new nodes appended
///                     as columns, curve after curve.
/// @param[in] curves   `count` curves, their points columns of `pos`.
/// @param[in] options  `option_count` option sets: one for every curve, or
///                     one per curve.
/// @param[in] network  tolerances, given vertex ids, threads.
/// @param[out] result  replaced on success.
/// @param[out] problem when not null, set on a negative status (and only then).
/// @retval 0     success
/// @retval -1    `pos` has not 2 or 3 rows
/// @retval -2    `curves` is null, or a curve mesh_curve rejects with -2
///               (problem->curve)
/// @retval -3    `count` is 0
/// @retval -4    `options` is null, or option_count is neither 1 nor count
/// @retval -301 .. -316  an option mesh_curve rejects (problem->curve)
/// @retval -6    `network`: a NaN or infinite tolerance or near distance,
///               vertex_ids not two per curve, or a closed curve whose two
///               ids differ
/// @retval -350  two ends of different vertices at most near_distance apart
///               (problem: the ends and their distance)
/// @retval -199  storage could not be had, or the node count cannot be
///               represented
/// On any negative status `pos` and `result` hold what they held on entry.
FILUM_API int mesh_network(dense2D<double>& pos, curve const* curves, std::size_t count,
                           curve_options const* options, std::size_t option_count,
                           network_options const& network, network_mesh& result,
                           network_problem* problem = nullptr);

}  // namespace tavix::filum
