// Edge-by-edge deviation of a mesh from its curve, measured on the curve.
#include "nurbs/detail/chord_deviation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frame/status.h"
#include "kernel/geometry.h"

namespace tavix::filum::detail {

namespace {

struct Probe {
  double t, d;
};

/// Follows a stream of probes in parameter order and keeps the largest one
/// with its neighbours in the stream, for a parabolic refinement.
class PeakTracker {
 public:
  explicit PeakTracker(Probe start) : prev_(start), before_(start), best_(start), after_(start) {}
  /// The bracket saved by save().
  explicit PeakTracker(Probe const* saved)
      : prev_(saved[2]), before_(saved[0]), best_(saved[1]), after_(saved[2]) {}
  void save(Probe* out) const {
    out[0] = before_;
    out[1] = best_;
    out[2] = after_;
  }
  void add(Probe p) {
    if (p.d > best_.d) {
      before_ = prev_;
      best_ = p;
      want_after_ = true;
    } else if (want_after_) {
      after_ = p;
      want_after_ = false;
    }
    prev_ = p;
  }
  Probe best() const { return best_; }
  /// Takes a probe inside the bracket around the peak: the bracket shrinks
  /// to the largest probe and its two neighbours, as in successive parabolic
  /// interpolation.
  void refine(Probe p) {
    if (!(p.t > before_.t && p.t < after_.t) || p.t == best_.t) return;
    if (p.d > best_.d) {
      if (p.t < best_.t)
        after_ = best_;
      else
        before_ = best_;
      best_ = p;
    } else {
      if (p.t < best_.t)
        before_ = p;
      else
        after_ = p;
    }
  }
  /// Takes a run of n consecutive probes of the stream, the inner ones new
  /// (probes of a gap between its two ends): a new largest one becomes the
  /// peak with its neighbours in the run; else each inner one refines the
  /// bracket where it falls inside it.
  void offer(Probe const* run, int n) {
    int top = 0;
    for (int k = 1; k + 1 < n; ++k)
      if (top == 0 || run[k].d > run[top].d) top = k;
    if (top == 0) return;
    if (run[top].d > best_.d) {
      before_ = run[top - 1];
      best_ = run[top];
      after_ = run[top + 1];
      return;
    }
    for (int k = 1; k + 1 < n; ++k) refine(run[k]);
  }
  /// The parameter of the vertex of the parabola through the peak and its
  /// neighbours, inside their span; the peak's own when they are collinear.
  double vertex() const {
    double const t0 = before_.t, t1 = best_.t, t2 = after_.t;
    double const d0 = before_.d, d1 = best_.d, d2 = after_.d;
    double const a = (t1 - t0) * (d1 - d2);
    double const b = (t1 - t2) * (d1 - d0);
    double const den = a - b;
    if (!(t0 < t1 && t1 < t2) || !(den != 0)) return t1;
    double const v = t1 - 0.5 * ((t1 - t0) * a - (t1 - t2) * b) / den;
    if (!(v > t0 && v < t2)) return t1;
    return v;
  }

