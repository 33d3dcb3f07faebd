// The steps of mesh_curve, each a function with one job:
//   sample   -> curve_source::sample          (the curve kind's own file)
//   size     -> size_samples                  (size_field.cpp)
//   limit    -> limit_sizes, grade_sizes      (size_limits.cpp)
//   place    -> place_nodes                   (place_nodes.cpp)
//   evaluate -> evaluate_nodes                (place_nodes.cpp)
//   verify   -> verify_edges, refine_...      (verify_edges.cpp)
//   report   -> report_mesh                   (report_mesh.cpp)
#pragma once

#include <filum_curves.h>
#include <filum_parametric.h>

#include <cstddef>
#include <limits>
#include <memory>

#include "curves/detail/curve_source.h"

namespace tavix::filum::detail {

/// Marks a node of a curve_line that is not one of the caller's columns.
constexpr unsigned int kNewNode = std::numeric_limits<unsigned int>::max();

/// The line being built: its nodes in order along the curve, the last one
/// of a closed curve being the seam again.
struct curve_line {
  dense1D<double, 8> params;
  dense1D<double, 8> sizes;
  dense2D<double> points;               // dim x m
  dense1D<unsigned int, 8> columns;     // caller's column, or kNewNode
  law_report law;                       // what a law other than sizes solved to
};

/// Per-edge measures of a line and the outcome of checking them.
struct edge_measures {
  dense1D<double, 8> deviation;
  dense1D<double, 8> turning;
};

/// The curve kind of `c`, reading the caller's `pos`; checks the curve.
/// Returns 0, -2 (the curve is rejected) or -199.
int make_curve_source(dense2D<double> const& pos, curve const& c,
                      std::unique_ptr<curve_source>& source);
int make_polyline_source(dense2D<double> const& pos, curve const& c,
                         std::unique_ptr<curve_source>& source);
int make_spline_source(dense2D<double> const& pos, curve const& c,
                       std::unique_ptr<curve_source>& source);

/// A curve read through the caller's evaluator (evaluator_source.cpp),
/// sampled to the needs of `options`. Returns 0, -2 or -199.
int make_evaluator_source(curve_evaluator const& curve, curve_options const& options,
                          std::unique_ptr<curve_source>& source);

/// The steps of mesh_curve once the curve kind is made: the options
/// (`entries` the count that the per-point sizes, metrics and kept
/// positions refer to), then sample, size, limit, place, verify, report and
/// write the caller's outputs.
int mesh_curve_source(dense2D<double>& pos, curve_source const& source, std::size_t entries,
                      curve_options const& options, curve_mesh& result);

/// Whether a chordal tolerance is at least what the samples' coordinates
/// resolve: one below their rounding cannot be verified, and chasing it
/// would split edges until storage ran out, so it is refused.
bool chordal_error_resolvable(sampled_curve const& s, double chordal_error);

/// Writes `line` into the caller's outputs (room for everything first, so
/// that a failure leaves every output as it was): 0 or -199.
int commit_line(dense2D<double>& pos, curve_line const& line, bool closed,
                curve_report const& report, curve_mesh& result);

/// The members of `options` that can be judged without the curve's
/// samples (`entries` the length of curve.indices); 0 or
/// curve_option_status(k).
int check_options(curve_options const& options, curve_source const& source, std::size_t entries);

/// The caller's size field at every sample into `sizes`: 0, -304 (the size
/// function failed or gave a size that is not > 0) or -199.
int size_samples(curve_source const& source, sampled_curve const& samples,
                 curve_options const& options, dense1D<double, 8>& sizes);

/// Lowers `sizes` to max_size and to the curvature limits of relative sag,
/// chordal and angular tolerance (never below min_size), then grades them.
/// For the relative sag and the angular guess the curvature is bounded by
/// twice the turning between neighbouring samples' tangents over their
/// distance, and under a gradation their sizes are floored so that they
/// add to the elements of the other sizes at most kGuessBudget times what
/// the curve's turning needs.
/// False when storage could not be had.
bool limit_sizes(sampled_curve const& samples, curve_options const& options, bool closed,
                 dense1D<double, 8>& sizes);
/// Writes into `sizes` (n entries, as `own` and `limits`) min(own, max(limits,
/// F)) graded by g, F >= 0 the least floor (to 5 %) at which the linear size
/// law puts at most `allowed` elements on the samples: a gradation spreads
/// a tight turn's small limits along the whole curve, the floor keeps what
/// that costs in bounds. False when storage could not be had.
bool floor_to_budget(sampled_curve const& samples, double g, bool closed,
                     dense1D<double, 8> const& own, dense1D<double, 8> const& limits,
                     double allowed, dense1D<double, 8>& sizes);
/// Lowers `sizes` so that |h(x) - h(y)| <= g d(x, y) along the samples
/// (around the seam of a closed curve too); g = DBL_MAX does nothing.
void grade_sizes(sampled_curve const& samples, double g, bool closed, dense1D<double, 8>& sizes);

/// Curve points that must be nodes, ascending point indices: the ends (the
/// seam, as 0 and as the last entry of point_sample), the points turning by
/// more than the feature angle, and the caller's `keep`.
bool kept_samples(curve_source const& source, sampled_curve const& samples,
                  curve_options const& options, dense1D<std::size_t, 8>& kept);

/// For a kind that integrates its arc length (`s.arc` and `s.speeds` given):
/// the parameter inside samples q, q + 1 at which the arc length from the
/// first sample reaches `target`, the speeds' variation inside the interval
/// taken into account (from s.speeds[q] to the speed arriving at q + 1).
/// It rises with `target`, so nodes placed in order along the arc keep
/// their order in the parameter.
double parameter_at_arc(sampled_curve const& s, std::size_t q, double target);

/// Places the nodes of every piece between kept samples by the linear size
/// law over `sizes`, with the element count bounds of `options` over the
/// whole curve; under another law, the law's nodes along the whole curve
/// (place_law_nodes). `line` receives every node. 0, -199, or a law_*
/// status of filum_laws.h.
int place_nodes(curve_source const& source, sampled_curve const& samples,
                dense1D<double, 8> const& sizes, dense1D<std::size_t, 8> const& kept,
                curve_options const& options, curve_line& line);

/// Puts the new nodes of `line` on the curve at their parameters.
bool evaluate_nodes(curve_source const& source, curve_line& line);

/// True when an edge breaks a tolerance of `options`; `exact` when the
/// measures are exact (a polyline's), else they must pass with a margin.
bool edge_fails(curve_options const& options, edge_measures const& m, std::size_t e, bool exact);

/// A polyline's edges that miss the chordal tolerance by far: their worst
/// points join `kept` (ascending, unique). `added` tells whether any did.
/// 0, or -199.
int keep_far_failures(sampled_curve const& samples, curve_line const& line,
                      edge_measures const& m, curve_options const& options,
                      dense1D<std::size_t, 8>& kept, bool& added);

/// Lowers the sizes of the samples under each failing edge towards a share
/// of that edge's length, then grades again; under a gradation never below
/// the floor at which the sizes put more than `allowed` elements on the
/// samples (floor_to_budget). `lowered` tells whether an edge failed.
/// 0, or -199.
int lower_sizes_at_failures(sampled_curve const& samples, curve_line const& line,
                            edge_measures const& m, curve_options const& options, bool closed,
                            bool exact, double allowed, dense1D<double, 8>& sizes, bool& lowered);

/// Splits every failing edge once: at its worst curve point for a curve
/// whose samples are the curve (a polyline), else at its middle parameter,
/// and brings `m` up to date (the halves measured, other edges kept).
/// 0, or -199. `split` tells whether any edge was split.
int split_failing_edges(curve_source const& source, sampled_curve const& samples,
                        curve_line& line, edge_measures& m,
                        curve_options const& options, bool exact, bool& split);

/// The report of `line`, measured on it, with the law report it carries.
bool report_mesh(int dim, bool closed, curve_line const& line, edge_measures const& m,
                 curve_report& report);

/// Number of pairs of non-neighbouring edges of the 2D line `points`
/// (consecutive columns, closed: the last joins the first) that touch or
/// cross; -1 when storage could not be had.
long count_self_intersections(dense2D<double> const& points, bool closed);

}  // namespace tavix::filum::detail
