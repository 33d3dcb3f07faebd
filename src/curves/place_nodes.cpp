// Steps "place" and "evaluate": the nodes of every piece between kept
// points, placed by the line mesher's placement core over the sizes of the
// samples, then put on the curve at their parameters.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "curves/detail/law_nodes.h"
#include "curves/detail/pipeline.h"
#include "kernel/geometry.h"
#include "line/detail/placement.h"

namespace tavix::filum::detail {
namespace {

constexpr unsigned kAnyCount = std::numeric_limits<unsigned>::max();
// Slopes of an interval's arc length over its parameter are capped far
// below where their squares would overflow: at this slope all but a share
// of 1e-50 of the interval's arc lies within its first or last 1e-50 of
// parameter already.
constexpr double kSteepestArcSlope = 1e50;
// A closed curve of fewer elements folds onto itself.
constexpr unsigned kClosedLeastElements = 3;

// One placement of a piece: its measured length and its new nodes.
struct piece_nodes {
  dense2D<double> pos;
  dense1D<double, 8> sizes;
  dense1D<double, 8> params;
};

// A size shifted by 2^shift; "no limit" (DBL_MAX) stays what it is.
double shifted_size(double h, int shift) { return h == DBL_MAX ? h : std::ldexp(h, shift); }

// Below this magnitude a piece's lengths over the "no limit" size DBL_MAX
// are subnormal numbers that keep fewer than 30 bits: nodes placed at
// equal steps of such measures would move with the unit of the curve.
constexpr double kSubnormalMeasures = 0x1p-20;

// The binary exponent by which a piece of coordinates up to `largest`, with
// sizes h, is placed: 0 (in place) unless the squares of its differences
// leave the range of doubles, or it is so small that its measures under a
// size "no limit" lose their precision; then the exponent that brings it
// to [0.5, 1).
int placement_shift(double largest, dense1D<double, 8> const& h) {
  int shift = square_shift(largest);
  bool unlimited = false;
  double largest_size = 0, least_size = DBL_MAX;
  for (std::size_t k = 0; k < h.size(); ++k) {
    if (h[k] == DBL_MAX) {
      unlimited = true;
    } else {
      largest_size = std::fmax(largest_size, h[k]);
      least_size = std::fmin(least_size, h[k]);
    }
  }
  if (shift == 0 && largest < kSubnormalMeasures && unlimited) shift = unit_shift(largest);
  // A tiny piece near the origin with ordinary sizes: the shift stops where
  // its largest size would overflow (the piece is then near 1 or larger,
  // which its measures need).
  if (shift > 0 && largest_size > 0) {
    int const headroom = std::ilogb(DBL_MAX) - std::ilogb(largest_size) - 2;
    shift = std::min(shift, std::max(headroom, 0));
  }
  // And a huge piece's shift down stops where its least size would leave
  // the normal range.
  if (shift < 0 && least_size > 0 && least_size < DBL_MAX) {
    int const room = std::ilogb(least_size) - std::ilogb(DBL_MIN) - 2;
    shift = std::max(shift, -std::max(room, 0));
  }
  return shift;
}

// Largest magnitude of the coordinates of the chain `order` of pos.
double largest_coordinate(dense2D<double> const& pos, dense1D<unsigned int, 8> const& order) {
  double largest = 0;
  for (std::size_t k = 0; k < order.size(); ++k)
    for (std::size_t i = 0; i < pos.rows(); ++i) {
      double const x = std::fabs(pos(i, order[k]));
      largest = x > largest ? x : largest;
    }
  return largest;
}

// A piece whose length `span` lies in this range squares its differences
// within the range of doubles and measures them against "no limit" to
// full precision: its coordinates need not be looked at.
bool ordinary_span(double span) { return span >= kSubnormalMeasures && span <= 1e150; }

// The placement core on the chain `order` of columns of `pos`, of length
// `span` along its parameters, measured by the sizes h. The core squares
// the differences of the coordinates: where they lie beyond 1e150 or
// below 1e-150, the piece is placed shifted by a power of two with its
// sizes (placement_shift), and its nodes and sizes are shifted back, which
// is exact.
double place_on_chain(dense2D<double> const& pos, dense1D<unsigned int, 8> const& order,
                      dense1D<double, 8> const& params, dense1D<double, 8> const& h,
                      double span, bool even, unsigned lo, unsigned hi, piece_nodes& out,
                      int& status) {
  auto core = [&](dense2D<double> const& p, dense1D<unsigned int, 8> const& c,
                  dense1D<double, 8> const& sizes) {
    return p.rows() == 2 ? place_line_nodes<2>(p, c, params, sizes, even, lo, hi, out.pos,
                                               out.sizes, out.params, status)
                         : place_line_nodes<3>(p, c, params, sizes, even, lo, hi, out.pos,
                                               out.sizes, out.params, status);
  };
  if (ordinary_span(span)) return core(pos, order, h);
  int const shift = placement_shift(largest_coordinate(pos, order), h);
  if (shift == 0) return core(pos, order, h);
  std::size_t const n = order.size(), rows = pos.rows();
  dense2D<double> moved(rows, n);
  dense1D<unsigned int, 8> identity(n);
  dense1D<double, 8> sizes(n);
  if (moved.cols() != n || identity.size() != n || sizes.size() != n) {
    status = placement_no_storage;
    return 0;
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < rows; ++i) moved(i, k) = std::ldexp(pos(i, order[k]), shift);
    identity[k] = static_cast<unsigned int>(k);
    sizes[k] = shifted_size(h[k], shift);
  }
  double const measure = core(moved, identity, sizes);
  for (std::size_t j = 0; j < out.pos.cols(); ++j) {
    for (std::size_t i = 0; i < rows; ++i) out.pos(i, j) = std::ldexp(out.pos(i, j), -shift);
    out.sizes[j] = shifted_size(out.sizes[j], -shift);
  }
  return measure;
}

int place_piece(sampled_curve const& s, dense1D<double, 8> const& sizes, std::size_t a,
                std::size_t b, bool even, unsigned lo, unsigned hi, piece_nodes& out,
                double& measure) {
  std::size_t const n = b - a + 1;
  dense1D<unsigned int, 8> const chain = s.chain.sub_vector(a, n);
  dense1D<double, 8> const params = s.params.sub_vector(a, n);
  dense1D<double, 8> const h = sizes.sub_vector(a, n);
  int status = placement_ok;
  if (!s.arc.empty()) {
    // The curve's own length: the samples laid out along a straight line at
    // their arc lengths, where the placement core measures them exactly
    // (the nodes it places there are put on the curve afterwards).
    std::size_t const rows = s.pos.rows();
    dense2D<double> along(rows, n, 0.0);
    dense1D<unsigned int, 8> order(n);
    if (along.cols() != n || order.size() != n) return -199;
    for (std::size_t k = 0; k < n; ++k) {
      along(0, k) = s.arc[a + k] - s.arc[a];
      order[k] = static_cast<unsigned int>(k);
    }
    measure = place_on_chain(along, order, params, h, along(0, n - 1), even, lo, hi, out, status);
    if (status != placement_ok) return -199;
    // Each node's parameter at its arc length: the core interpolates the
    // parameter linearly between samples, where the speed varies.
    std::size_t q = a;
    for (std::size_t j = 0; j < out.params.size(); ++j) {
      double const target = s.arc[a] + out.pos(0, j);
      while (q + 1 < b && s.arc[q + 1] < target) ++q;
      out.params[j] = parameter_at_arc(s, q, target);
    }
    return 0;
  }
  measure = place_on_chain(s.pos, chain, params, h, params[n - 1] - params[0], even, lo, hi, out,
                           status);
  return status == placement_ok ? 0 : -199;
}

// Shares `total` elements among pieces in proportion to their measured
// lengths (at least `unit` each, multiples of `unit`), by largest
// remainders. `counts` and `order` have one entry per piece.
void share_count(dense1D<double, 8> const& measures, std::uint64_t total, unsigned unit,
                 dense1D<std::uint64_t, 8>& counts, dense1D<std::size_t, 8>& order) {
  std::size_t const p = measures.size();
  double sum = 0;
  for (std::size_t i = 0; i < p; ++i) sum += measures[i];
  auto ideal = [&](std::size_t i) {
    return sum > 0 ? static_cast<double>(total) * measures[i] / sum
                   : static_cast<double>(total) / static_cast<double>(p);
  };
  std::uint64_t given = 0;
  for (std::size_t i = 0; i < p; ++i) {
    auto const units = static_cast<std::uint64_t>(std::floor(ideal(i) / unit));
    counts[i] = std::max<std::uint64_t>(unit, units * unit);
    given += counts[i];
    order[i] = i;
  }
  auto remainder = [&](std::size_t i) { return ideal(i) - static_cast<double>(counts[i]); };
  // Most deserving first: the largest remainder gains, the smallest loses.
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return remainder(x) > remainder(y); });
  // Flooring loses less than one unit per piece, so one round gives back
  // what is missing; the least of one unit per piece is taken back from
  // the pieces above it, round after round, until none is left to give.
  for (std::size_t r = 0; given < total; r = (r + 1) % p) {
    counts[order[r]] += unit;
    given += unit;
  }
  for (bool lowered = true; given > total && lowered;) {
    lowered = false;
    for (std::size_t r = p; r-- > 0 && given > total;) {
      if (counts[order[r]] <= unit) continue;
      counts[order[r]] -= unit;
      given -= unit;
      lowered = true;
    }
  }
}