 private:
  Probe prev_, before_, best_, after_;
  bool want_after_ = false;
};

}  // namespace

namespace {

/// Offset of x from the segment a b (x minus its nearest point there).
void segment_offset(double const* x, double const* a, double const* b, int dim, double* r) {
  double ab = 0, ax = 0;
  for (int i = 0; i < dim; ++i) {
    ab += (b[i] - a[i]) * (b[i] - a[i]);
    ax += (x[i] - a[i]) * (b[i] - a[i]);
  }
  double const f = ab > 0 ? std::min(std::max(ax / ab, 0.0), 1.0) : 0.0;
  for (int i = 0; i < dim; ++i) r[i] = x[i] - (a[i] + f * (b[i] - a[i]));
}

/// One edge being measured: its two ends, the side its curve bulges to
/// (the chord's normal in 2D; in 3D the offset of its farthest probe), and
/// the largest probe on either side of it.
struct EdgeProbe {
  double const* a;
  double const* b;
  int shift;       // the binary exponent differences are scaled by (square_shift)
  double ab[3];    // b - a, scaled by the shift
  double inv_ab2;  // 1 / |ab|^2, or 0 for a point
  double side[3];
  Probe saved[2][3];
  bool both_sides;
};

/// The distance of x from the edge, signed by the side it lies on: the
/// offset from its nearest point on the segment, with the edge's vector and
/// squared length taken once per edge (every probe of the edge reads them).
inline double signed_distance(EdgeProbe const& ep, double const* x, int dim) {
  if (ep.shift != 0) {
    // An edge of a curve near 1e-300 or 1e300 across: measured shifted, so
    // that no square underflows to a deviation of 0 or overflows.
    double r[3] = {0, 0, 0};
    double ax = 0;
    for (int i = 0; i < dim; ++i) {
      r[i] = shifted(x[i] - ep.a[i], ep.shift);
      ax += r[i] * ep.ab[i];
    }
    double const f = std::min(std::max(ax * ep.inv_ab2, 0.0), 1.0);
    double rr = 0, rs = 0;
    for (int i = 0; i < dim; ++i) {
      r[i] -= f * ep.ab[i];
      rr += r[i] * r[i];
      rs += r[i] * ep.side[i];
    }
    double const dist = shifted(std::sqrt(rr), -ep.shift);
    return rs < 0 ? -dist : dist;
  }
  double ax = 0;
  for (int i = 0; i < dim; ++i) ax += (x[i] - ep.a[i]) * ep.ab[i];
  double const f = std::min(std::max(ax * ep.inv_ab2, 0.0), 1.0);
  double rr = 0, rs = 0;
  for (int i = 0; i < dim; ++i) {
    double const r = x[i] - (ep.a[i] + f * ep.ab[i]);
    rr += r * r;
    rs += r * ep.side[i];
  }
  double const dist = std::sqrt(rr);
  return rs < 0 ? -dist : dist;
}

/// A gap between neighbouring probes whose chord speed (chord over
/// parameter span) is this many times below that of a gap beside it may
/// hide a stretch where the curve runs out and back unseen (a cusp between
/// the probes, a small loop, a spike): there the path is much longer than
/// the chord. On a smooth curve read at the samples' spacing neighbouring
/// speeds differ by far less (a chord turning by 0.2 is 0.2 % shorter than
/// its arc); a parameter whose speed vanishes at a node gives 3 beside it,
/// and such a gap is probed until it is too short to matter.
constexpr double kDoubtfulSlowdown = 2;
/// Rounds of probing doubtful gaps, each at their quarters: six take a gap
/// to 4^-6 of its span. On the cusps measured a gap is settled within
/// three or four; the cap bounds the evaluator's calls where a speed
/// vanishes at a node and every round finds its gap uneven again.
constexpr int kDoubtRounds = 6;
/// New probes per doubtful gap and round: its quarters.
constexpr int kDoubtProbes = 3;
/// A doubtful gap is probed while the curve may stray in it by more than
/// this share beyond the largest distance found on its edge; closer than
/// that, the parabolic refinement of the peak finishes the measurement.
constexpr double kDoubtMargin = 1e-3;

/// A gap of the probe stream of measured edge `edge` (its index in the
/// listed edges) whose chord is short for the speed of the gaps beside it.
struct DoubtfulGap {
  std::size_t edge;
  double t0, t1;
  double x0[3], x1[3];
  double d0, d1;       // signed distances of its ends from the edge
  double left, right;  // chord speeds of the gaps beside it (0: none)
  double reach;        // how far from the edge the curve may stray in it
};

/// How far from the edge the curve may stray between two probes at
/// distances d0, d1 from it, a chord c apart over a parameter span dt, when
/// it moves there at the speed v of the gaps beside it: a path of length
/// L = v dt between the ends lies in the ellipse with its foci at them, at
/// most sqrt(L^2 - c^2) / 2 from their chord, which lies within the farther
/// end's distance of the edge. -1 when the chord is not kDoubtfulSlowdown
/// times too short for that speed (nothing to doubt) or the span cannot be
/// split into distinct quarters.
double doubtful_reach(double t0, double t1, double c, double v, double d0, double d1) {
  double const dt = t1 - t0;
  if (!(dt > 0) || !(kDoubtfulSlowdown * c < v * dt)) return -1;
  if (!(t0 + 0.25 * dt > t0 && t0 + 0.75 * dt < t1)) return -1;
  double const L = v * dt;
  return std::fmax(std::fabs(d0), std::fabs(d1)) + 0.5 * std::sqrt(L * L - c * c);
}

/// Distance between two points of an edge's stream, measured shifted as
/// the edge's distances are when the edge needs it.
double chord_between(EdgeProbe const& ep, double const* x, double const* y, int dim) {
  double rr = 0;
  if (ep.shift == 0) {
    for (int i = 0; i < dim; ++i) rr += (y[i] - x[i]) * (y[i] - x[i]);
    return std::sqrt(rr);
  }
  for (int i = 0; i < dim; ++i) {
    double const r = std::ldexp(y[i] - x[i], ep.shift);
    rr += r * r;
  }
  return std::ldexp(std::sqrt(rr), -ep.shift);
}

/// A probe of an edge's stream: its parameter, point and signed distance.
struct StreamProbe {
  double t;
  double const* x;
  double d;
};

/// Appends the gap between probes a and b to `out` when doubtful_reach
/// doubts it at the larger of the chord speeds `left` and `right` beside
/// it; false when storage fails.
bool note_gap(EdgeProbe const& ep, std::size_t edge, int dim, StreamProbe const& a,
              StreamProbe const& b, double left, double right, dense1D<DoubtfulGap, 8>& out) {
  double const c = chord_between(ep, a.x, b.x, dim);
  double const reach = doubtful_reach(a.t, b.t, c, std::fmax(left, right), a.d, b.d);
  if (reach < 0) return true;
  DoubtfulGap q;
  q.edge = edge;
  q.t0 = a.t;
  q.t1 = b.t;
  for (int i = 0; i < 3; ++i) {
    q.x0[i] = i < dim ? a.x[i] : 0;
    q.x1[i] = i < dim ? b.x[i] : 0;
  }
  q.d0 = a.d;
  q.d1 = b.d;
  q.left = left;
  q.right = right;
  q.reach = reach;
  return out.push_back(q);
}

/// Whether the chord speed of gap g (squared chord c2, share u of the
/// parameter interval) is kDoubtfulSlowdown times below that of gap h:
/// products of squares, no root and no division.
inline bool slower_gap(double g_c2, double g_u, double h_c2, double h_u) {
  double const k2 = kDoubtfulSlowdown * kDoubtfulSlowdown;
  return h_u > 0 && k2 * g_c2 * (h_u * h_u) < h_c2 * (g_u * g_u);
}

/// Squared distance between two points of an edge's stream, shifted as the
/// edge's distances are.
inline double squared_chord(EdgeProbe const& ep, double const* x, double const* y, int dim) {
  double rr = (y[0] - x[0]) * (y[0] - x[0]) + (y[1] - x[1]) * (y[1] - x[1]);
  if (dim == 3) rr += (y[2] - x[2]) * (y[2] - x[2]);
  if (ep.shift == 0) return rr;
  rr = 0;
  for (int i = 0; i < dim; ++i) {
    double const r = std::ldexp(y[i] - x[i], ep.shift);
    rr += r * r;
  }
  return rr;
}

/// Follows the probes of one edge in parameter order and tells whether two
/// neighbouring gaps differ in chord speed by kDoubtfulSlowdown or more:
/// the cheap test every probe of a verifying measurement passes through.
class SpeedCheck {
 public:
  SpeedCheck(EdgeProbe const& ep, int dim, double inv_domain, double t, double const* x)
      : ep_(ep), dim_(dim), inv_domain_(inv_domain), t_(t), x_(x) {}
  void add(double t, double const* x) {
    double const u = (t - t_) * inv_domain_;
    if (!(u > 0)) return;  // a probe on the last one's parameter
    double const c2 = squared_chord(ep_, x_, x, dim_);
    // Both ways at once (the first gap meets a zero one, which no speed is
    // below): no branch on the common path.
    double const k2 = kDoubtfulSlowdown * kDoubtfulSlowdown;
    double const a = c2 * (u_ * u_), b = c2_ * (u * u);
    uneven_ |= (k2 * a < b) | (k2 * b < a);
    c2_ = c2;
    u_ = u;
    t_ = t;
    x_ = x;
  }
  bool uneven() const { return uneven_; }

