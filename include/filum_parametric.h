// filum: curves given by an evaluator (parametric curves and NURBS), meshed
// on the true curve.
//
// Same conventions as filum.h: free functions of namespace tavix::filum, an
// int status (0 success, -k the k-th argument, -199 storage), outputs left as
// they were on any failure, no exception from the library's own code.
#pragma once

#include <filum_curves.h>
#include <filum_export.h>
#include <tavix/dense.h>

#include <cfloat>
#include <cstddef>

namespace tavix::filum {

// ---------------------------------------------------------------------------
// Parametric curves
// ---------------------------------------------------------------------------

/// A curve C(t) of the plane or of space over the parameter interval
/// [first(), last()], known through its evaluator. The meshers call
/// `evaluate` with many parameters at once (never once per point), so a
/// caller can pass a vectorised function.
///
/// All members are inline and the class has no key function: a caller
/// derives from it in its own code, across the shared library's boundary.
class curve_evaluator {
 public:
  virtual ~curve_evaluator() = default;

  /// 2 or 3.
  virtual int dim() const noexcept = 0;
  /// The parameter interval; first() < last(), both finite and at most
  /// DBL_MAX / 4 in magnitude (so that a midpoint's sum stays finite).
  virtual double first() const noexcept = 0;
  virtual double last() const noexcept = 0;
  /// True when C(last) is C(first) and the curve is meshed as a loop with
  /// one seam node at first().
  virtual bool closed() const noexcept { return false; }
  /// True when `evaluate` fills first derivatives. When false, the meshers
  /// pass `derivatives` == nullptr and take derivatives by differences: with
  /// h = 2^-17 (last - first), the central difference (C(t+h) - C(t-h)) / 2h,
  /// and within h of an end the one-sided second-order difference
  /// (-3 C(t) + 4 C(t+h) - C(t+2h)) / 2h (mirrored at the last end). The
  /// points of one batch and of its differences are asked in one call. Such
  /// a curve needs an interval wide enough for h to move both its ends, and
  /// a difference that overflows fails the mesher as a value that is not
  /// finite does. Differences resolve a curve that moves by many units in
  /// the last place of its coordinates over h: one whose extent is below
  /// some 1e-4 of its coordinates' magnitude needs its own derivatives.
  virtual bool has_derivatives() const noexcept { return true; }

  /// Evaluates the curve at the k parameters t[0 .. k-1], each within the
  /// interval: writes point j as dim() values at points[dim() * j], and its
  /// first derivative dC/dt at derivatives[dim() * j] unless `derivatives`
  /// is nullptr. Returns 0, or any other value to stop the mesher, which then
  /// fails with the curve's status and writes nothing. A written value that
  /// is not finite fails the mesher the same way.
  virtual int evaluate(double const* t, std::size_t k, double* points,
                       double* derivatives) const noexcept = 0;