// Room for `needed` nodes in every array of the line, at least doubling
// what it holds, so that gathering piece after piece copies each node a
// bounded number of times.
bool reserve_nodes(curve_line& line, std::size_t needed, int dim) {
  std::size_t const have = line.points.capacity_cols();
  if (needed <= have && needed <= line.params.capacity()) return true;
  std::size_t const room = std::max(needed, 2 * line.params.size());
  return line.params.reserve(room) && line.sizes.reserve(room) && line.columns.reserve(room) &&
         line.points.reserve(static_cast<std::size_t>(dim), room);
}

bool append_node(curve_line& line, double t, double h, double const* p, int dim,
                 unsigned int column) {
  std::size_t const j = line.points.cols();
  if (!line.params.push_back(t) || !line.sizes.push_back(h) || !line.columns.push_back(column) ||
      !line.points.resize(static_cast<std::size_t>(dim), j + 1))
    return false;
  for (int i = 0; i < dim; ++i) line.points(i, j) = p[i];
  return true;
}

}  // namespace

// Within an interval the share y of its arc length is modelled over the
// share u of its parameter span by the rational quadratic
//   y(u) = (u^2 + v0 u (1 - u)) / (1 + (v0 + v1 - 2) u (1 - u)),
// which meets both samples with their speeds as slopes (v0, v1 without
// units). Its slope is a positive sum of v1 u^2, 2 u (1 - u) and
// v0 (1 - u)^2 over a square, so it rises for any speeds, however uneven
// (a cubic through the same data rises for sure only while both slopes
// stay within 3; beyond, it can turn back, and the nodes inside the
// interval then come out of order). It is exactly the
// arc of a straight rational piece, whose speed goes as the inverse square
// of a linear function of the parameter, and its inverse is a root of a
// quadratic, taken in the form that does not cancel.
double parameter_at_arc(sampled_curve const& s, std::size_t q, double target) {
  double const t0 = s.params[q], t1 = s.params[q + 1];
  double const s0 = s.arc[q], s1 = s.arc[q + 1];
  double const dt = t1 - t0, ds = s1 - s0;
  if (!(ds > 0) || !(dt > 0)) return t0;
  double const y = std::fmin(std::fmax((target - s0) / ds, 0.0), 1.0);
  double const arriving = s.arriving_speeds.empty() ? s.speeds[q + 1] : s.arriving_speeds[q + 1];
  auto slope = [&](double speed) {
    return std::fmin(std::fmax(speed * dt / ds, 0.0), kSteepestArcSlope);
  };
  double const v0 = slope(s.speeds[q]), v1 = slope(arriving);
  // y(u) = y reads a u^2 + b u - y = 0; a > 0 wherever b < 0.
  double const c = v0 + v1 - 2;
  double const a = 1 - v0 + c * y, b = v0 - c * y;
  double const root = std::sqrt(std::fmax(b * b + 4 * a * y, 0.0));
  double const u = b >= 0 ? (b + root > 0 ? 2 * y / (b + root) : y) : (root - b) / (2 * a);
  return t0 + dt * std::fmin(std::fmax(u, 0.0), 1.0);
}