 private:
  EdgeProbe const& ep_;
  int dim_;
  double inv_domain_;
  double t_;
  double const* x_;
  double c2_ = 0, u_ = 0;  // the last gap (u 0: none yet)
  bool uneven_ = false;
};

/// Follows the probes of an edge that SpeedCheck found uneven, in
/// parameter order, and lists the gaps whose chord is short for the speed
/// beside them, with how far the curve may stray in each (see
/// doubtful_reach). A gap is judged once the next one is known. The points
/// must stay where they are until finish().
class GapWatch {
 public:
  /// `inv_domain` is 1 over the width of the curve's parameter interval.
  GapWatch(EdgeProbe const& ep, std::size_t edge, int dim, double inv_domain,
           dense1D<DoubtfulGap, 8>& out)
      : ep_(ep), edge_(edge), dim_(dim), inv_domain_(inv_domain), out_(out) {}
  /// The next probe, at or after the last one. False when storage fails.
  bool add(StreamProbe const& p) {
    if (count_ > 0 && !(p.t > cur_.t)) return true;  // a probe on the last one's parameter
    bool ok = true;
    if (count_ > 0) {
      Gap const next{squared_chord(ep_, cur_.x, p.x, dim_), (p.t - cur_.t) * inv_domain_};
      if (count_ > 1 && (slower(last_, left_) || slower(last_, next)))
        ok = note_gap(ep_, edge_, dim_, prev_, cur_, speed(left_), speed(next), out_);
      left_ = last_;
      last_ = next;
      prev_ = cur_;
    }
    cur_ = p;
    ++count_;
    return ok;
  }
  /// Judges the last gap, which has no gap after it.
  bool finish() {
    if (count_ < 2 || !slower(last_, left_)) return true;
    return note_gap(ep_, edge_, dim_, prev_, cur_, speed(left_), 0, out_);
  }

