// Edge-by-edge deviation of a mesh from its curve, measured on the curve.
#include "nurbs/detail/chord_deviation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frame/status.h"

namespace tavix::filum::detail {

double point_segment_distance(double const* x, double const* a, double const* b, int dim) {
  double ab = 0, ax = 0;
  for (int i = 0; i < dim; ++i) {
    ab += (b[i] - a[i]) * (b[i] - a[i]);
    ax += (x[i] - a[i]) * (b[i] - a[i]);
  }
  double const f = ab > 0 ? std::min(std::max(ax / ab, 0.0), 1.0) : 0.0;
  double s = 0;
  for (int i = 0; i < dim; ++i) {
    double const r = x[i] - (a[i] + f * (b[i] - a[i]));
    s += r * r;
  }
  return std::sqrt(s);
}

namespace {

struct Probe {
  double t, d;
};

/// Parabolic refinements of each edge's largest probe, each one batch of
/// evaluations: the first lands near the peak from probes half an element
/// apart, the second brings it within rounding of a smooth bump.
constexpr int kParabolicSteps = 2;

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
      if (p.t < best_.t) after_ = best_; else before_ = best_;
      best_ = p;
    } else {
      if (p.t < best_.t) before_ = p; else after_ = p;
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

int measure_edges(CurveEvaluation& curve, CurveSamples const& samples, CurveNodes const& nodes,
                  dense1D<std::size_t, 8> const& edges, dense1D<double, 8>& deviation,
                  dense1D<double, 8>& worst) {
  int const dim = curve.dim();
  std::size_t const d = static_cast<std::size_t>(dim);
  std::size_t const m = nodes.t.size();
  std::size_t const k = edges.size();
  if (k == 0) return status::ok;
  auto end_t = [&](std::size_t e) { return e + 1 < m ? nodes.t[e + 1] : curve.last(); };
  auto end_p = [&](std::size_t e) { return nodes.points.col(e + 1 < m ? e + 1 : 0); };

  dense1D<double, 8> tq(k);
  dense2D<double> pq(d, k);
  if (tq.empty() || pq.empty()) return status::out_of_memory;
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    tq[j] = 0.5 * (nodes.t[e] + end_t(e));
  }
  int s = curve.points(tq.data(), k, pq.data());
  if (s != status::ok) return s;

  dense1D<Probe, 8> peaks;
  if (!peaks.resize(3 * k)) return status::out_of_memory;
  // Samples are in parameter order and so are the listed edges: one cursor.
  std::size_t cursor = 0;
  std::size_t const M = samples.t.size();
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    double const ta = nodes.t[e];
    double const tb = end_t(e);
    double const* A = nodes.points.col(e);
    double const* B = end_p(e);
    if (cursor > 0 && samples.t[cursor - 1] > ta) cursor = 0;
    while (cursor < M && samples.t[cursor] <= ta) ++cursor;
    PeakTracker peak(Probe{ta, 0});
    bool mid_done = false;
    Probe const mid{tq[j], point_segment_distance(pq.col(j), A, B, dim)};
    for (; cursor < M && samples.t[cursor] < tb; ++cursor) {
      double const ts = samples.t[cursor];
      if (!mid_done && mid.t <= ts) {
        peak.add(mid);
        mid_done = true;
      }
      if (ts != mid.t) peak.add(Probe{ts, point_segment_distance(samples.points.col(cursor), A, B, dim)});
    }
    if (!mid_done) peak.add(mid);
    peak.add(Probe{tb, 0});
    peak.save(peaks.data() + 3 * j);
    tq[j] = peak.vertex();
  }
  for (int step = 0; step < kParabolicSteps; ++step) {
    s = curve.points(tq.data(), k, pq.data());
    if (s != status::ok) return s;
    for (std::size_t j = 0; j < k; ++j) {
      std::size_t const e = edges[j];
      PeakTracker peak(peaks.data() + 3 * j);
      peak.refine(Probe{tq[j], point_segment_distance(pq.col(j), nodes.points.col(e), end_p(e), dim)});
      peak.save(peaks.data() + 3 * j);
      tq[j] = peak.vertex();
    }
  }
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t const e = edges[j];
    deviation[e] = peaks[3 * j + 1].d;
    worst[e] = peaks[3 * j + 1].t;
  }
  return status::ok;
}

}  // namespace tavix::filum::detail
