// Meshing a curve on the true curve: sample, measure, size, place, evaluate,
// verify, report. Each step below is one function.
#include <filum_parametric.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"
#include "kernel/distribution.h"
#include "kernel/geometry.h"
#include "line/detail/placement.h"
#include "nurbs/detail/arc_length.h"
#include "nurbs/detail/chord_deviation.h"
#include "nurbs/detail/curve_eval.h"
#include "nurbs/detail/curve_samples.h"
#include "nurbs/detail/curve_walk.h"
#include "nurbs/detail/fewest_points.h"
#include "nurbs/detail/nurbs_curve.h"

namespace tavix::filum {
namespace detail {
namespace {

using params_t = dense1D<double, 8>;

/// Rounds of edge splitting: each round splits every edge still beyond the
/// chordal error at its worst point. A smooth curve needs one or two; the
/// cap ends the refinement of a curve that no edge can follow (a tolerance
/// below the rounding of its coordinates), whose deviation is then reported.
constexpr int kMaxSplitRounds = 40;
/// Placements from the measured shares of the chordal error before the
/// remaining strays are slid and split. Each costs a node and some three
/// probes per edge; on the curves measured (hairpins, inflections) the
/// edges' deviations settle within a few per cent of one another by the
/// third, and a fourth finds little left to even out.
constexpr int kReshares = 3;
/// Parabolic refinements of the measurements between placements, from the
/// middle of each edge: one brings the peak close enough to share by (a
/// bulge to one side peaks near the middle); the last placement is measured
/// to verify.
constexpr int kShareSteps = 1;
/// The least share of the chordal error an edge is taken to use: an edge
/// across an inflection, whose curve crosses its chord, sags far less than
/// the square of its span says and would be stretched past the error; with
/// this floor an edge grows by a third at most from one placement to the
/// next.
constexpr double kLeastShare = 0.75;
/// The most elements one edge becomes in a re-placement: the square law
/// holds for an edge a few times beyond the error, and an edge far beyond
/// it (a curve that folds inside it, or whose evaluation misleads) is taken
/// further by the next round and the splits, instead of one round asking
/// for billions of nodes.
constexpr double kMostShare = 16;
/// Edges are held to this fraction of the chordal error as measured: the
/// probes of an edge whose curve bulges twice (across an inflection) refine
/// one bulge, and the other may be larger by some 1e-4.
constexpr double kMeasuredShare = 0.999;
/// Rounds of node sliding after the corrections, and steps per round: a
/// straying edge usually needs one round, and the sag model lands within
/// rounding of the balance in two or three steps. Each step is four calls
/// of the evaluator, so these bound the calls of a caller's curve.
constexpr int kBalanceRounds = 3;
constexpr int kBalanceSteps = 2;
/// Newton steps that invert a cumulative share, and the step that ends
/// them: from the inverse cubic one or two steps reach it.
constexpr int kInversionSteps = 8;
constexpr double kInversionStep = 1e-8;
constexpr double kFinerGain = 2;
/// The fewest elements of a closed curve's mesh.
constexpr std::size_t kLeastLoopElements = 3;

/// A chordal error below the rounding of the coordinates cannot be
/// verified (a curve 1e-13 long at 1e-14 took half a million elements).
bool resolvable(CurveSamples const& S, double chordal_error) {
  double largest = 0;
  for (std::size_t j = 0; j < S.points.cols(); ++j)
    for (std::size_t i = 0; i < S.points.rows(); ++i)
      largest = std::fmax(largest, std::fabs(S.points(i, j)));
  return resolvable_tolerance(chordal_error, largest);
}

bool options_usable(parametric_options const& o) {
  auto non_negative = [](double x) { return x >= 0; };  // false for NaN
  return o.size > 0 && o.max_size > 0 && non_negative(o.chordal_error) &&
         non_negative(o.angular_error) && non_negative(o.min_size) && std::isfinite(o.min_size) &&
         o.nefs_min >= 1 && o.nefs_min <= o.nefs_max;
}

SampleLimits sample_limits(parametric_options const& o) {
  SampleLimits l;
  // Samples about as far apart as the nodes are enough to read the
  // curvature that sizes them: an interval is kept at four times the error
  // (twice an element's span), and the midpoint it keeps halves it.
  if (o.chordal_error > 0) l.sag = 4 * o.chordal_error;
  if (o.angular_error > 0) l.set_turn(std::min(l.turn, o.angular_error));
  l.length = std::min(o.size, o.max_size);
  l.min_length = o.min_size;
  return l;
}

/// The size at a sample of curvature k: the smallest of the caller's size,
/// the chordal and angular sizes and max_size, raised to min_size.
double sample_size(double k, parametric_options const& o, double cap) {
  double h = std::min(std::min(o.size, o.max_size), cap);
  // A curvature past the largest double (a curve of denormal extent) still
  // gives a size above 0.
  k = std::min(k, std::numeric_limits<double>::max());
  if (k > 0 && o.chordal_error > 0) {
    // Arc of a circle of radius 1/k whose chord lies e from it: 2 acos(1 - e k) / k.
    double const x = 1 - o.chordal_error * k;
    h = std::min(h, (x > -1 ? 2 * std::acos(x) : 2 * M_PI) / k);
  }
  if (k > 0 && o.angular_error > 0) h = std::min(h, o.angular_error / k);
  return std::max(h, o.min_size);
}

/// Places the nodes of the piece between samples i0 and i1 along the arc
/// length and appends their parameters (not the piece's first; its last
/// when `with_end`).
int place_piece(CurveSamples const& S, params_t const& s, params_t const& h, std::size_t i0,
                std::size_t i1, parametric_options const& o, bool with_end, params_t& node_t) {
  if (!(s[i1] > s[i0])) {
    // The curve stands still over the piece (a stretch between corners
    // where it does not move): its nefs_min elements have no length, and
    // their nodes are spread over its parameters, which must increase.
    double const ta = S.t[i0], tb = S.t[i1];
    if (!node_t.reserve(node_t.size() + o.nefs_min)) return status::out_of_memory;
    for (unsigned k = 1; k < o.nefs_min; ++k)
      (void)node_t.push_back(ta + (tb - ta) * k / o.nefs_min);
    if (with_end) (void)node_t.push_back(tb);
    return status::ok;
  }
  std::size_t const n = i1 - i0 + 1;
  dense2D<double> line(2, n, 0.0);
  dense1D<unsigned, 8> idx(n);
  if (line.empty() || idx.empty()) return status::out_of_memory;
  // The placement measures the abscissae as points, by their squares: a
  // piece far from 1 in length is placed shifted near 1 (exactly, by a
  // power of two), sizes with it.
  int const shift = shift_beyond(s[i1] - s[i0], 1e100);
  for (std::size_t q = 0; q < n; ++q) {
    line(0, q) = shifted(s[i0 + q] - s[i0], shift);
    idx[q] = static_cast<unsigned>(q);
  }
  params_t const t = S.t.sub_vector(i0, n);
  // The piece's own copy: the shrinking below is this piece's, and the
  // sample it shares with the next piece keeps its size for that one.
  params_t sizes;
  if (!sizes.copy(h.sub_vector(i0, n))) return status::out_of_memory;
  for (std::size_t q = 0; q < n; ++q) sizes[q] = shifted(sizes[q], shift);
  if (o.chordal_error > 0 || o.angular_error > 0) {
    // A tolerance: round the count up, so that no edge gets more than its
    // share, and shrink the sizes to make that count exact.
    double total = 0;
    for (std::size_t q = 0; q + 1 < n; ++q)
      total += linear_size_law{}.elements(line(0, q + 1) - line(0, q), sizes[q], sizes[q + 1]);
    if (!std::isfinite(total)) return status::out_of_memory;
    double const count = std::max(1.0, std::ceil(total * (1 - 1e-12)));
    if (count > static_cast<double>(std::numeric_limits<unsigned>::max()))
      return status::out_of_memory;
    double const shrink = total / count;
    if (shrink > 0 && shrink < 1)
      for (std::size_t q = 0; q < n; ++q) sizes[q] *= shrink;
  }
  dense2D<double> new_pos;
  params_t new_sizes, new_t;
  int st = placement_ok;
  place_line_nodes<2>(line, idx, t, sizes, false, o.nefs_min, o.nefs_max, new_pos, new_sizes, new_t,
                      st);
  if (st != placement_ok) return status::out_of_memory;
  if (!node_t.reserve(node_t.size() + new_t.size() + 1)) return status::out_of_memory;
  for (std::size_t q = 0; q < new_t.size(); ++q) (void)node_t.push_back(new_t[q]);
  if (with_end) (void)node_t.push_back(S.t[i1]);
  return status::ok;
}

/// The size at parameter u, linear between the samples around it.
double size_at(CurveSamples const& S, params_t const& h, double u, std::size_t& cursor) {
  std::size_t const M = S.t.size();
  while (cursor + 1 < M && S.t[cursor + 1] < u) ++cursor;
  if (cursor + 1 >= M) return h[M - 1];
  double const t0 = S.t[cursor], t1 = S.t[cursor + 1];
  double const f = t1 > t0 ? std::min(std::max((u - t0) / (t1 - t0), 0.0), 1.0) : 0.0;
  return interpolate_size(h[cursor], h[cursor + 1], f);
}

/// The elements that sizes `h` at the samples ask for from the curve's start
/// to each sample, along the arc length `arc`: the count of a stretch is
/// the difference of two entries, whatever the sizes do inside it.
bool cumulative_counts(params_t const& arc, params_t const& h, params_t& counts) {
  std::size_t const M = arc.size();
  if (!counts.resize(M)) return false;
  counts[0] = 0;
  for (std::size_t i = 0; i + 1 < M; ++i)
    counts[i + 1] = counts[i] + linear_size_law{}.elements(arc[i + 1] - arc[i], h[i], h[i + 1]);
  return true;
}

/// Evaluates every node of `nodes` on the curve at its parameter and
/// measures every edge into `dev` and `worst` (with `steps` parabolic
/// refinements from `probes`), the nodes in the batch of the first probes.
int evaluate_and_measure_all(CurveEvaluation& ev, CurveSamples const& S, CurveNodes& nodes,
                             params_t& dev, params_t& worst, int steps, EdgeProbes probes) {
  std::size_t const m = nodes.t.size();
  std::size_t const ne = nodes.closed ? m : m - 1;
  dense1D<std::size_t, 8> all(m);
  if (all.empty() || !nodes.points.resize(static_cast<std::size_t>(ev.dim()), m) ||
      !dev.resize(ne) || !worst.resize(ne))
    return status::out_of_memory;
  for (std::size_t j = 0; j < m; ++j) all[j] = j;
  dense1D<std::size_t, 8> const edges = all.sub_vector(0, ne);
  return move_and_measure_edges(ev, S, nodes, all, edges, dev, worst, steps, probes);
}

/// Places the nodes of every piece (their parameters: evaluate_and_measure_all
/// evaluates them).
int place_nodes(CurveSamples const& S, params_t const& arc, params_t const& h,
                dense1D<std::size_t, 8> const& ends, parametric_options const& o,
                CurveNodes& nodes) {
  nodes.t.clear();
  if (!nodes.t.push_back(S.t[0])) return status::out_of_memory;
  for (std::size_t p = 0; p + 1 < ends.size(); ++p) {
    bool const last_piece = p + 2 == ends.size();
    int const s =
        place_piece(S, arc, h, ends[p], ends[p + 1], o, !(last_piece && nodes.closed), nodes.t);
    if (s != status::ok) return s;
  }
  if (nodes.t.size() > std::numeric_limits<unsigned>::max()) return status::out_of_memory;
  return status::ok;
}

/// Slides nodes to take deviation off the edges beyond the chordal error:
/// the node between a straying edge and a neighbour with room to spare moves
/// towards the stray, to where the two deviations are equal or, when the
/// neighbour would stray first, to where the neighbour reaches the error.
/// The positions come from a model of the sag fitted to each measurement
/// (it grows with the square of the span), refined over a few steps; a
/// move is kept only when the neighbour stays within the error and the
/// stray shrinks. Rounds alternate which neighbour a stray leans on first,
/// so that a stray too large for one neighbour's room takes both. Piece
/// ends (`fixed` parameters) never move, and nodes moved in one round are
/// two edges apart at least, so that each step is one batch for all of
/// them. `dev` and `worst` are kept current.
int balance_edges(CurveEvaluation& ev, CurveSamples const& S, parametric_options const& o,
                  params_t const& fixed, CurveNodes& nodes, params_t& dev, params_t& worst) {
  std::size_t const m = nodes.t.size();
  std::size_t const ne = dev.size();
  double const limit = o.chordal_error;
  auto movable = [&](std::size_t j) {
    return j > 0 && j < m && !std::binary_search(fixed.begin(), fixed.end(), nodes.t[j]);
  };
  dense1D<std::size_t, 8> movers, edges;
  dense1D<unsigned char, 8> stray_left;  // the stray is the mover's left edge
  params_t lo, hi, best_t, best_d, tq;
  dense1D<unsigned char, 8> busy;
  for (int round = 0; round < kBalanceRounds; ++round) {
    movers.clear();
    stray_left.clear();
    if (!busy.resize(m, 0)) return status::out_of_memory;
    for (std::size_t j = 0; j < m; ++j) busy[j] = 0;
    for (std::size_t e = 0; e < ne; ++e) {
      if (!(dev[e] > limit)) continue;
      // Node e leans on edge e - 1, node e + 1 on edge e + 1.
      bool const a_ok = movable(e) && dev[e - 1] < limit;
      bool const b_ok = movable(e + 1) && e + 1 < ne && dev[e + 1] < limit;
      if (!a_ok && !b_ok) continue;
      bool use_a = a_ok && (!b_ok || dev[e - 1] <= dev[e + 1]);
      if (round % 2 == 1 && a_ok && b_ok) use_a = !use_a;
      std::size_t const j = use_a ? e : e + 1;
      if (busy[j] || busy[j - 1] || (j + 1 < m && busy[j + 1])) continue;
      busy[j] = 1;
      if (!movers.push_back(j) || !stray_left.push_back(use_a ? 0 : 1))
        return status::out_of_memory;
    }
    std::size_t const k = movers.size();
    if (k == 0) break;
    if (!lo.resize(k) || !hi.resize(k) || !best_t.resize(k) || !best_d.resize(k) || !tq.resize(k) ||
        !edges.resize(2 * k))
      return status::out_of_memory;
    for (std::size_t q = 0; q < k; ++q) {
      std::size_t const j = movers[q];
      lo[q] = nodes.t[j - 1];
      hi[q] = j + 1 < m ? nodes.t[j + 1] : ev.last();
      best_t[q] = nodes.t[j];
      best_d[q] = std::max(dev[j - 1], dev[j]);
      edges[2 * q] = j - 1;
      edges[2 * q + 1] = j;
    }
    // Moves each chosen node to its parameter in tq, on the curve, and
    // measures the two edges it bounds there.
    auto move_and_measure = [&]() {
      for (std::size_t q = 0; q < k; ++q) nodes.t[movers[q]] = tq[q];
      return move_and_measure_edges(ev, S, nodes, movers, edges, dev, worst);
    };
    for (int step = 0; step < kBalanceSteps; ++step) {
      for (std::size_t q = 0; q < k; ++q) {
        std::size_t const j = movers[q];
        double const t = nodes.t[j];
        // dl = a^2 (t - lo)^2 and dr = b^2 (hi - t)^2, fitted to this measurement.
        double const ra = std::sqrt(dev[j - 1]) / (t - lo[q]);
        double const rb = std::sqrt(dev[j]) / (hi[q] - t);
        double next = ra + rb > 0 ? (ra * lo[q] + rb * hi[q]) / (ra + rb) : t;
        double const room = std::sqrt(limit);
        if (stray_left[q] && rb > 0) next = std::max(next, hi[q] - room / rb);
        if (!stray_left[q] && ra > 0) next = std::min(next, lo[q] + room / ra);
        if (!(next > lo[q] && next < hi[q])) next = t;
        tq[q] = next;
      }
      int const s = move_and_measure();
      if (s != status::ok) return s;
      for (std::size_t q = 0; q < k; ++q) {
        std::size_t const j = movers[q];
        double const neighbour = stray_left[q] ? dev[j] : dev[j - 1];
        double const both = std::max(dev[j - 1], dev[j]);
        if (neighbour <= limit && both < best_d[q]) {
          best_d[q] = both;
          best_t[q] = tq[q];
        }
      }
    }
    // Settle each node at its best position (or back where it was), and
    // measure its edges there.
    for (std::size_t q = 0; q < k; ++q) tq[q] = best_t[q];
    int const s = move_and_measure();
    if (s != status::ok) return s;
  }
  return status::ok;
}

/// The parameter where the cumulative share, a monotone cubic through
/// (x0, y0) and (x1, y1) with end slopes d0 and d1, reaches y (y0 <= y <= y1):
/// Newton's method from the inverse cubic, kept inside the bracket, on the
/// share gained within the interval (values near 1, where the totals along
/// a piece run to its element count). A step below kInversionStep of the
/// interval is as good as exact for a node's place.
double invert_share(double x0, double x1, double y0, double y1, double d0, double d1, double y) {
  double const h = x1 - x0;
  double const dy = y1 - y0;
  if (!(h > 0)) return x0;  // nodes on one parameter, where the curve stands still
  if (!(dy > 0)) return x0 + 0.5 * h;
  double const target = y - y0, a = h * d0, b = h * d1;
  // The first guess: the cubic Hermite of the parameter over the share,
  // with the inverse slopes (held to 3, which keeps it monotone); close
  // enough that one or two steps of Newton finish.
  double const v = target / dy, v2 = v * v, v3 = v2 * v;
  double const m0 = d0 > 0 ? std::min(dy / a, 3.0) : 3.0;
  double const m1 = d1 > 0 ? std::min(dy / b, 3.0) : 3.0;
  double lo = 0, hi = 1;
  double u =
      std::min(std::max(3 * v2 - 2 * v3 + m0 * (v3 - 2 * v2 + v) + m1 * (v3 - v2), 0.0), 1.0);
  for (int it = 0; it < kInversionSteps; ++it) {
    double const u2 = u * u, u3 = u2 * u;
    double const r = dy * (3 * u2 - 2 * u3) + a * (u3 - 2 * u2 + u) + b * (u3 - u2) - target;
    double const dr = dy * (6 * u - 6 * u2) + a * (3 * u2 - 4 * u + 1) + b * (3 * u2 - 2 * u);
    if (r > 0)
      hi = u;
    else
      lo = u;
    double next = dr > 0 ? u - r / dr : 0.5 * (lo + hi);
    if (!(next >= lo && next <= hi)) next = 0.5 * (lo + hi);
    bool const done = std::fabs(next - u) < kInversionStep;
    u = next;
    if (done) break;
  }
  // A slope that is not a number (a neighbouring interval of no width)
  // leaves the cubic without a value: the middle stands for it.
  double const t = x0 + u * h;
  return t >= x0 && t <= x1 ? t : x0 + 0.5 * h;
}

/// Places the nodes of every piece afresh so that its edges share the
/// chordal error alike. An edge of measured deviation d uses the share
/// sqrt(d / e) of the span it may have (a sag grows with the square of the
/// span), floored at kLeastShare and times `scale`; or its length over the
/// size that the other limits allow, when that is more; and never more than
/// its length over min_size. The cumulative share along a piece counts the
/// elements it needs: the piece gets that count rounded up (within nefs_min
/// and nefs_max), and its nodes go where the cumulative share, interpolated
/// by a monotone cubic over the parameter, passes each multiple of the total
/// over the count. Piece ends (`fixed`) stay; the new parameters are left
/// for evaluate_and_measure_all to evaluate.
int reshare_nodes(CurveEvaluation& ev, CurveSamples const& S, params_t const& fixed,
                  params_t const& cap_counts, parametric_options const& o, double scale,
                  CurveNodes& nodes, params_t const& dev) {
  std::size_t const d = static_cast<std::size_t>(ev.dim());
  std::size_t const m = nodes.t.size();
  std::size_t const ne = dev.size();
  auto node_t = [&](std::size_t j) { return j < m ? nodes.t[j] : ev.last(); };
  auto is_fixed = [&](std::size_t j) {
    return j >= m || std::binary_search(fixed.begin(), fixed.end(), nodes.t[j]);
  };
  params_t t, F, slope;
  if (!t.reserve(m + m / 4 + fixed.size() + 1) || !F.resize(m + 1) || !slope.resize(m + 1))
    return status::out_of_memory;
  std::size_t cursor = 0;
  for (std::size_t j0 = 0; j0 < ne;) {
    std::size_t j1 = j0 + 1;
    while (!is_fixed(j1)) ++j1;
    std::size_t const n = j1 - j0;
    auto x = [&](std::size_t i) { return node_t(j0 + i); };
    F[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t const e = j0 + i;
      double const* A = nodes.points.col(e);
      double const* B = nodes.points.col(e + 1 < m ? e + 1 : 0);
      double const length = scaled_distance(A, B, d);
      double share =
          scale * std::min(std::max(std::sqrt(std::max(dev[e], 0.0) / o.chordal_error), kLeastShare),
                           kMostShare);
      // The other limits count the elements of the curve under the edge (a
      // long edge across a cusp asks what the samples there ask, not its
      // length over the size at one point).
      double const start = size_at(S, cap_counts, x(i), cursor);
      share = std::max(share, size_at(S, cap_counts, x(i + 1), cursor) - start);
      if (o.min_size > 0) share = std::min(share, length / o.min_size);
      F[i + 1] = F[i] + share;
    }
    // Fritsch-Butland slopes: a weighted harmonic mean of the neighbouring
    // densities keeps the cubic monotone. The densities wait in `slope`.
    for (std::size_t i = 0; i < n; ++i) slope[i] = (F[i + 1] - F[i]) / (x(i + 1) - x(i));
    double a = slope[0];
    slope[n] = slope[n - 1];
    for (std::size_t i = 1; i < n; ++i) {
      double const b = slope[i];
      double const ha = x(i) - x(i - 1), hb = x(i + 1) - x(i);
      double const wa = 2 * hb + ha, wb = hb + 2 * ha;
      // (wa + wb) / (wa / a + wb / b), with one division
      slope[i] = a > 0 && b > 0 ? (wa + wb) * a * b / (wa * b + wb * a) : 0;
      a = b;
    }
    double const total = F[n];
    double count = std::max(1.0, std::ceil(total * (1 - 1e-12)));
    count =
        std::min(std::max(count, static_cast<double>(o.nefs_min)), static_cast<double>(o.nefs_max));
    // No more elements than the piece has parameters to tell apart, not
    // even for nefs_min: nodes that share a parameter (several on a break
    // where the curve stands still) bound pieces of no width, which would
    // otherwise take nefs_min nodes each, round after round.
    double const place = std::max(std::fabs(x(0)), std::fabs(x(n)));
    double const parameters = (x(n) - x(0)) / (DBL_EPSILON * std::max(place, DBL_MIN));
    count = std::min(count, std::max(std::floor(parameters), 1.0));
    if (!std::isfinite(count) ||
        static_cast<double>(t.size()) + count > std::numeric_limits<unsigned>::max())
      return status::out_of_memory;
    // Room for this piece and the end node; doubled when it runs out, so
    // that many short pieces do not each copy the whole list.
    std::size_t const room = t.size() + static_cast<std::size_t>(count) + 1;
    if (room > t.capacity() && !t.reserve(std::max(room, 2 * t.capacity())))
      return status::out_of_memory;
    (void)t.push_back(x(0));
    for (std::size_t k = 1, seg = 0; static_cast<double>(k) < count; ++k) {
      double const y = total * static_cast<double>(k) / count;
      while (seg + 1 < n && F[seg + 1] < y) ++seg;
      (void)t.push_back(
          invert_share(x(seg), x(seg + 1), F[seg], F[seg + 1], slope[seg], slope[seg + 1], y));
    }
    j0 = j1;
  }
  if (!nodes.closed) (void)t.push_back(nodes.t[m - 1]);  // room kept above
  nodes.t = t;
  return status::ok;
}

/// True when some edge's deviation is beyond `limit`.
bool any_beyond(params_t const& dev, double limit) {
  for (std::size_t e = 0; e < dev.size(); ++e)
    if (dev[e] > limit) return true;
  return false;
}

/// The extra elements that bring the worst stray within the error when every
/// edge shrinks alike (a sag shrinks with the square of the span).
double extra_elements(CurveNodes const& nodes, params_t const& dev, parametric_options const& o) {
  double worst = 0;
  for (std::size_t e = 0; e < dev.size(); ++e) worst = std::max(worst, dev[e] / o.chordal_error);
  return worst > 1 ? std::ceil(static_cast<double>(dev.size()) * (std::sqrt(worst) - 1)) : 0;
  (void)nodes;
}

/// True when the edges still beyond the error are more than kFinerGain
/// times the elements that a uniformly finer placement adds: on a short
/// curve a split costs a node per stray where one more node shared by all
/// the edges fixes them, but the finer placement leaves strays of its own
/// (as many as the balance left of the last one when the sizes shrink by
/// little), so it must save more than it costs.
bool finer_is_cheaper(CurveNodes const& nodes, params_t const& dev, parametric_options const& o) {
  std::size_t strays = 0;
  for (std::size_t e = 0; e < dev.size(); ++e) strays += dev[e] > o.chordal_error;
  double const extra = extra_elements(nodes, dev, o);
  return strays > 0 && kFinerGain * extra < static_cast<double>(strays);
}

/// The factor on every size that adds those elements.
double finer_share(CurveNodes const& nodes, params_t const& dev, parametric_options const& o) {
  double const n = static_cast<double>(dev.size());
  return n / (n + extra_elements(nodes, dev, o));
}

/// Splits every edge whose deviation exceeds the chordal error at its worst
/// point, round after round, measuring the halves; `dev` and `worst` hold
/// the measurements of every edge on entry. Under LeastSize::stops_splits
/// an edge shorter than twice min_size is left as it is.
int split_edges(CurveEvaluation& ev, CurveSamples const& S, parametric_options const& o,
                LeastSize least, CurveNodes& nodes, params_t& dev, params_t& worst,
                double& max_deviation) {
  int const dim = ev.dim();
  std::size_t const d = static_cast<std::size_t>(dim);
  double const narrowest = kNarrowestSample * (ev.last() - ev.first());
  double const shortest = least == LeastSize::stops_splits ? 2 * o.min_size : 0;
  std::size_t ne = dev.size();
  dense1D<std::size_t, 8> todo, added;
  for (int round = 0; o.chordal_error > 0 && round < kMaxSplitRounds; ++round) {
    std::size_t const m = nodes.t.size();
    params_t split_t;
    dense1D<unsigned char, 8> split(ne, 0);
    if (ne > 0 && split.empty()) return status::out_of_memory;
    std::size_t count = 0;
    for (std::size_t e = 0; e < ne; ++e) {
      if (!(dev[e] > o.chordal_error)) continue;
      double const ta = nodes.t[e];
      double const tb = e + 1 < m ? nodes.t[e + 1] : ev.last();
      double const* A = nodes.points.col(e);
      double const* B = nodes.points.col(e + 1 < m ? e + 1 : 0);
      if (tb - ta <= narrowest || scaled_distance(A, B, d) < shortest) continue;
      if (!(worst[e] > ta && worst[e] < tb)) continue;
      split[e] = 1;
      ++count;
    }
    if (count == 0) break;
    if (m + count > std::numeric_limits<unsigned>::max()) return status::out_of_memory;
    if (!split_t.resize(count)) return status::out_of_memory;
    for (std::size_t e = 0, j = 0; e < ne; ++e)
      if (split[e]) split_t[j++] = worst[e];
    // Merge the new nodes in; they are evaluated with the first probes of
    // the halves of their edges.
    CurveNodes next;
    next.closed = nodes.closed;
    params_t next_dev, next_worst;
    std::size_t const m2 = m + count;
    std::size_t const ne2 = ne + count;
    todo.clear();
    added.clear();
    if (!next.t.resize(m2) || !next.points.resize(d, m2) || !next_dev.resize(ne2) ||
        !next_worst.resize(ne2) || !todo.reserve(2 * count) || !added.reserve(count))
      return status::out_of_memory;
    std::size_t w = 0, j = 0;
    for (std::size_t i = 0; i < m; ++i) {
      next.t[w] = nodes.t[i];
      for (std::size_t r = 0; r < d; ++r) next.points(r, w) = nodes.points(r, i);
      if (i < ne) {
        next_dev[w] = dev[i];
        next_worst[w] = worst[i];
      }
      ++w;
      if (i < ne && split[i]) {
        (void)todo.push_back(w - 1);
        (void)todo.push_back(w);
        (void)added.push_back(w);
        next.t[w] = split_t[j];
        ++j;
        ++w;
      }
    }
    nodes = next;
    dev = next_dev;
    worst = next_worst;
    ne = ne2;
    int const s = move_and_measure_edges(ev, S, nodes, added, todo, dev, worst);
    if (s != status::ok) return s;
  }
  max_deviation = 0;
  for (std::size_t e = 0; e < ne; ++e) max_deviation = std::max(max_deviation, dev[e]);
  return status::ok;
}

/// Rounds of node removal after the splits: each takes at most one node in
/// four and costs a balance and a split; on the curves measured a second
/// round found nothing the first had left.
constexpr int kRemovalRounds = 1;

/// Removes the nodes whose neighbourhood has room for one edge less: node j
/// goes when the four edges around it would, by the sag model (the square
/// root of a sag grows with the span), fit in three edges within the
/// `kRemovalRoom` share of the error. The edge that replaces its two edges
/// is measured (one batch for all), and the edges beyond the error are left
/// to balance_edges, which slides the neighbours to share the sag, and to
/// the splits after it. Removed nodes are four apart at least, so that the
/// neighbourhoods do not overlap. `dev` and `worst` are kept current.
/// `removed` receives the count of nodes taken out.
int remove_spare_nodes(CurveEvaluation& ev, CurveSamples const& S, parametric_options const& o,
                       params_t const& fixed, CurveNodes& nodes, params_t& dev, params_t& worst,
                       std::size_t& removed) {
  constexpr double kRemovalRoom = 0.97;
  std::size_t const d = static_cast<std::size_t>(ev.dim());
  double const limit = o.chordal_error;
  std::size_t const m = nodes.t.size();
  std::size_t const ne = dev.size();
  removed = 0;
  auto is_fixed = [&](std::size_t j) {
    return std::binary_search(fixed.begin(), fixed.end(), nodes.t[j]);
  };
  auto share = [&](std::size_t e) { return std::sqrt(dev[e] / limit); };
  dense1D<unsigned char, 8> gone(m, 0);
  // Each piece between fixed nodes keeps nefs_min elements: a removal takes
  // one from the piece of its node.
  dense1D<std::size_t, 8> piece_of(m), left;
  if (m > 0 && (gone.empty() || piece_of.empty())) return status::out_of_memory;
  std::size_t piece = 0;
  for (std::size_t j = 0; j < m; ++j) {
    piece_of[j] = piece;  // a fixed node ends its piece
    if (j > 0 && is_fixed(j)) ++piece;
  }
  if (!left.resize(piece + 1, 0)) return status::out_of_memory;
  for (std::size_t e = 0; e < ne; ++e) ++left[e + 1 < m ? piece_of[e + 1] : piece];
  for (std::size_t j = 2, last = 0; j + 1 < ne && j + 1 < m; ++j) {
    if (last > 0 && j < last + 4) continue;
    if (is_fixed(j - 1) || is_fixed(j) || is_fixed(j + 1)) continue;
    if (left[piece_of[j]] <= o.nefs_min) continue;
    if (share(j - 2) + share(j - 1) + share(j) + share(j + 1) > 3 * kRemovalRoom) continue;
    --left[piece_of[j]];
    gone[j] = 1;
    last = j;
    ++removed;
  }
  if (removed == 0) return status::ok;
  CurveNodes next;
  next.closed = nodes.closed;
  params_t next_dev, next_worst;
  dense1D<std::size_t, 8> unions;
  if (!next.t.resize(m - removed) || !next.points.resize(d, m - removed) ||
      !next_dev.resize(ne - removed) || !next_worst.resize(ne - removed) ||
      !unions.reserve(removed))
    return status::out_of_memory;
  for (std::size_t i = 0, w = 0; i < m; ++i) {
    if (gone[i]) {
      (void)unions.push_back(w - 1);  // the edge ending at node i now runs past it
      continue;
    }
    next.t[w] = nodes.t[i];
    for (std::size_t r = 0; r < d; ++r) next.points(r, w) = nodes.points(r, i);
    if (i < ne) {
      next_dev[w] = dev[i];
      next_worst[w] = worst[i];
    }
    ++w;
  }
  nodes = next;
  dev = next_dev;
  worst = next_worst;
  return measure_edges(ev, S, nodes, unions, dev, worst);
}

}  // namespace

int fewest_points_steps(CurveEvaluation& ev, CurveSamples const& S, params_t const& arc,
                        params_t const& kappa, dense1D<std::size_t, 8> const& ends, double total,
                        parametric_options const& options, LeastSize least, bool closed,
                        parametric_mesh& out) {
  parametric_options o = options;
  o.chordal_error *= kMeasuredShare;
  // A loop of one or two edges has no area and doubles back on itself: a
  // closed curve gets at least 3 elements, shared by its pieces.
  std::size_t const pieces = ends.size() - 1;
  if (closed && pieces < kLeastLoopElements) {
    unsigned const least = static_cast<unsigned>((kLeastLoopElements + pieces - 1) / pieces);
    o.nefs_min = std::max(o.nefs_min, least);
    o.nefs_max = std::max(o.nefs_max, o.nefs_min);
  }
  std::size_t const M = S.t.size();
  int s = status::ok;
  params_t h;
  if (!h.resize(M)) return status::out_of_memory;
  for (std::size_t i = 0; i < M; ++i) h[i] = sample_size(kappa[i], o, total);

  params_t cap;
  if (!cap.resize(M)) return status::out_of_memory;
  parametric_options no_chordal = o;
  no_chordal.chordal_error = 0;
  for (std::size_t i = 0; i < M; ++i) cap[i] = sample_size(kappa[i], no_chordal, total);
  params_t cap_counts;
  if (!cumulative_counts(arc, cap, cap_counts)) return status::out_of_memory;

  // Place by the sizes, measure roughly (the middle of each edge), then
  // place afresh from the measured shares of the chordal error, a few times:
  // the last placement is measured to verify, and what still strays is
  // slid, then split.
  CurveNodes nodes;
  nodes.closed = closed;
  params_t dev, worst;
  bool const chordal = o.chordal_error > 0;
  s = place_nodes(S, arc, h, ends, o, nodes);
  if (s != status::ok) return s;
  s = evaluate_and_measure_all(ev, S, nodes, dev, worst, chordal ? 0 : kVerifyingSteps,
                               EdgeProbes::thirds);
  if (s != status::ok) return s;
  params_t fixed;
  if (!fixed.resize(ends.size())) return status::out_of_memory;
  for (std::size_t q = 0; q < ends.size(); ++q) fixed[q] = S.t[ends[q]];
  // A placement that the rough measurement finds within the error (a curve
  // of slowly varying curvature, such as a circle) is verified and kept.
  bool settled = false;
  if (chordal && !any_beyond(dev, o.chordal_error)) {
    s = evaluate_and_measure_all(ev, S, nodes, dev, worst, kVerifyingSteps, EdgeProbes::thirds);
    if (s != status::ok) return s;
    settled = !any_beyond(dev, o.chordal_error);
  }
  for (int r = 0; chordal && !settled && r < kReshares; ++r) {
    s = reshare_nodes(ev, S, fixed, cap_counts, o, 1.0, nodes, dev);
    if (s != status::ok) return s;
    bool const last = r + 1 == kReshares;
    s = last ? evaluate_and_measure_all(ev, S, nodes, dev, worst, kVerifyingSteps,
                                        EdgeProbes::thirds)
             : evaluate_and_measure_all(ev, S, nodes, dev, worst, kShareSteps, EdgeProbes::middle);
    if (s != status::ok) return s;
  }
  if (o.chordal_error > 0) {
    s = balance_edges(ev, S, o, fixed, nodes, dev, worst);
    if (s != status::ok) return s;
    if (finer_is_cheaper(nodes, dev, o)) {
      double const scale = 1 / finer_share(nodes, dev, o);
      for (std::size_t i = 0; i < M; ++i) h[i] = std::max(h[i] / scale, o.min_size);
      s = reshare_nodes(ev, S, fixed, cap_counts, o, scale, nodes, dev);
      if (s == status::ok)
        s = evaluate_and_measure_all(ev, S, nodes, dev, worst, kVerifyingSteps, EdgeProbes::thirds);
      if (s == status::ok) s = balance_edges(ev, S, o, fixed, nodes, dev, worst);
      if (s != status::ok) return s;
    }
  }
  parametric_mesh result;
  s = split_edges(ev, S, o, least, nodes, dev, worst, result.max_deviation);
  if (s != status::ok) return s;
  if (o.chordal_error > 0) {
    // The splits leave short halves: where a neighbourhood has room, one
    // node less, the neighbours slid to share the sag, and a split where
    // that fails.
    // A round that ends with more nodes than it began with is undone.
    CurveNodes kept;
    params_t kept_dev, kept_worst;
    for (int round = 0; round < kRemovalRounds; ++round) {
      std::size_t const before = nodes.t.size();
      double const before_deviation = result.max_deviation;
      kept = nodes;
      kept_dev = dev;
      kept_worst = worst;
      if (kept.t.size() != before || kept.points.cols() != before ||
          kept_dev.size() != dev.size() || kept_worst.size() != worst.size())
        return status::out_of_memory;
      std::size_t removed = 0;
      s = remove_spare_nodes(ev, S, o, fixed, nodes, dev, worst, removed);
      if (s == status::ok && removed > 0) s = balance_edges(ev, S, o, fixed, nodes, dev, worst);
      if (s == status::ok && removed > 0)
        s = split_edges(ev, S, o, least, nodes, dev, worst, result.max_deviation);
      if (s != status::ok) return s;
      if (nodes.t.size() > before) {
        nodes = kept;
        dev = kept_dev;
        worst = kept_worst;
        result.max_deviation = before_deviation;
      }
      if (removed == 0 || nodes.t.size() >= before) break;
    }
  }

  result.points = nodes.points;
  result.params = nodes.t;
  result.deviations = dev;
  result.closed = closed;
  std::size_t const mm = nodes.t.size();
  result.elements = static_cast<unsigned>(closed ? mm : mm - 1);
  if (!result.sizes.resize(mm)) return status::out_of_memory;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < mm; ++i) result.sizes[i] = size_at(S, h, nodes.t[i], cursor);
  out = result;
  return status::ok;
}

namespace {

int mesh_parametric_steps(curve_evaluator const& curve, parametric_options const& options,
                          parametric_mesh& out) {
  CurveEvaluation ev(curve);
  if (!ev.usable()) return status::bad_argument(1);
  if (!options_usable(options)) return status::bad_argument(2);
  parametric_options o = options;
  o.chordal_error *= kMeasuredShare;
  int const dim = ev.dim();
  bool const closed = curve.closed();

  params_t cuts, corners;
  bool oom = false;
  if (!collect_cuts(curve, cuts, corners, oom))
    return oom ? status::out_of_memory : status::bad_argument(1);

  params_t lengths;
  int s = piece_lengths(ev, cuts.data(), cuts.size(), lengths);
  if (s != status::ok) return s;
  double total = 0;
  for (std::size_t c = 0; c < lengths.size(); ++c) total += lengths[c];
  if (!(total > 0) || !std::isfinite(total)) return status::bad_argument(1);

  CurveSamples S;
  s = sample_curve(ev, cuts.data(), cuts.size(), sample_limits(o), total, S);
  if (s != status::ok) return s;
  std::size_t const M = S.t.size();
  if (!resolvable(S, options.chordal_error)) return status::bad_argument(2);

  params_t arc;
  if (!arc_abscissae(S, cuts, lengths, dim, arc)) return status::out_of_memory;

  // The pieces: from the start (the seam) through each corner to the end.
  dense1D<std::size_t, 8> ends;
  if (!ends.reserve(corners.size() + 2)) return status::out_of_memory;
  (void)ends.push_back(0);
  for (std::size_t i = 1, c = 0; i + 1 < M && c < corners.size(); ++i)
    if (S.t[i] == corners[c]) {
      (void)ends.push_back(i);
      ++c;
    }
  (void)ends.push_back(M - 1);

  params_t kappa;
  if (!sample_curvatures(S, ends, closed && corners.empty(), dim, kappa))
    return status::out_of_memory;
  parametric_mesh result;
  s = fewest_points_steps(ev, S, arc, kappa, ends, total, options,
                          LeastSize::stops_splits, closed, result);
  if (s != status::ok) return s;
  out = result;
  return status::ok;
}

}  // namespace
}  // namespace detail

