// Adaptive Gauss-Kronrod (7-15) quadrature of a curve's speed, batched by
// level: all intervals still open are evaluated in one call of the curve.
#include "nurbs/detail/arc_length.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "frame/status.h"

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

/// Node q (0 .. 14) of the rule on [lo, hi].
double node(double lo, double hi, std::size_t q) {
  double const c = 0.5 * (lo + hi);
  double const r = 0.5 * (hi - lo);
  if (q < 7) return c - r * kXgk[q];
  if (q == 7) return c;
  return c + r * kXgk[14 - q];
}

double speed(double const* d, int dim) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += d[i] * d[i];
  return std::sqrt(s);
}

struct Rule {
  double kronrod, gauss;
};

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
  double const tolerance =
      curve.curve().has_derivatives() ? kLengthTolerance : kDifferencedLengthTolerance;
  double accepted = 0;
  std::size_t refined = pieces;
  while (!lo.empty()) {
    std::size_t const k = lo.size();
    if (!t.resize(k * kNodes) || !pts.resize(k * kNodes * dim) || !der.resize(k * kNodes * dim) ||
        !speeds.resize(k * kNodes))
      return status::out_of_memory;
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t q = 0; q < kNodes; ++q) t[i * kNodes + q] = node(lo[i], hi[i], q);
    int const s = curve.points_and_derivatives(t.data(), k * kNodes, pts.data(), der.data());
    if (s != status::ok) return s;
    for (std::size_t j = 0; j < k * kNodes; ++j)
      speeds[j] = speed(der.data() + static_cast<std::size_t>(dim) * j, dim);

    double estimate = accepted;
    for (std::size_t i = 0; i < k; ++i)
      estimate += integrate(lo[i], hi[i], speeds.data() + i * kNodes).kronrod;
    next_lo.clear();
    next_hi.clear();
    next_piece.clear();
    bool const may_split = refined < kMaxQuadratureIntervals;
    for (std::size_t i = 0; i < k; ++i) {
      Rule const r = integrate(lo[i], hi[i], speeds.data() + i * kNodes);
      double const width = hi[i] - lo[i];
      double const allowed = tolerance * estimate * (width / domain);
      bool const narrow = width <= kNarrowestQuadrature * domain;
      if (error_estimate(r) <= allowed || narrow || !may_split) {
        lengths[piece[i]] += r.kronrod;
        accepted += r.kronrod;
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
  return status::ok;
}

}  // namespace tavix::filum::detail
