// Adaptive Gauss-Kronrod (7-15) quadrature of a curve's speed, batched by
// level: all intervals still open are evaluated in one call of the curve.
#include "nurbs/detail/arc_length.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frame/status.h"
#include "kernel/geometry.h"

namespace tavix::filum::detail {
namespace {

// Abscissae of the 15-point Kronrod rule on [-1, 1] (the positive half and
// the centre), its weights, and the weights of the embedded 7-point Gauss
// rule at the odd abscissae.
constexpr double kXgk[8] = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr double kWgk[8] = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kWg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                           0.381830050505118944950369775488975,
                           0.417959183673469387755102040816327};
constexpr std::size_t kNodes = 15;
// Parameters evaluated per interval: its start, the rule's nodes, its end.
constexpr std::size_t kSamples = kNodes + 2;

/// Node q (0 .. 14) of the rule on [lo, hi], kept inside it: on an
/// interval a few units in the last place wide the rounded centre may sit
/// on an end.
double node(double lo, double hi, std::size_t q) {
  double const c = 0.5 * (lo + hi);
  double const r = 0.5 * (hi - lo);
  if (q < 7) return std::max(lo, c - r * kXgk[q]);
  if (q == 7) return c;
  return std::min(hi, c + r * kXgk[14 - q]);
}

/// |d| without overflow of the squares: a steep curve's finite derivative
/// components may square past DBL_MAX.
double speed(double const* d, int dim) {
  return dim == 3 ? std::hypot(d[0], d[1], d[2]) : std::hypot(d[0], d[1]);
}

/// Largest coordinate magnitude among n values.
double largest_magnitude(double const* v, std::size_t n) {
  double m = 0;
  for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

struct Rule {
  double kronrod, gauss;
};

/// True when the tangent turns back between two neighbours among the k
/// derivatives `d` (dim values each): the curve stops and reverses there,
/// its speed has a kink that the rules' nodes may straddle unseen (a
/// reversal between an end and the outermost node hides a whole stretch).
bool reverses(double const* d, std::size_t k, int dim) {
  std::size_t const n = static_cast<std::size_t>(dim);
  for (std::size_t j = 0; j + 1 < k; ++j) {
    double dot = 0;
    for (std::size_t i = 0; i < n; ++i) dot += d[n * j + i] * d[n * (j + 1) + i];
    if (dot < 0) return true;
  }
  return false;
}

/// True when the speed steps between an interval's end and its outermost
/// node (`v` the speeds at the end, that node and the next one in) by more
/// than twice the step to the next node, which is five times as far away,
/// and that step over the `gap` could hide more than `allowed`: a kink of
/// the speed there (the curve stops, or starts) that no node of the rules
/// sees.
bool hidden_step(double const* v, double gap, double allowed) {
  double const step = std::fabs(v[0] - v[1]);
  return step > 2 * std::fabs(v[1] - v[2]) && step * gap > allowed;
}

/// Length of the polyline through an interval's k evaluated points (dim
/// coordinates each, in parameter order): no curve through them is shorter.
double inscribed_length(double const* p, std::size_t k, int dim) {
  std::size_t const n = static_cast<std::size_t>(dim);
  double sum = 0;
  for (std::size_t j = 0; j + 1 < k; ++j) sum += scaled_distance(p + n * j, p + n * (j + 1), n);
  return sum;
}

/// Both rules on [lo, hi] from the speeds at its 15 nodes.
Rule integrate(double lo, double hi, double const* v) {
  double const r = 0.5 * (hi - lo);
  double k = kWgk[7] * v[7];
  double g = kWg[3] * v[7];
  for (std::size_t q = 0; q < 7; ++q) {
    double const pair = v[q] + v[14 - q];
    k += kWgk[q] * pair;
    if (q % 2 == 1) g += kWg[q / 2] * pair;
  }
  return Rule{k * r, g * r};
}

/// The error of the Kronrod result: the difference of the two rules
/// overstates it by orders of magnitude on a smooth speed, so it is scaled
/// as in QUADPACK, (200 |K - G| / K)^1.5 K, and never above |K - G| itself
/// once that is large.
double error_estimate(Rule const& r) {
  double const diff = std::fabs(r.kronrod - r.gauss);
  double const k = std::fabs(r.kronrod);
  if (!(k > 0)) return diff;
  return std::min(diff, k * std::pow(200 * diff / k, 1.5));
}

}  // namespace

int piece_lengths(CurveEvaluation& curve, double const* cuts, std::size_t n_cuts,
                  dense1D<double, 8>& lengths) {
  std::size_t const pieces = n_cuts - 1;
  int const dim = curve.dim();
  double const domain = curve.last() - curve.first();
  if (!lengths.resize(pieces, 0.0)) return status::out_of_memory;
  for (std::size_t i = 0; i < pieces; ++i) lengths[i] = 0;

  // The open intervals of this level, and of the next.
  dense1D<double, 8> lo, hi, next_lo, next_hi;
  dense1D<unsigned, 8> piece, next_piece;
  dense1D<double, 8> t, pts, der, speeds;
  if (!lo.reserve(pieces) || !hi.reserve(pieces) || !piece.reserve(pieces))
    return status::out_of_memory;
  for (std::size_t i = 0; i < pieces; ++i) {
    (void)lo.push_back(cuts[i]);
    (void)hi.push_back(cuts[i + 1]);
    (void)piece.push_back(static_cast<unsigned>(i));
  }
  bool const differences = !curve.curve().has_derivatives();
  double const tolerance = differences ? kDifferencedLengthTolerance : kLengthTolerance;
  // Differences spread a kink of the speed over their step on either side:
  // a rule may then fall short of the polyline through its points by the
  // speed times that spread without having missed anything.
  double const spread = differences ? 2 * kDifferenceStep * domain : 0;
  double accepted = 0;
  // The curve's coordinates are known to their rounding only, so a length
  // below a few units of it is noise: a point's derivatives are rounding,
  // not zero, and no bisection meets an error relative to such a length.
  double extent = 0;
  std::size_t refined = pieces;
  while (!lo.empty()) {
    std::size_t const k = lo.size();
    if (!t.resize(k * kSamples) || !pts.resize(k * kSamples * dim) ||
        !der.resize(k * kSamples * dim) || !speeds.resize(k * kSamples))
      return status::out_of_memory;
    for (std::size_t i = 0; i < k; ++i) {
      double* ti = t.data() + i * kSamples;
      ti[0] = lo[i];
      for (std::size_t q = 0; q < kNodes; ++q) ti[1 + q] = node(lo[i], hi[i], q);
      ti[kSamples - 1] = hi[i];
    }
    int const s = curve.points_and_derivatives(t.data(), k * kSamples, pts.data(), der.data());
    if (s != status::ok) return s;
    for (std::size_t j = 0; j < k * kSamples; ++j)
      speeds[j] = speed(der.data() + static_cast<std::size_t>(dim) * j, dim);
    extent = std::max(extent, largest_magnitude(pts.data(), pts.size()));
    double const floor = kLengthRounding * extent;

    double estimate = accepted;
    for (std::size_t i = 0; i < k; ++i)
      estimate += integrate(lo[i], hi[i], speeds.data() + i * kSamples + 1).kronrod;
    next_lo.clear();
    next_hi.clear();
    next_piece.clear();
    bool const may_split = refined < kMaxQuadratureIntervals;
    for (std::size_t i = 0; i < k; ++i) {
      Rule const r = integrate(lo[i], hi[i], speeds.data() + i * kSamples + 1);
      double const width = hi[i] - lo[i];
      double const allowed = std::max(tolerance * estimate, floor) * (width / domain);
      double const place = std::max(std::fabs(lo[i]), std::fabs(hi[i]));
      bool const narrow =
          width <= kNarrowestQuadrature * domain || width <= kResolvedPlaces * DBL_EPSILON * place;
      // Across a reversal only an interval whose whole length is within
      // the allowance is kept as it is.
      bool const turns_back =
          reverses(der.data() + i * kSamples * static_cast<std::size_t>(dim), kSamples, dim) &&
          r.kronrod > allowed;
      double const* v = speeds.data() + i * kSamples;
      double const gap = 0.5 * width * (1 - kXgk[0]);
      double const back[3] = {v[kSamples - 1], v[kSamples - 2], v[kSamples - 3]};
      bool const stepped = hidden_step(v, gap, allowed) || hidden_step(back, gap, allowed);
      // The polyline through the interval's points bounds its length from
      // below: a rule that falls short of it has missed what moves between
      // its nodes (a stretch where the curve stops, then starts again,
      // between two nodes of equal speed; a jump within a few ulps).
      double const inscribed =
          inscribed_length(pts.data() + i * kSamples * static_cast<std::size_t>(dim), kSamples, dim);
      // Each of its chords is known to the rounding of the points (`floor`):
      // a curve standing still on one point has chords of rounding noise.
      double const fastest = *std::max_element(v, v + kSamples);
      double const slack = allowed + fastest * spread + static_cast<double>(kSamples - 1) * floor;
      bool const missed = r.kronrod < inscribed - slack;
      bool const trusted = error_estimate(r) <= allowed && !turns_back && !stepped && !missed;
      if (trusted || narrow || !may_split) {
        // An interval kept unresolved (too narrow to split, or the interval
        // budget spent) that the rule has shown to miss is as long as that
        // polyline at least.
        double const length = missed ? inscribed : r.kronrod;
        lengths[piece[i]] += length;
        accepted += length;
        continue;
      }
      double const mid = 0.5 * (lo[i] + hi[i]);
      if (!next_lo.push_back(lo[i]) || !next_hi.push_back(mid) || !next_piece.push_back(piece[i]) ||
          !next_lo.push_back(mid) || !next_hi.push_back(hi[i]) || !next_piece.push_back(piece[i]))
        return status::out_of_memory;
      refined += 2;
    }
    std::swap(lo, next_lo);
    std::swap(hi, next_hi);
    std::swap(piece, next_piece);
  }
  // Finite speeds over a finite interval may still sum past DBL_MAX: such a
  // curve has no length to mesh by.
  if (!std::isfinite(accepted)) return status::bad_argument(1);
  return status::ok;
}

}  // namespace tavix::filum::detail