bool kept_samples(curve_source const& source, sampled_curve const& samples,
                  curve_options const& options, dense1D<std::size_t, 8>& kept) {
  std::size_t const points = source.point_count();
  std::size_t const last = point_entries(samples) - 1;  // the end, or the seam again
  kept.clear();
  if (!kept.push_back(0)) return false;
  // A point where the curve turns by more than the angular tolerance must
  // be a node, since every edge across it would break the tolerance.
  double const corner = options.angular_error > 0
                            ? std::fmin(options.feature_angle, options.angular_error)
                            : options.feature_angle;
  if (corner < DBL_MAX || source.points_are_nodes()) {
    for (std::size_t k = 1; k < points; ++k)
      if ((source.points_are_nodes() || source.point_turning(k) > corner) && !kept.push_back(k))
        return false;
  }
  std::size_t const first_position = source.point_position(0);
  for (std::size_t i = 0; i < options.keep.size(); ++i) {
    // In range (checked with the options); the seam given twice is point 0.
    std::size_t const k = options.keep[i] - first_position;
    if (!kept.push_back(source.closed() ? k % points : k)) return false;
  }
  if (!kept.push_back(last)) return false;
  std::sort(kept.begin(), kept.end());
  auto const unique = static_cast<std::size_t>(std::unique(kept.begin(), kept.end()) - kept.begin());
  (void)kept.resize(unique);
  return true;
}

