// Step "verify": the tolerances checked edge by edge on the placed line,
// and the two ways of mending an edge that breaks one: smaller sizes under
// it (the line is then placed again), or a split of the edge itself.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "kernel/size_laws.h"

namespace tavix::filum::detail {
namespace {

// Deviations and turnings measured on samples of a smooth curve (16 per
// spline segment an edge spans) can miss the true largest value by about
// the square of the sample spacing, 1/256 of it: such edges must pass with
// this share of the tolerance. A polyline is measured exactly.
constexpr double kSampledShare = 0.99;
// New size under a failing edge, as a share of its length: the sag of a
// chord grows as its length squared, the turning as its length; aiming a
// little below the need, and never cutting by more than kLeastFactor at
// once, since the measure of one edge is a poor guide far below it.
constexpr double kAimShare = 0.9;
constexpr double kLeastFactor = 0.2;
// A polyline's edge that misses its chordal tolerance by far cuts across a
// spike, the mouth of an inlet or a corner: smaller sizes would only crowd
// nodes around it until one lands on the tip, so the tip itself, its worst
// point, is kept as a node instead. A near miss is a bend that a smaller
// size follows smoothly. Measured on a 6000-point coast with inlets (1.0:
// 844 elements, 1.25: 938, 1.5: 1080, 2: 1413) and on a coarse circle
// (1.0 keeps its points: neighbour ratio 2.0 where 1.25 gives 1.01).
constexpr double kFarBeyond = 1.25;
constexpr double kCuspTolerances = 4;
constexpr double kQuarterTurn = 1.5707963267948966;

// Length of edge e of `line` measured along the samples of the curve
// between its ends, `first` a sample at or before its start.
double length_under_edge(sampled_curve const& samples, curve_line const& line, std::size_t e,
                         std::size_t first) {
  int const dim = static_cast<int>(line.points.rows());
  std::size_t const n = samples.params.size();
  double const ta = line.params[e], tb = line.params[e + 1];
  double const* from = line.points.col(e);
  double length = 0;
  for (std::size_t k = first; k < n && samples.params[k] < tb; ++k) {
    if (!(samples.params[k] > ta)) continue;
    double const* q = samples.pos.col(samples.chain[k]);
    length += point_distance(dim, from, q);
    from = q;
  }
  return length + point_distance(dim, from, line.points.col(e + 1));
}

// The inner point of a polyline's edge e (its first sample `first`) that
// lies farthest from it: the tip that the edge cuts off. n when it has none.
std::size_t farthest_inner_point(sampled_curve const& samples, curve_line const& line,
                                 std::size_t e, std::size_t first) {
  int const dim = static_cast<int>(line.points.rows());
  std::size_t const n = samples.params.size();
  double worst = -1;
  std::size_t at = n;
  for (std::size_t k = first; k + 1 < n && samples.params[k] < line.params[e + 1]; ++k) {
    double const d = point_segment_distance(dim, samples.pos.col(samples.chain[k]),
                                            line.points.col(e), line.points.col(e + 1));
    if (d > worst) {
      worst = d;
      at = k;
    }
  }
  return at;
}

// The inner point of a polyline's edge (inner points from `first` on,
// before parameter tb) that splits its turning most evenly: the point's
// own turning leaves the line there, and the larger of the turnings left
// on either side is least. The most turning point instead would often be
// the first inner point of an evenly bending stretch, a sliver away from
// the edge's start. n when the edge has no inner point.
std::size_t turning_middle(curve_source const& source, sampled_curve const& samples, double tb,
                           std::size_t first) {
  std::size_t const n = samples.params.size();
  std::size_t const points = source.point_count();
  double total = 0;
  std::size_t end = first;
  for (; end + 1 < n && samples.params[end] < tb; ++end) total += source.point_turning(end % points);
  double before = 0, best = DBL_MAX;
  std::size_t at = n;
  for (std::size_t k = first; k < end; ++k) {
    double const own = source.point_turning(k % points);
    double const worse_side = std::fmax(before, total - before - own);
    if (worse_side < best) {
      best = worse_side;
      at = k;
    }
    before += own;
  }
  return at;
}

}  // namespace

bool edge_fails(curve_options const& options, edge_measures const& m, std::size_t e,
                bool exact) {
  double const s = exact ? 1.0 : kSampledShare;
  return (options.chordal_error > 0 && m.deviation[e] > s * options.chordal_error) ||
         (options.angular_error > 0 && m.turning[e] > s * options.angular_error);
}

int keep_far_failures(sampled_curve const& samples, curve_line const& line,
                      edge_measures const& m, curve_options const& options,
                      dense1D<std::size_t, 8>& kept, bool& added) {
  added = false;
  if (!samples.chords_are_curve || !(options.chordal_error > 0)) return 0;
  std::size_t const edges = m.deviation.size();
  std::size_t const n = samples.params.size();
  std::size_t j = 0;
  for (std::size_t e = 0; e < edges; ++e) {
    if (!(m.deviation[e] > kFarBeyond * options.chordal_error)) continue;
    while (j + 1 < n && !(samples.params[j] > line.params[e])) ++j;
    std::size_t const at = farthest_inner_point(samples, line, e, j);
    if (at == n) continue;
    if (!kept.push_back(at)) return -199;  // a polyline's sample k is its point k
    added = true;
  }
  if (!added) return 0;
  std::sort(kept.begin(), kept.end());
  auto const unique = static_cast<std::size_t>(std::unique(kept.begin(), kept.end()) - kept.begin());
  (void)kept.resize(unique);
  return 0;
}

int lower_sizes_at_failures(sampled_curve const& samples, curve_line const& line,
                            edge_measures const& m, curve_options const& options, bool closed,
                            bool exact, double allowed, dense1D<double, 8>& sizes, bool& lowered) {
  std::size_t const edges = m.deviation.size();
  std::size_t const n = samples.params.size();
  lowered = false;
  // Under a gradation the lowered sizes spread along the curve: the
  // targets are gathered apart and the least floor that keeps the count
  // within `allowed` is kept (floor_to_budget); else they act in place.
  bool const spreads = options.gradation < DBL_MAX;
  dense1D<double, 8> targets;
  if (spreads && !targets.resize(n, DBL_MAX)) return -199;
  dense1D<double, 8>& lowest = spreads ? targets : sizes;
  std::size_t j = 0;
  for (std::size_t e = 0; e < edges; ++e) {
    if (!edge_fails(options, m, e, exact)) continue;
    lowered = true;
    if (samples.chords_are_curve && m.deviation[e] > kFarBeyond * options.chordal_error &&
        options.chordal_error > 0)
      continue;  // kept at its tip by keep_far_failures
    // A tangent that turns by a quarter turn or more over one edge, many
    // times the tolerance, is a cusp of the curve (a stationary point of
    // its parameter): no size takes it below the tolerance, so smaller
    // sizes around it would only multiply nodes. The splits of the edge
    // itself close in on it instead.
    if (options.angular_error > 0 &&
        m.turning[e] > std::fmax(kCuspTolerances * options.angular_error, kQuarterTurn))
      continue;
    double factor = kAimShare;
    if (options.chordal_error > 0 && m.deviation[e] > 0)
      factor = std::fmin(factor, kAimShare * std::sqrt(options.chordal_error / m.deviation[e]));
    if (options.angular_error > 0 && m.turning[e] > 0)
      factor = std::fmin(factor, kAimShare * options.angular_error / m.turning[e]);
    factor = std::fmax(factor, kLeastFactor);
    double const ta = line.params[e], tb = line.params[e + 1];
    // The samples under the edge and the one on either side of it.
    while (j + 1 < n && samples.params[j + 1] <= ta) ++j;
    // A share of the edge's length along the curve, not of its chord: an
    // edge whose ends meet across a loop has a chord near 0, and sizes cut
    // to a share of it would fill the whole loop with nodes. Never 0, which
    // the size law reads as "no limit" (an edge between two nodes on one
    // point).
    double const target = std::fmax(factor * length_under_edge(samples, line, e, j), DBL_MIN);
    for (std::size_t k = j; k < n; ++k) {
      lowest[k] = std::fmin(lowest[k], target);
      if (samples.params[k] >= tb) break;
    }
  }
  if (!lowered) return 0;
  if (spreads) {
    dense1D<double, 8> own;
    if (!own.copy(sizes)) return -199;
    if (!floor_to_budget(samples, options.gradation, closed, own, targets, allowed, sizes))
      return -199;
    return 0;
  }
  if (closed) sizes[0] = sizes[n - 1] = std::fmin(sizes[0], sizes[n - 1]);
  return 0;
}

int split_failing_edges(curve_source const& source, sampled_curve const& samples,
                        curve_line& line, edge_measures& m, curve_options const& options,
                        bool exact, bool& split) {
  std::size_t const edges = m.deviation.size();
  std::size_t const n = samples.params.size();
  int const dim = source.dim();
  curve_line out;
  std::size_t failing = 0;
  for (std::size_t e = 0; e < edges; ++e) failing += edge_fails(options, m, e, exact) ? 1 : 0;
  split = false;
  if (failing == 0) return 0;
  std::size_t const nodes = line.params.size() + failing;
  if (!out.params.reserve(nodes) || !out.sizes.reserve(nodes) || !out.columns.reserve(nodes) ||
      !out.points.resize(static_cast<std::size_t>(dim), nodes))
    return -199;
  dense1D<double, 8> mid_params;
  dense1D<std::size_t, 8> mid_nodes;
  dense1D<unsigned char, 8> was_split(edges, 0);
  if (was_split.size() != edges) return -199;
  std::size_t j = 0, col = 0;
  auto copy_node = [&](double const* p, double t, double h, unsigned int column) {
    (void)out.params.push_back(t);
    (void)out.sizes.push_back(h);
    (void)out.columns.push_back(column);
    for (int i = 0; i < dim; ++i) out.points(i, col) = p[i];
    ++col;
  };
  for (std::size_t e = 0; e < edges; ++e) {
    copy_node(line.points.col(e), line.params[e], line.sizes[e], line.columns[e]);
    if (!edge_fails(options, m, e, exact)) continue;
    double const ta = line.params[e], tb = line.params[e + 1];
    double t = 0.5 * (ta + tb);
    unsigned int column = kNewNode;
    double const* p = nullptr;
    if (source.samples_are_curve()) {
      // A polyline's edge breaks a tolerance only over its inner points:
      // split at one of them, which then is a node of the line.
      while (j + 1 < n && !(samples.params[j] > ta)) ++j;
      bool const too_far = options.chordal_error > 0 && m.deviation[e] > options.chordal_error;
      std::size_t const k = too_far ? farthest_inner_point(samples, line, e, j)
                                    : turning_middle(source, samples, tb, j);
      if (k < n) {
        t = samples.params[k];
        column = samples.chain[k];
        p = samples.pos.col(column);
      }
    }
    // An edge whose parameters no longer differ is as fine as it can be.
    if (!(t > ta && t < tb)) continue;
    double const w = (t - ta) / (tb - ta);
    double const h = interpolate_size(line.sizes[e], line.sizes[e + 1], w);
    if (p == nullptr) {
      if (!mid_params.push_back(t) || !mid_nodes.push_back(col)) return -199;
      p = line.points.col(e);  // put on the curve below
    }
    copy_node(p, t, h, column);
    was_split[e] = 1;
  }
  copy_node(line.points.col(edges), line.params[edges], line.sizes[edges], line.columns[edges]);
  (void)out.points.resize(static_cast<std::size_t>(dim), col);  // shrinks: no storage needed
  split = col > line.params.size();
  if (!split) return 0;

  if (!mid_params.empty()) {
    dense2D<double> at(static_cast<std::size_t>(dim), mid_params.size());
    if (at.cols() != mid_params.size()) return -199;
    source.evaluate(mid_params, at);
    for (std::size_t q = 0; q < mid_nodes.size(); ++q)
      for (int i = 0; i < dim; ++i) out.points(i, mid_nodes[q]) = at(i, q);
  }
  // The measures of the new line: an edge that was not split keeps its
  // own, the two halves of a split one are measured on their own, so a
  // round costs the splits, not the whole line.
  edge_measures next;
  std::size_t const out_edges = col - 1;
  if (!next.deviation.resize(out_edges) || !next.turning.resize(out_edges)) return -199;
  dense2D<double> piece(static_cast<std::size_t>(dim), 3);
  dense1D<double, 8> piece_params(3), piece_dev, piece_turn;
  if (piece.cols() != 3 || piece_params.size() != 3) return -199;
  std::size_t q = 0;  // edge of the new line
  for (std::size_t e = 0; e < edges; ++e, ++q) {
    if (!was_split[e]) {
      next.deviation[q] = m.deviation[e];
      next.turning[q] = m.turning[e];
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      for (int i = 0; i < dim; ++i) piece(static_cast<std::size_t>(i), k) = out.points(static_cast<std::size_t>(i), q + k);
      piece_params[k] = out.params[q + k];
    }
    if (!source.measure_edges(piece, piece_params, piece_dev, piece_turn)) return -199;
    next.deviation[q] = piece_dev[0];
    next.turning[q] = piece_turn[0];
    next.deviation[q + 1] = piece_dev[1];
    next.turning[q + 1] = piece_turn[1];
    ++q;
  }
  m = next;
  line = out;
  return 0;
}

}  // namespace tavix::filum::detail
