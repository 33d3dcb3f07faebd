// mesh_curve: the curve front end's driver. It reads as its steps: sample
// the curve, size the samples, limit the sizes, place the nodes, put them
// on the curve, verify the tolerances edge by edge (mending what fails),
// report, and only then write the caller's outputs.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "curves/detail/pipeline.h"
#include "kernel/geometry.h"

namespace tavix::filum {
namespace {

using detail::curve_line;
using detail::sampled_curve;
using detail::curve_source;
using detail::edge_measures;

// Rounds of smaller sizes under failing edges before edges are split
// directly: each round mends most failures while keeping the sizes
// smooth; what is left after a few rounds is rare and local.
constexpr int kResizeRounds = 4;
// Smaller sizes mend a failing edge only where the curve is smooth at its
// scale; where a round leaves as many failures as before, or has already
// multiplied the nodes by this factor, the curve hides something sizes do
// not reach (a cusp, a hairpin), and the splits of the failing edges take
// over, which add nodes only there.
constexpr std::size_t kResizeGrowth = 8;
// Splits of a smooth curve's failing edges: each halves an edge's
// parameter span, and 64 halvings take any span below rounding. A
// polyline's splits put an input point into the line each time, so they
// end after at most as many rounds as it has points.
constexpr int kSmoothSplitRounds = 64;

bool has_tolerance(curve_options const& o) { return o.chordal_error > 0 || o.angular_error > 0; }

// The turn limits read the curve's curvature and the turning between its
// samples.
bool asks_turning(curve_options const& o) { return o.relative_sag > 0 || o.angular_error > 0; }

bool measure(curve_source const& source, curve_line const& line, edge_measures& m) {
  return source.measure_edges(line.points, line.params, m.deviation, m.turning);
}

// Places the nodes, puts them on the curve and mends every edge that
// breaks a tolerance: first by smaller sizes under it, then by splits.
int place_and_verify(curve_source const& source, sampled_curve const& samples,
                     dense1D<double, 8>& sizes, dense1D<std::size_t, 8>& kept,
                     curve_options const& options, curve_line& line, edge_measures& m) {
  bool const closed = source.closed();
  bool const exact = source.samples_are_curve();
  std::size_t first_nodes = 0, failures_before = static_cast<std::size_t>(-1);
  for (int round = 0;; ++round) {
    int status = detail::place_nodes(source, samples, sizes, kept, options, line);
    if (status != 0) return status;
    if (!detail::evaluate_nodes(source, line) || !measure(source, line, m)) return -199;
    if (!has_tolerance(options) || round == kResizeRounds) break;
    std::size_t failures = 0;
    for (std::size_t e = 0; e < m.deviation.size(); ++e)
      failures += detail::edge_fails(options, m, e, exact) ? 1 : 0;
    if (round == 0) first_nodes = line.params.size();
    if (failures == 0 || failures >= failures_before ||
        line.params.size() > kResizeGrowth * first_nodes)
      break;
    failures_before = failures;
    bool added = false;
    status = detail::keep_far_failures(samples, line, m, options, kept, added);
    if (status != 0) return status;
    bool lowered = false;
    double const allowed = static_cast<double>(kResizeGrowth * first_nodes);
    status = detail::lower_sizes_at_failures(samples, line, m, options, closed, exact, allowed,
                                             sizes, lowered);
    if (status != 0) return status;
    if (!lowered && !added) break;
  }
  if (!has_tolerance(options)) return 0;
  for (int round = 0; exact || round < kSmoothSplitRounds; ++round) {
    bool split = false;
    int const status = detail::split_failing_edges(source, samples, line, m, options, exact, split);
    if (status != 0) return status;
    if (!split) break;
  }
  return 0;
}

// Writes the line into the caller's outputs: room for everything first, so
// that a failure leaves every output as it was.
int commit(dense2D<double>& pos, curve_line const& line, bool closed, curve_report const& report,
           curve_mesh& result) {
  std::size_t const m = line.params.size();
  std::size_t const rows = pos.rows();
  std::size_t const p = pos.cols();
  // A closed line's last node is its seam again: the first node's column,
  // new or not, and never a second copy of it.
  auto is_seam_again = [&](std::size_t j) { return closed && j + 1 == m && m > 1; };
  std::size_t fresh = 0;
  for (std::size_t j = 0; j < m; ++j)
    fresh += line.columns[j] == detail::kNewNode && !is_seam_again(j) ? 1 : 0;
  if (fresh > std::numeric_limits<unsigned int>::max() - p) return -199;
  std::size_t const edges = m - 1;
  std::size_t const e0 = result.edges.cols();
  if (!pos.reserve(rows, p + fresh) || !result.nodes.reserve(result.nodes.size() + m) ||
      !result.params.reserve(result.params.size() + m) ||
      !result.sizes.reserve(result.sizes.size() + m) || !result.edges.reserve(2, e0 + edges))
    return -199;
  (void)pos.resize(rows, p + fresh);
  (void)result.edges.resize(2, e0 + edges);
  std::size_t next = p;
  std::size_t const n0 = result.nodes.size();
  for (std::size_t j = 0; j < m; ++j) {
    unsigned int column = is_seam_again(j) ? result.nodes[n0] : line.columns[j];
    if (column == detail::kNewNode) {
      column = static_cast<unsigned int>(next++);
      for (std::size_t i = 0; i < rows; ++i) pos(i, column) = line.points(i, j);
    }
    (void)result.nodes.push_back(column);
    (void)result.params.push_back(line.params[j]);
    (void)result.sizes.push_back(line.sizes[j]);
  }
  for (std::size_t e = 0; e < edges; ++e) {
    result.edges(0, e0 + e) = result.nodes[n0 + e];
    result.edges(1, e0 + e) = result.nodes[n0 + e + 1];
  }
  result.closed = closed;
  result.report = report;
  return 0;
}

}  // namespace

namespace detail {

int make_curve_source(dense2D<double> const& pos, curve const& c,
                      std::unique_ptr<curve_source>& source) {
  return c.kind == curve_kind::polyline ? make_polyline_source(pos, c, source)
                                        : make_spline_source(pos, c, source);
}

}  // namespace detail

int mesh_curve(dense2D<double>& pos, curve const& c, curve_options const& options,
               curve_mesh& result) {
  if (pos.rows() != 2 && pos.rows() != 3) return -1;
  std::unique_ptr<curve_source> source;
  int const status = detail::make_curve_source(pos, c, source);
  if (status != 0) return status;
  return detail::mesh_curve_source(pos, *source, c.indices.size(), options, result);
}

namespace detail {

bool chordal_error_resolvable(sampled_curve const& s, double chordal_error) {
  double largest = 0;
  for (std::size_t j = 0; j < s.chain.size(); ++j)
    for (std::size_t i = 0; i < s.pos.rows(); ++i)
      largest = std::fmax(largest, std::fabs(s.pos(i, s.chain[j])));
  return resolvable_tolerance(chordal_error, largest);
}

int commit_line(dense2D<double>& pos, curve_line const& line, bool closed,
                curve_report const& report, curve_mesh& result) {
  return commit(pos, line, closed, report, result);
}

int mesh_curve_source(dense2D<double>& pos, curve_source const& source, std::size_t entries,
                      curve_options const& options, curve_mesh& result) {
  int status = check_options(options, source, entries);
  if (status != 0) return status;
  if (result.edges.cols() > 0 && result.edges.rows() != 2) return -4;

  sampled_curve samples;
  if (!source.sample(samples, !options.metrics.empty()))
    return source.failure() != 0 ? source.failure() : -199;
  if (source.failure() != 0) return source.failure();
  if (asks_turning(options) && !source.sample_turning(samples)) return -199;
  if (!chordal_error_resolvable(samples, options.chordal_error)) return curve_option_status(8);
  dense1D<double, 8> sizes;
  status = size_samples(source, samples, options, sizes);
  if (status != 0) return status;
  if (!limit_sizes(samples, options, source.closed(), sizes)) return -199;
  dense1D<std::size_t, 8> kept;
  if (!kept_samples(source, samples, options, kept)) return -199;

  curve_line line;
  edge_measures m;
  status = place_and_verify(source, samples, sizes, kept, options, line, m);
  if (status != 0) return status;
  curve_report report;
  if (!report_mesh(source.dim(), source.closed(), line, m, report)) return -199;
  if (source.failure() != 0) return source.failure();
  return commit(pos, line, source.closed(), report, result);
}

}  // namespace detail

}  // namespace tavix::filum
