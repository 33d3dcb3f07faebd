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
  std::size_t jobs = 0;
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
    // Stream the probes in parameter order, each side's peak tracked apart.
    PeakTracker up(Probe{ta, 0}), down(Probe{ta, 0});
    auto add = [&](double t, double const* x) {
      double const v = signed_distance(E, x, dim);
      up.add(Probe{t, v});
      down.add(Probe{t, -v});
    };
    std::size_t i = 0;
    for (std::size_t c = cursor; c < end; ++c) {
      double const ts = samples.t[c];
      for (; i < q && tq[q * j + i] <= ts; ++i) add(tq[q * j + i], pq.col(q * j + i));
      add(ts, samples.points.col(c));
    }
    for (; i < q; ++i) add(tq[q * j + i], pq.col(q * j + i));
    up.add(Probe{tb, 0});
    down.add(Probe{tb, 0});
    up.save(E.saved[0]);
    down.save(E.saved[1]);
    E.both_sides = down.best().d > 0 && up.best().d > 0;
    jobs += E.both_sides ? 2 : 1;
    cursor = end;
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