int curve_length(curve_evaluator const& curve, double& length) {
  detail::CurveEvaluation ev(curve);
  if (!ev.usable()) return status::bad_argument(1);
  dense1D<double, 8> cuts, corners, lengths;
  bool oom = false;
  if (!detail::collect_cuts(curve, cuts, corners, oom))
    return oom ? status::out_of_memory : status::bad_argument(1);
  int const s = detail::piece_lengths(ev, cuts.data(), cuts.size(), lengths);
  if (s != status::ok) return s;
  double total = 0;
  for (std::size_t c = 0; c < lengths.size(); ++c) total += lengths[c];
  length = total;
  return status::ok;
}

int curve_length(nurbs_curve const& curve, double& length) {
  detail::NurbsCurveAdaptor adaptor;
  int const s = adaptor.init(curve);
  if (s != status::ok) return s;
  return curve_length(adaptor, length);
}

int mesh_parametric(curve_evaluator const& curve, parametric_options const& options,
                    parametric_mesh& out) {
  return detail::mesh_parametric_steps(curve, options, out);
}

int mesh_parametric(nurbs_curve const& curve, parametric_options const& options,
                    parametric_mesh& out) {
  detail::NurbsCurveAdaptor adaptor;
  int const s = adaptor.init(curve);
  if (s != status::ok) return s;
  return detail::mesh_parametric_steps(adaptor, options, out);
}

}  // namespace tavix::filum
