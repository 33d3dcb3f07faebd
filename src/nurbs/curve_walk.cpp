// Walking a curve known through its evaluator: cuts, arc lengths at the
// samples, curvatures.
#include "nurbs/detail/curve_walk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"

namespace tavix::filum::detail {

using params_t = dense1D<double, 8>;

/// The curve's cuts (its ends, knots and breaks, ascending and distinct)
/// and its corners (the breaks, which must be nodes). False when the curve
/// lists a parameter outside its interval or out of order (its status is
/// then the curve's) or storage fails (*oom).
bool collect_cuts(curve_evaluator const& curve, params_t& cuts, params_t& corners, bool& oom) {
  double const a = curve.first();
  double const b = curve.last();
  params_t br, co;
  std::size_t const nb = curve.knots(nullptr, 0);
  std::size_t const nc = curve.breaks(nullptr, 0);
  oom = true;
  if (!br.resize(nb) || !co.resize(nc)) return false;
  if (nb > 0 && curve.knots(br.data(), nb) != nb) {
    oom = false;
    return false;
  }
  if (nc > 0 && curve.breaks(co.data(), nc) != nc) {
    oom = false;
    return false;
  }
  oom = false;
  auto ascending_inside = [&](params_t const& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!(v[i] > a && v[i] < b)) return false;
      if (i > 0 && !(v[i] > v[i - 1])) return false;
    }
    return true;
  };
  if (!ascending_inside(br) || !ascending_inside(co)) return false;
  oom = true;
  if (!cuts.reserve(nb + nc + 2)) return false;
  (void)cuts.push_back(a);
  std::size_t i = 0, j = 0;
  while (i < nb || j < nc) {
    double const next = j >= nc || (i < nb && br[i] < co[j]) ? br[i++] : co[j++];
    if (next > cuts.back()) (void)cuts.push_back(next);
  }
  (void)cuts.push_back(b);
  corners = co;
  oom = false;
  return true;
}

/// Arc length at every sample: the chords between samples, scaled within
/// each interval between cuts so that they add up to its integrated length.
bool arc_abscissae(CurveSamples const& S, params_t const& cuts, params_t const& lengths, int dim,
                   params_t& s) {
  std::size_t const M = S.t.size();
  if (!s.resize(M)) return false;
  s[0] = 0;
  auto P = [&](std::size_t i) { return S.points.col(i); };
  // The circle through a sample and its neighbours, within one piece
  // between cuts (a piece's end reads its inner neighbour's).
  auto bend = [&](std::size_t i, std::size_t lo, std::size_t hi) {
    if (hi - lo < 2) return 0.0;
    std::size_t const c = std::min(std::max(i, lo + 1), hi - 1);
    return circle_curvature(P(c - 1), P(c), P(c + 1), dim);
  };
  std::size_t i = 0;
  for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
    std::size_t const i0 = i;
    std::size_t i1 = i0;
    while (i1 + 1 < M && S.t[i1 + 1] <= cuts[c + 1]) ++i1;
    double sum = 0;
    for (; i < i1; ++i) {
      double const chord = scaled_distance(P(i), P(i + 1), static_cast<std::size_t>(dim));
      // The arc of a circle of the interval's curvature over its chord,
      // 2 asin(k c / 2) / k: a chord's shortfall is a bend's, to second
      // order; the scale below corrects what remains.
      double const k = 0.5 * (bend(i, i0, i1) + bend(i + 1, i0, i1));
      double const x = 0.5 * k * chord;
      s[i + 1] = x > 1e-4 ? (x < 1 ? 2 * std::asin(x) / k : M_PI / k)
                          : chord * (1 + x * x / 6);  // the series, where asin cancels
      sum += s[i + 1];
    }
    double const scale = sum > 0 ? lengths[c] / sum : 0;
    for (std::size_t q = i0; q < i1; ++q) s[q + 1] = s[q] + s[q + 1] * scale;
  }
  return true;
}

/// Curvature of the circle through three points (0 when they are aligned or
/// two coincide).
double circle_curvature(double const* p, double const* q, double const* r, int dim) {
  double u[3], v[3];
  double uu = 0, vv = 0, uv = 0, ww = 0;
  for (int i = 0; i < dim; ++i) {
    u[i] = q[i] - p[i];
    v[i] = r[i] - q[i];
    uu += u[i] * u[i];
    vv += v[i] * v[i];
    uv += u[i] * v[i];
    ww += (u[i] + v[i]) * (u[i] + v[i]);
  }
  double den = std::sqrt(uu * vv * ww);
  // The product of three squares underflows from differences near 1e-50
  // down and overflows from 1e50 up: such points are measured again
  // shifted near 1 by a power of two (exact).
  int shift = 0;
  if (!(den >= 1e-140 && den <= 1e140)) {
    double largest = 0;
    for (int i = 0; i < dim; ++i)
      largest = std::max(largest, std::max(std::fabs(u[i]), std::fabs(v[i])));
    shift = unit_shift(largest);
    if (shift != 0) {
      uu = vv = uv = ww = 0;
      for (int i = 0; i < dim; ++i) {
        u[i] = std::ldexp(u[i], shift);
        v[i] = std::ldexp(v[i], shift);
        uu += u[i] * u[i];
        vv += v[i] * v[i];
        uv += u[i] * v[i];
        ww += (u[i] + v[i]) * (u[i] + v[i]);
      }
      den = std::sqrt(uu * vv * ww);
    }
  }
  double const cross2 = std::fmax(uu * vv - uv * uv, 0.0);
  if (!(den > 0)) return 0;
  double k = 2 * std::sqrt(cross2) / den;
  if (uv < 0) {
    // Turning back by more than a right angle (a reversal sampled at its
    // tip): the circle through p and r nearly meeting is rounding over
    // rounding. The curvature is then at most twice the rate at which the
    // chords turn over their mean length.
    double const turn = std::atan2(std::sqrt(cross2), uv);
    k = std::min(k, 4 * turn / (std::sqrt(uu) + std::sqrt(vv)));
  }
  return shifted(k, shift);
}

/// Curvature at every sample from its neighbours; a piece's end (an open end
/// or a corner) takes its inner neighbour's, and a closed curve's seam
/// without a corner reads across the seam. A sample where the curvature
/// dips between two larger neighbours (an inflection) takes the smaller of
/// them: the chord over an inflection strays by the curvature around it.
bool sample_curvatures(CurveSamples const& S, dense1D<std::size_t, 8> const& piece_ends, bool wrap,
                       int dim, params_t& k) {
  std::size_t const M = S.t.size();
  params_t raw;
  if (!raw.resize(M) || !k.resize(M)) return false;
  auto P = [&](std::size_t i) { return S.points.col(i); };
  for (std::size_t i = 1; i + 1 < M; ++i) raw[i] = circle_curvature(P(i - 1), P(i), P(i + 1), dim);
  if (wrap) {
    raw[0] = raw[M - 1] = circle_curvature(P(M - 2), P(0), P(1), dim);
  } else {
    raw[0] = raw[1];
    raw[M - 1] = raw[M - 2];
  }
  for (std::size_t q = 0; q < piece_ends.size(); ++q) {
    std::size_t const i = piece_ends[q];
    if (i == 0 || i == M - 1) continue;
    raw[i] = std::max(raw[i - 1], raw[i + 1]);  // both sides' sizes bound the corner node
  }
  for (std::size_t i = 0; i < M; ++i) {
    double const around = i > 0 && i + 1 < M ? std::min(raw[i - 1], raw[i + 1]) : raw[i];
    k[i] = std::max(raw[i], around);
  }
  return true;
}

}  // namespace tavix::filum::detail