 private:
  /// A gap's squared chord (shifted as the edge's distances are) and its
  /// share of the curve's parameter interval; u 0: no gap.
  struct Gap {
    double c2, u;
  };
  static bool slower(Gap const& g, Gap const& h) { return slower_gap(g.c2, g.u, h.c2, h.u); }
  /// A gap's chord speed in the curve's units per parameter.
  double speed(Gap const& g) const {
    return g.u > 0 ? std::ldexp(std::sqrt(g.c2), -ep_.shift) * inv_domain_ / g.u : 0;
  }

  EdgeProbe const& ep_;
  std::size_t edge_;
  int dim_;
  double inv_domain_;
  dense1D<DoubtfulGap, 8>& out_;
  std::size_t count_ = 0;
  StreamProbe prev_{0, nullptr, 0}, cur_{0, nullptr, 0};  // the last gap's ends
  Gap last_{0, 0}, left_{0, 0};  // the last gap, and the one before it
};

/// The largest distance found so far on either side of an edge.
double best_so_far(EdgeProbe const& ep) { return std::fmax(ep.saved[0][1].d, ep.saved[1][1].d); }

/// Drops the gaps from `from` on whose reach is within kDoubtMargin of the
/// best distance of their edge: nothing much larger can hide in them.
void keep_promising(dense1D<DoubtfulGap, 8>& gaps, std::size_t from,
                    dense1D<EdgeProbe, 8> const& ep) {
  std::size_t w = from;
  for (std::size_t g = from; g < gaps.size(); ++g)
    if (gaps[g].reach > (1 + kDoubtMargin) * best_so_far(ep[gaps[g].edge])) gaps[w++] = gaps[g];
  (void)gaps.resize(w);  // shrinks: no storage needed
}

/// Probes every doubtful gap at its quarters, round after round (one batch
/// of evaluations each): the new probes join their edge's peaks on both
/// sides, and the quarters that are still doubtful, and may hold more than
/// their edge's largest distance, are probed in the next round.
int probe_doubtful_gaps(CurveEvaluation& curve, dense1D<EdgeProbe, 8>& ep,
                        dense1D<DoubtfulGap, 8>& gaps) {
  int const dim = curve.dim();
  std::size_t const d = static_cast<std::size_t>(dim);
  dense1D<double, 8> tq;
  dense2D<double> pq;
  dense1D<DoubtfulGap, 8> next;
  for (int round = 0; round < kDoubtRounds && !gaps.empty(); ++round) {
    std::size_t const n = gaps.size();
    if (!tq.resize(kDoubtProbes * n) || !pq.resize(d, kDoubtProbes * n))
      return status::out_of_memory;
    for (std::size_t g = 0; g < n; ++g)
      for (int k = 0; k < kDoubtProbes; ++k)
        tq[kDoubtProbes * g + k] = gaps[g].t0 + (gaps[g].t1 - gaps[g].t0) * (0.25 * (k + 1));
    int const s = curve.points(tq.data(), kDoubtProbes * n, pq.data());
    if (s != status::ok) return s;
    next.clear();
    for (std::size_t g = 0; g < n; ++g) {
      DoubtfulGap const& G = gaps[g];
      EdgeProbe& E = ep[G.edge];
      // The gap's ends and its new probes, in parameter order.
      constexpr int kRun = kDoubtProbes + 2;
      StreamProbe run[kRun];
      run[0] = StreamProbe{G.t0, G.x0, G.d0};
      run[kRun - 1] = StreamProbe{G.t1, G.x1, G.d1};
      for (int k = 1; k + 1 < kRun; ++k) {
        std::size_t const c = kDoubtProbes * g + static_cast<std::size_t>(k - 1);
        run[k] = StreamProbe{tq[c], pq.col(c), signed_distance(E, pq.col(c), dim)};
      }
      Probe up[kRun], down[kRun];
      for (int k = 0; k < kRun; ++k) {
        up[k] = Probe{run[k].t, run[k].d};
        down[k] = Probe{run[k].t, -run[k].d};
      }
      for (int side = 0; side < 2; ++side) {
        PeakTracker peak(E.saved[side]);
        peak.offer(side == 0 ? up : down, kRun);
        peak.save(E.saved[side]);
      }
      // The quarters, each judged against the speeds beside it.
      double speed[kRun - 1];
      for (int k = 0; k + 1 < kRun; ++k)
        speed[k] = chord_between(E, run[k].x, run[k + 1].x, dim) / (run[k + 1].t - run[k].t);
      std::size_t const from = next.size();
      for (int k = 0; k + 1 < kRun; ++k) {
        double const left = k > 0 ? speed[k - 1] : G.left;
        double const right = k + 2 < kRun ? speed[k + 1] : G.right;
        if (!note_gap(E, G.edge, dim, run[k], run[k + 1], left, right, next))
          return status::out_of_memory;
      }
      keep_promising(next, from, ep);
    }
    std::swap(gaps, next);
  }
  return status::ok;
}

}  // namespace

namespace {

/// measure_edges, with the points of the nodes listed in `moved` (when not
/// nullptr) evaluated at their parameters in the batch of the first probes
/// and written to `moved_points`, which is nodes.points.
int measure_with_moves(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes const& nodes,
                       dense1D<std::size_t, 8> const* moved, dense2D<double>* moved_points,
                       dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                       dense1D<double, 8>& worst, int steps, EdgeProbes probes) {
  int const dim = curve.dim();
  std::size_t const d = static_cast<std::size_t>(dim);
  std::size_t const m = nodes.t.size();
  std::size_t const k = edges.size();
  std::size_t const nm = moved != nullptr ? moved->size() : 0;
  if (k == 0 && nm == 0) return status::ok;
  auto end_t = [&](std::size_t e) { return e + 1 < m ? nodes.t[e + 1] : curve.last(); };
  auto end_p = [&](std::size_t e) { return nodes.points.col(e + 1 < m ? e + 1 : 0); };

  std::size_t const q = steps > 0 && probes == EdgeProbes::thirds ? 2 : 1;
  dense1D<double, 8> tq(q * k + nm);
  dense2D<double> pq(d, q * k + nm);
  dense1D<EdgeProbe, 8> ep(k);
  if (tq.empty() || pq.empty() || (k > 0 && ep.empty())) return status::out_of_memory;
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    double const ta = nodes.t[e], tb = end_t(e);
    for (std::size_t i = 0; i < q; ++i)
      tq[q * j + i] = ta + (tb - ta) * (static_cast<double>(i + 1) / static_cast<double>(q + 1));
  }
  for (std::size_t i = 0; i < nm; ++i) tq[q * k + i] = nodes.t[(*moved)[i]];
  int s = curve.points(tq.data(), q * k + nm, pq.data());
  if (s != status::ok) return s;
  for (std::size_t i = 0; i < nm; ++i)
    for (std::size_t r = 0; r < d; ++r) (*moved_points)(r, (*moved)[i]) = pq(r, q * k + i);
  if (k == 0) return status::ok;

