// Step "place" under a distribution law: the law, solved for the curve's
// arc length, gives every node's distance along the curve; the cumulative
// arc length turns each distance into a curve parameter, and the step
// "evaluate" then puts the node on the curve there. A kind that integrates
// its arc length (a curve read through an evaluator) gives it at its
// samples, with the speeds between them; for the others it is measured on a
// fine table of their samples.
#include <cmath>
#include <cstddef>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/law_nodes.h"
#include "distribution/detail/distribution_law.h"

namespace tavix::filum::detail {
namespace {

// Sub-steps per sample interval of a smooth curve: the arc length is summed
// over 8 chords and corrected by Richardson's rule from the 4 chords of
// every other point, which leaves an error of order (h / 8)^4 per interval,
// and the distances are turned into parameters on the 8 chords.
constexpr std::size_t kSubSteps = 8;

// The curve as a fine table: parameters and cumulative arc length at
// points of the curve (the samples themselves on a polyline, whose chords
// are the curve), and those points.
struct arc_table {
  dense1D<double, 8> params;
  dense1D<double, 8> length;  // from 0 at the first entry
  dense2D<double> points;
};

double chord(double const* a, double const* b, int dim) { return point_distance(dim, a, b); }

bool build_table(curve_source const& source, sampled_curve const& s, arc_table& t) {
  int const dim = source.dim();
  std::size_t const n = s.params.size();
  std::size_t const steps = s.chords_are_curve ? 1 : kSubSteps;
  std::size_t const m = (n - 1) * steps + 1;
  if (!t.params.resize(m) || !t.length.resize(m) ||
      !t.points.resize(static_cast<std::size_t>(dim), m))
    return false;
  for (std::size_t k = 0; k + 1 < n; ++k)
    for (std::size_t i = 0; i < steps; ++i)
      t.params[k * steps + i] = s.params[k] + (s.params[k + 1] - s.params[k]) *
                                                  (static_cast<double>(i) / steps);
  t.params[m - 1] = s.params[n - 1];
  if (s.chords_are_curve) {
    for (std::size_t k = 0; k < n; ++k)
      for (int i = 0; i < dim; ++i)
        t.points(static_cast<std::size_t>(i), k) = s.pos(static_cast<std::size_t>(i), s.chain[k]);
  } else {
    source.evaluate(t.params, t.points);
  }
  t.length[0] = 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    std::size_t const a = k * steps;
    double fine = 0;
    double coarse = 0;
    for (std::size_t i = 0; i < steps; ++i) fine += chord(t.points.col(a + i), t.points.col(a + i + 1), dim);
    for (std::size_t i = 0; i + 1 < steps; i += 2)
      coarse += chord(t.points.col(a + i), t.points.col(a + i + 2), dim);
    // Chords fall short by a term of order h^2: halving them takes a
    // quarter of it, so (16 fine - coarse) / 15 holds the interval's arc.
    double const arc = steps == 1 ? fine : fine + (fine - coarse) / 15;
    double const scale = fine > 0 ? arc / fine : 0;
    for (std::size_t i = 0; i < steps; ++i)
      t.length[a + i + 1] =
          t.length[a + i] + scale * chord(t.points.col(a + i), t.points.col(a + i + 1), dim);
  }
  return true;
}

// Each distance of `x` (from the first sample) as a parameter by the
// integrated arc length of the samples; the points are left to the step
// "evaluate" and hold the sample before them until then.
void place_by_integrated_arc(sampled_curve const& s, dense1D<double, 8> const& x, int dim,
                             curve_line& line) {
  std::size_t const n = s.params.size();
  std::size_t q = 0;  // the distances grow: a cursor that only moves forward
  for (std::size_t j = 0; j < x.size(); ++j) {
    double const target = s.arc[0] + x[j];
    while (q + 2 < n && s.arc[q + 1] < target) ++q;
    line.params[j] = parameter_at_arc(s, q, target);
    for (int i = 0; i < dim; ++i) {
      std::size_t const r = static_cast<std::size_t>(i);
      line.points(r, j) = s.pos(r, s.chain[q]);
    }
  }
}

// Each distance of `x` as a parameter and a point by the fine table.
void place_by_table(arc_table const& table, dense1D<double, 8> const& x, int dim,
                    curve_line& line) {
  std::size_t const rows = table.params.size();
  std::size_t k = 0;  // the distances grow: a cursor that only moves forward
  for (std::size_t j = 0; j < x.size(); ++j) {
    double const s = x[j];
    while (k + 2 < rows && table.length[k + 1] < s) ++k;
    double const span = table.length[k + 1] - table.length[k];
    double const w = span > 0 ? std::fmin(1.0, std::fmax(0.0, (s - table.length[k]) / span)) : 0;
    line.params[j] = table.params[k] + w * (table.params[k + 1] - table.params[k]);
    for (int i = 0; i < dim; ++i) {
      std::size_t const r = static_cast<std::size_t>(i);
      line.points(r, j) = table.points(r, k) + w * (table.points(r, k + 1) - table.points(r, k));
    }
  }
}

}  // namespace

int place_law_nodes(curve_source const& source, sampled_curve const& samples,
                    curve_options const& options, curve_line& line) {
  bool const integrated = !samples.arc.empty();
  arc_table table;
  if (!integrated && !build_table(source, samples, table)) return -199;
  double const total = integrated ? samples.arc[samples.arc.size() - 1] - samples.arc[0]
                                  : table.length[table.length.size() - 1];

  solved_distribution solved;
  int const st = solve_distribution(options.law, total, solved);
  if (st != 0) return st;
  std::size_t const cells = static_cast<std::size_t>(solved.cells());
  bool const closed = source.closed();
  if (closed && cells < 3) return law_bad_count;  // fewer cells fold the loop onto itself
  dense1D<double, 8> x;
  int const filled = fill_distinct(solved, total, x);
  if (filled != 0) return filled;

  int const dim = source.dim();
  std::size_t const nodes = cells + 1;
  line.params.clear();
  line.sizes.clear();
  line.columns.clear();
  line.points.clear();
  if (!line.params.resize(nodes) || !line.sizes.resize(nodes) || !line.columns.resize(nodes) ||
      !line.points.resize(static_cast<std::size_t>(dim), nodes))
    return -199;
  if (integrated)
    place_by_integrated_arc(samples, x, dim, line);
  else
    place_by_table(table, x, dim, line);
  for (std::size_t j = 0; j < nodes; ++j) {
    line.columns[j] = kNewNode;
    // The node's size: the mean of the cells on either side of it.
    double const before = j > 0 ? x[j] - x[j - 1] : x[1] - x[0];
    double const after = j < cells ? x[j + 1] - x[j] : x[cells] - x[cells - 1];
    line.sizes[j] = 0.5 * (before + after);
  }
  // The ends are the curve's own: its first point, and its last (or the
  // seam again when closed), at their exact parameters.
  std::size_t const end_point = closed ? 0 : source.point_count() - 1;
  std::size_t const a = sample_of_point(samples, 0);
  std::size_t const b = sample_of_point(samples, point_entries(samples) - 1);
  line.params[0] = samples.params[a];
  line.params[cells] = samples.params[b];
  for (int i = 0; i < dim; ++i) {
    std::size_t const r = static_cast<std::size_t>(i);
    line.points(r, 0) = samples.pos(r, samples.chain[a]);
    line.points(r, cells) = samples.pos(r, samples.chain[b]);
  }
  line.columns[0] = source.point_column(0);
  line.columns[cells] = source.point_column(end_point);
  line.law = report_distribution(solved, x.data());
  return 0;
}

}  // namespace tavix::filum::detail