int place_nodes(curve_source const& source, sampled_curve const& samples,
                dense1D<double, 8> const& sizes, dense1D<std::size_t, 8> const& kept,
                curve_options const& options, curve_line& line) {
  if (options.law.kind != law_kind::sizes) return place_law_nodes(source, samples, options, line);
  std::size_t const pieces = kept.size() - 1;
  std::size_t const points = source.point_count();
  int const dim = source.dim();
  unsigned const unit = options.even ? 2 : 1;
  unsigned nefs_min = options.nefs_min;
  if (source.closed() && nefs_min < kClosedLeastElements) nefs_min = kClosedLeastElements;
  dense1D<double, 8> measures(pieces);
  if (measures.size() != pieces) return -199;
  piece_nodes placed;

  // Places every piece, with a count each when `counts` is given, and
  // gathers the line: each kept point (a caller's column) and the new
  // nodes after it.
  auto place_all = [&](dense1D<std::uint64_t, 8> const* counts, std::uint64_t& total) {
    line.params.clear();
    line.sizes.clear();
    line.columns.clear();
    line.points.clear();
    total = 0;
    for (std::size_t i = 0; i <= pieces; ++i) {
      std::size_t const a = sample_of_point(samples, kept[i]);
      if (!append_node(line, samples.params[a], sizes[a], samples.pos.col(samples.chain[a]), dim,
                       source.point_column(kept[i] % points)))
        return -199;
      if (i == pieces) break;
      std::size_t const b = sample_of_point(samples, kept[i + 1]);
      // Kept points that coincide to rounding (a run of duplicates, a
      // step below the least double) bound a piece of no length: it is
      // one edge, since nodes inside it would have no place to go.
      if (pieces > 1 && !(samples.params[b] > samples.params[a])) {
        measures[i] = 0;
        total += 1;
        continue;
      }
      bool even = options.even;
      unsigned lo = pieces == 1 ? nefs_min : 1;
      unsigned hi = pieces == 1 ? options.nefs_max : kAnyCount;
      if (counts) {
        if ((*counts)[i] > kAnyCount) return -199;
        lo = hi = static_cast<unsigned>((*counts)[i]);
        even = false;
      }
      int const status = place_piece(samples, sizes, a, b, even, lo, hi, placed, measures[i]);
      if (status != 0) return status;
      total += placed.pos.cols() + 1;
      if (!reserve_nodes(line, line.params.size() + placed.pos.cols() + 1, dim)) return -199;
      for (std::size_t j = 0; j < placed.pos.cols(); ++j)
        if (!append_node(line, placed.params[j], placed.sizes[j], placed.pos.col(j), dim, kNewNode))
          return -199;
    }
    return 0;
  };

  std::uint64_t total = 0;
  int status = place_all(nullptr, total);
  if (status != 0 || pieces == 1) return status;
  std::uint64_t wanted = std::min<std::uint64_t>(std::max<std::uint64_t>(total, nefs_min),
                                                 options.nefs_max);
  if (options.even && wanted % 2 == 1) ++wanted;
  if (wanted == total) return 0;
  dense1D<std::uint64_t, 8> counts(pieces);
  dense1D<std::size_t, 8> order(pieces);
  if (counts.size() != pieces || order.size() != pieces) return -199;
  share_count(measures, wanted, unit, counts, order);
  return place_all(&counts, total);
}
bool evaluate_nodes(curve_source const& source, curve_line& line) {
  if (source.samples_are_curve()) return true;
  std::size_t const m = line.params.size();
  dense2D<double> at(line.points.rows(), m);
  if (at.cols() != m) return false;
  source.evaluate(line.params, at);
  for (std::size_t j = 0; j < m; ++j)
    if (line.columns[j] == kNewNode)
      for (std::size_t i = 0; i < at.rows(); ++i) line.points(i, j) = at(i, j);
  return true;
}

}  // namespace tavix::filum::detail