  // Samples are in parameter order and so are the listed edges: one cursor,
  // started by bisection at the first edge (a few edges of a long line are
  // measured without a sweep from the curve's start).
  std::size_t const M = samples.t.size();
  std::size_t cursor = static_cast<std::size_t>(
      std::upper_bound(samples.t.begin(), samples.t.end(), nodes.t[edges[0]]) -
      samples.t.begin());
  if (cursor > 0) --cursor;
  // A measurement that verifies doubts the gaps between its probes where
  // the curve may run out and back unseen, and probes them further.
  bool const doubting = q == 2;
  double const inv_domain = 1 / (curve.last() - curve.first());
  dense1D<DoubtfulGap, 8> gaps;
  bool stored = true;
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    double const ta = nodes.t[e];
    double const tb = end_t(e);
    EdgeProbe& E = ep[j];
    E.a = nodes.points.col(e);
    E.b = end_p(e);
    double largest = 0;
    for (int i = 0; i < 3; ++i) {
      E.ab[i] = i < dim ? E.b[i] - E.a[i] : 0;
      largest = std::max(largest, std::fabs(E.ab[i]));
    }
    E.shift = square_shift(largest);
    double ab2 = 0;
    for (int i = 0; i < 3; ++i) {
      E.ab[i] = shifted(E.ab[i], E.shift);
      ab2 += E.ab[i] * E.ab[i];
    }
    E.inv_ab2 = ab2 > 0 ? 1 / ab2 : 0;
    if (cursor > 0 && samples.t[cursor - 1] > ta) cursor = 0;
    while (cursor < M && samples.t[cursor] <= ta) ++cursor;
    std::size_t end = cursor;
    while (end < M && samples.t[end] < tb) ++end;
    // The side: in 2D the chord's normal; in 3D the offset of the farthest probe.
    for (int i = 0; i < 3; ++i) E.side[i] = 0;
    if (dim == 2) {
      E.side[0] = -(E.b[1] - E.a[1]);
      E.side[1] = E.b[0] - E.a[0];
    } else {
      double far = -1;
      auto consider = [&](double const* x) {
        double r[3];
        segment_offset(x, E.a, E.b, dim, r);
        for (int i = 0; i < 3; ++i) r[i] = shifted(r[i], E.shift);
        double const rr = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
        if (rr > far) {
          far = rr;
          for (int i = 0; i < 3; ++i) E.side[i] = r[i];
        }
      };
      for (std::size_t c = cursor; c < end; ++c) consider(samples.points.col(c));
      for (std::size_t i = 0; i < q; ++i) consider(pq.col(q * j + i));
    }
    // The probes in parameter order: the samples inside the edge and its
    // thirds (or middle), without its ends.
    auto for_each_probe = [&](auto&& f) {
      std::size_t i = 0;
      for (std::size_t c = cursor; c < end; ++c) {
        double const ts = samples.t[c];
        for (; i < q && tq[q * j + i] <= ts; ++i) f(tq[q * j + i], pq.col(q * j + i));
        f(ts, samples.points.col(c));
      }
      for (; i < q; ++i) f(tq[q * j + i], pq.col(q * j + i));
    };
    // Stream them, each side's peak tracked apart, the chord speeds
    // compared on the way.
    PeakTracker up(Probe{ta, 0}), down(Probe{ta, 0});
    SpeedCheck speeds(E, dim, inv_domain, ta, E.a);
    for_each_probe([&](double t, double const* x) {
      double const v = signed_distance(E, x, dim);
      up.add(Probe{t, v});
      down.add(Probe{t, -v});
      if (doubting) speeds.add(t, x);
    });
    up.add(Probe{tb, 0});
    down.add(Probe{tb, 0});
    up.save(E.saved[0]);
    down.save(E.saved[1]);
    if (doubting) speeds.add(tb, E.b);
    if (speeds.uneven()) {
      // Rare: the gaps of an edge whose speeds differ, read again to list
      // the doubtful ones.
      std::size_t const first_gap = gaps.size();
      GapWatch watch(E, j, dim, inv_domain, gaps);
      stored = watch.add(StreamProbe{ta, E.a, 0}) && stored;
      for_each_probe([&](double t, double const* x) {
        stored = watch.add(StreamProbe{t, x, signed_distance(E, x, dim)}) && stored;
      });
      stored = watch.add(StreamProbe{tb, E.b, 0}) && watch.finish() && stored;
      keep_promising(gaps, first_gap, ep);
    }
    cursor = end;
  }
  if (!stored) return status::out_of_memory;
  if (!gaps.empty()) {
    s = probe_doubtful_gaps(curve, ep, gaps);
    if (s != status::ok) return s;
  }
  std::size_t jobs = 0;
  for (std::size_t j = 0; j < k; ++j) {
    EdgeProbe& E = ep[j];
    E.both_sides = E.saved[0][1].d > 0 && E.saved[1][1].d > 0;
    jobs += E.both_sides ? 2 : 1;
  }