  /// Parameters strictly inside the interval, ascending, that must be nodes:
  /// where the tangent may turn abruptly (C0 corners). Returns the number
  /// written; `out` has room for `capacity` entries, and a call with
  /// capacity 0 asks for the count. Default: none.
  virtual std::size_t breaks(double* /*out*/, std::size_t /*capacity*/) const noexcept { return 0; }
  /// Parameters strictly inside the interval, ascending, across which the
  /// curve may be less smooth (knots): sampling and quadrature start from
  /// them, and they need not be nodes. Same protocol as `breaks`. Default:
  /// none.
  virtual std::size_t knots(double* /*out*/, std::size_t /*capacity*/) const noexcept { return 0; }
};

// ---------------------------------------------------------------------------
// NURBS
// ---------------------------------------------------------------------------

/// A non-uniform rational B-spline curve, built by make_nurbs: degree p >= 1,
/// n control points P_i with weights w_i > 0 and n + p + 1 non-decreasing
/// knots U_0 .. U_{n+p}; C(t) = sum N_i,p(t) w_i P_i / sum N_i,p(t) w_i over
/// [U_p, U_n]. Clamped or not, rational or not, 2D or 3D. Closed when C(U_p)
/// equals C(U_n) to within 1e-10 of the control polygon's extent (so a
/// periodic curve, whose first p control points repeat its last p, is
/// closed).
struct nurbs_curve {
  int degree = 0;
  int dim = 0;
  bool closed = false;
  dense1D<double, 8> knots;
  /// (dim + 1) x n: column i is (s w_i P_i, s w_i), where s is 1, or the
  /// power of two that brings the largest weight into [1/2, 1) when it is
  /// below 1/2 (the same curve, with subnormal weights kept exact).
  dense2D<double> weighted_points;
  /// Parameters the meshers keep as nodes besides the curve's corners:
  /// finite, ascending, strictly inside [U_p, U_n]. make_nurbs leaves it
  /// empty; a caller sets it (a curve whose breaks break these rules is not
  /// a valid NURBS for any call).
  dense1D<double, 8> breaks;
};

/// Builds a NURBS curve from its degree, knots, control points and weights.
/// @param[in]  degree          p >= 1.
/// @param[in]  knots           n + p + 1 finite non-decreasing knots, no value
///                             repeated more than p + 1 times, distinct ones
///                             more than 1 / DBL_MAX apart, U_p < U_n.
/// @param[in]  control_points  dim x n (dim 2 or 3, n >= p + 1), finite.
/// @param[in]  weights         empty (every weight 1) or n finite weights > 0.
/// @param[out] out             replaced on success (no breaks).
/// @retval 0     success
/// @retval -1    `degree` below 1
/// @retval -2    `knots`: wrong count, not finite, decreasing, a value
///               repeated more than p + 1 times, two distinct neighbours
///               whose gap has no finite reciprocal (a few subnormals apart),
///               an empty domain, or a knot
///               of multiplicity p + 1 inside the domain across which the
///               curve jumps
/// @retval -3    `control_points`: not 2 or 3 rows, fewer than p + 1 columns,
///               or a coordinate that is not finite
/// @retval -4    `weights`: neither empty nor n entries, or one that is not
///               finite and > 0
/// @retval -199  storage could not be had, or a weighted coordinate overflows
/// Checks run in the order -1, -3, -2, -4 (the knot count needs n). On any
/// negative status `out` is left as it was.
FILUM_API int make_nurbs(int degree, dense1D<double, 8> const& knots,
                         dense2D<double> const& control_points, dense1D<double, 8> const& weights,
                         nurbs_curve& out);

/// Points (and first derivatives) of a NURBS curve at parameters, by de
/// Boor's algorithm on the weighted control points. A parameter outside
/// [U_p, U_n] is clamped into it; at a knot the span to its right is used
/// (the left one at U_n).
/// @param[in]  curve        as built by make_nurbs.
/// @param[in]  params       k finite parameters.
/// @param[out] points       resized to dim x k.
/// @param[out] derivatives  resized to dim x k unless nullptr.
/// @retval 0     success
/// @retval -1    `curve` is not a valid NURBS (see make_nurbs), or its
///               breaks are not finite, ascending and inside its domain
/// @retval -2    a parameter is not finite
/// @retval -199  storage could not be had
/// On any negative status the outputs are left as they were.
FILUM_API int nurbs_points(nurbs_curve const& curve, dense1D<double, 8> const& params,
                           dense2D<double>& points, dense2D<double>* derivatives);

// ---------------------------------------------------------------------------
// Arc length and meshing on the true curve
// ---------------------------------------------------------------------------

/// Arc length of the curve, the integral of |C'(t)| by adaptive
/// Gauss-Kronrod (7-15) quadrature, started on the intervals between the
/// curve's knots and breaks and bisected until each interval's estimated
/// error is within 1e-11 of the length so far times its share of the
/// interval (1e-9 when the derivatives come from differences, whose own
/// error is near 1e-10), or within 64 units of rounding of the largest
/// coordinate magnitude evaluated times its share (a curve that barely moves
/// has a speed of rounding noise); an interval narrower than 2^-30 of the
/// domain, or than 1024 units in the last place of its parameters, is not
/// split again, and at most 65536 intervals are refined. The derivatives at
/// each interval's ends are read too: where the tangent turns back between
/// neighbouring nodes (the curve stops and reverses, a kink of its speed
/// that the nodes may straddle unseen), the interval is split until its
/// whole length is within its allowance. The polyline through an
/// interval's evaluated points bounds it from below: an interval whose rule
/// falls short of it (beyond the allowance and the points' rounding) is
/// split, and one that can no longer be split counts that polyline's length.
/// @retval 0     success
/// @retval -1    the curve is rejected: dimension not 2 or 3, an interval
///               that is not finite or empty or has an end beyond DBL_MAX / 4
///               in magnitude (or, without derivatives, is too narrow for the
///               difference step), knots or breaks out of order or outside
///               the interval, its evaluator failed or wrote a value that is
///               not finite, or its length overflows
/// @retval -199  storage could not be had
/// On any negative status `length` is left as it was.
FILUM_API int curve_length(curve_evaluator const& curve, double& length);
/// \overload
/// @retval -1    `curve` is not a valid NURBS
FILUM_API int curve_length(nurbs_curve const& curve, double& length);

/// Meshes a curve read through its evaluator with the curve front end (see
/// mesh_curve of filum_curves.h): the same size field, limits, tolerances
/// verified edge by edge, counts and report, with every node evaluated on
/// the curve and placed along its integrated arc length. The curve's points
/// are its ends and its breaks, all kept as nodes; `options.sizes` and
/// `options.metrics` give one entry per point (the start, each break, the
/// end: a closed curve's seam twice) and `options.keep` names points by
/// their position in that list. Parameters are the curve's own.
/// @param[in,out] pos  dim x p coordinates, dim the curve's; the nodes are
///                     appended as columns p, p+1, ... (all of them new).
/// @retval 0     success
/// @retval -1    `pos` has not 2 or 3 rows, or (checked after the curve) not
///               the curve's dimension
/// @retval -2    the curve: a dimension that is not 2 or 3, an interval
///               that is not finite or empty, knots or breaks out of order
///               or outside it, no length (a point), or an evaluation that
///               failed or gave a value that is not finite
/// @retval -301 .. -316, -4, -199  as mesh_curve of filum_curves.h
/// On any negative status `pos` and `result` hold what they held on entry.
FILUM_API int mesh_curve(dense2D<double>& pos, curve_evaluator const& curve,
                         curve_options const& options, curve_mesh& result);
/// \overload
/// @retval -2    also: `curve` is not a valid NURBS (see make_nurbs)
FILUM_API int mesh_curve(dense2D<double>& pos, nurbs_curve const& curve,
                         curve_options const& options, curve_mesh& result);

/// What a curve is meshed under by mesh_parametric. Every limit is optional; with none of them
/// the curve gets `nefs_min` elements.
struct parametric_options {
  /// Target edge length along the curve; DBL_MAX: none.
  double size = DBL_MAX;
  /// > 0: the largest distance allowed between the curve and any edge.
  double chordal_error = 0;
  /// > 0: the largest turning of the tangent allowed over one edge, radians.
  double angular_error = 0;
  /// Sizes are kept within [min_size, max_size] (max_size DBL_MAX: none);
  /// min_size wins over the tolerances.
  double min_size = 0;
  double max_size = DBL_MAX;
  /// Element count bounds of each piece between corners. A closed curve
  /// gets at least 3 elements: with fewer than 3 pieces, each piece at
  /// least 3 / pieces (rounded up), above nefs_max if need be.
  unsigned nefs_min = 1;
  unsigned nefs_max = 4294967295u;
};

/// A curve's mesh: its nodes on the curve, in order.
struct parametric_mesh {
  /// dim x m nodes; a closed curve's seam node is column 0 and is not
  /// repeated at the end.
  dense2D<double> points;
  /// m curve parameters, increasing.
  dense1D<double, 8> params;
  /// m target sizes (arc length) at the nodes.
  dense1D<double, 8> sizes;
  bool closed = false;
  /// Edges: m - 1 for an open curve, m for a closed one.
  unsigned elements = 0;
  /// The largest distance of the curve from its edges, measured on the result.
  double max_deviation = 0;
  /// That distance for each edge (edge e from node e to the next; a closed
  /// curve's last edge back to node 0).
  dense1D<double, 8> deviations;
};

/// Meshes a curve on the true curve. The curve is sampled adaptively (dense
/// where it bends and where the size is small), its arc length integrated
/// as in curve_length, a size field set on the samples (the smallest of
/// `size`, the chordal size 2 acos(1 - e k) / k of curvature k for chordal
/// error e, the angular size a / k, and max_size, then raised to min_size),
/// each piece between corners given its element count (rounded up when a
/// tolerance is set, so that every edge gets at most its share) and its
/// nodes placed along the arc length by the linear size law, then evaluated
/// on the curve. Under a chordal error every edge is then measured against
/// the curve and, unless every edge is already within the error, each piece
/// placed afresh, three times, so that its edges use like shares of the
/// error (an edge of deviation d uses sqrt(d / e)), with the count rounded
/// up again; nodes are slid between neighbours to
/// share what still strays, and an edge is split at its worst point while
/// it exceeds the chordal error (unless min_size stops it). Corners are
/// kept as nodes. A piece between corners over which the curve stands
/// still gets nefs_min elements of no length, their nodes spread evenly
/// over its parameters.
/// @param[in]  curve    the curve.
/// @param[in]  options  the limits.
/// @param[out] out      replaced on success.
/// @retval 0     success
/// @retval -1    the curve is rejected (see curve_length), or its length is 0
/// @retval -2    an option is not usable: size, max_size not > 0 (NaN);
///               chordal_error, angular_error, min_size negative or NaN;
///               min_size infinite (no size law places nodes by it);
///               chordal_error positive but below what the coordinates
///               resolve (64 units in the last place of the largest);
///               nefs_min 0 or above nefs_max
/// @retval -199  storage could not be had, or the sampling would need more
///               than 2^22 samples, or the count more nodes than an unsigned
///               int numbers
/// On any negative status `out` is left as it was.
FILUM_API int mesh_parametric(curve_evaluator const& curve, parametric_options const& options,
                              parametric_mesh& out);
/// \overload
/// @retval -1    `curve` is not a valid NURBS
FILUM_API int mesh_parametric(nurbs_curve const& curve, parametric_options const& options,
                              parametric_mesh& out);

}  // namespace tavix::filum