  // Refine each side's peak (the larger one only, when the curve keeps to
  // one side) by successive parabolic interpolation, a batch per step.
  if (steps > 0) {
    if (!tq.resize(jobs) || !pq.resize(d, jobs)) return status::out_of_memory;
    for (int step = 0; step < steps; ++step) {
      std::size_t w = 0;
      for (std::size_t j = 0; j < k; ++j) {
        EdgeProbe const& E = ep[j];
        bool const up_first = E.saved[0][1].d >= E.saved[1][1].d;
        for (int side = 0; side < 2; ++side) {
          if (!E.both_sides && (side == 0) != up_first) continue;
          tq[w++] = PeakTracker(E.saved[side]).vertex();
        }
      }
      s = curve.points(tq.data(), jobs, pq.data());
      if (s != status::ok) return s;
      w = 0;
      for (std::size_t j = 0; j < k; ++j) {
        EdgeProbe& E = ep[j];
        bool const up_first = E.saved[0][1].d >= E.saved[1][1].d;
        for (int side = 0; side < 2; ++side) {
          if (!E.both_sides && (side == 0) != up_first) continue;
          double const v = signed_distance(E, pq.col(w), dim);
          PeakTracker peak(E.saved[side]);
          peak.refine(Probe{tq[w], side == 0 ? v : -v});
          peak.save(E.saved[side]);
          ++w;
        }
      }
    }
  }
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    EdgeProbe const& E = ep[j];
    Probe const& best = E.saved[0][1].d >= E.saved[1][1].d ? E.saved[0][1] : E.saved[1][1];
    deviation[e] = best.d;
    worst[e] = best.t;
  }
  return status::ok;
}

}  // namespace

int measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes const& nodes,
                  dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                  dense1D<double, 8>& worst, int steps, EdgeProbes probes) {
  return measure_with_moves(curve, samples, nodes, nullptr, nullptr, edges, deviation, worst, steps,
                            probes);
}

int move_and_measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes& nodes,
                           dense1D<std::size_t, 8> const& moved,
                           dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                           dense1D<double, 8>& worst, int steps, EdgeProbes probes) {
  return measure_with_moves(curve, samples, nodes, &moved, &nodes.points, edges, deviation, worst,
                            steps, probes);
}

}  // namespace tavix::filum::detail
