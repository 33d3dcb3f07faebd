#include "quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace filum_compare {

Quality measure(Truth const& truth, std::vector<Edge> const& edges) {
  Quality q;
  q.elements = edges.size();
  for (Edge const& e : edges) {
    Point const mid{0.5 * (e.a.x + e.b.x), 0.5 * (e.a.y + e.b.y)};
    double const length = std::hypot(e.b.x - e.a.x, e.b.y - e.a.y);
    double const target = truth.target(mid);
    double const deviation =
        length > 0 && target > 0 ? std::fabs(std::log(length / target)) : HUGE_VAL;
    q.size_deviation = std::max(q.size_deviation, deviation);
    for (Point const& p : {e.a, mid, e.b}) q.distance = std::max(q.distance, truth.distance(p));
  }
  return q;
}

std::vector<Edge> chain_edges(std::vector<Point> const& points) {
  std::vector<Edge> edges;
  if (points.size() < 2) return edges;
  edges.reserve(points.size() - 1);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) edges.push_back({points[k], points[k + 1]});
  return edges;
}

double sine_curvature(double x) {
  double const c = std::cos(x);
  return std::fabs(std::sin(x)) / std::pow(1 + c * c, 1.5);
}

double distance_to_sine(Point p) {
  // The squared distance f(x) = (x - px)^2 + (sin x - py)^2 has its minimum
  // within |py| + 1 of px; points of a mesh lie close to the curve, where
  // Newton from x = px converges at once. A coarse scan guards the rest.
  auto squared = [&](double x) {
    double const dy = std::sin(x) - p.y;
    return (x - p.x) * (x - p.x) + dy * dy;
  };
  double x = p.x;
  for (int it = 0; it < 50; ++it) {
    double const s = std::sin(x), c = std::cos(x);
    double const g = (x - p.x) + (s - p.y) * c;  // f'/2
    double const h = 1 + c * c - (s - p.y) * s;  // f''/2
    if (!(h > 0)) break;
    double const step = g / h;
    x -= step;
    if (std::fabs(step) <= 1e-17 * (1 + std::fabs(x))) break;
  }
  double best = squared(x);
  double const reach = std::fabs(p.y) + 1;
  for (int k = -64; k <= 64; ++k) best = std::min(best, squared(p.x + reach * k / 64.0));
  return std::sqrt(best);
}

// ---- chains of nodes on a NURBS curve ---------------------------------------

namespace {

Point3 minus(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double distance(Point3 a, Point3 b) { return std::sqrt(dot(minus(a, b), minus(a, b))); }

/// Distance from q to the segment [a, b].
double segment_distance(Point3 q, Point3 a, Point3 b) {
  Point3 const ab = minus(b, a);
  double const ll = dot(ab, ab);
  double const s = ll > 0 ? std::clamp(dot(minus(q, a), ab) / ll, 0.0, 1.0) : 0.0;
  return distance(q, {a.x + s * ab.x, a.y + s * ab.y, a.z + s * ab.z});
}

/// The extreme of f over [lo, hi] (the largest when `largest`, else the
/// least): 32 samples, then golden-section search around the best one.
template <class F>
double extreme(F f, double lo, double hi, bool largest) {
  constexpr int kSamples = 32;
  double const sign = largest ? 1.0 : -1.0;
  double best = -HUGE_VAL;
  int at = 0;
  for (int k = 0; k <= kSamples; ++k) {
    double const v = sign * f(lo + (hi - lo) * k / kSamples);
    if (v > best) best = v, at = k;
  }
  double a = lo + (hi - lo) * std::max(0, at - 1) / kSamples;
  double b = lo + (hi - lo) * std::min(kSamples, at + 1) / kSamples;
  double const g = 0.5 * (std::sqrt(5.0) - 1);
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = sign * f(c), fd = sign * f(d);
  for (int it = 0; it < 48; ++it) {
    if (fc > fd) {
      b = d, d = c, fd = fc;
      c = b - g * (b - a), fc = sign * f(c);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a), fd = sign * f(d);
    }
  }
  return sign * std::max({best, fc, fd});
}

}  // namespace

Point3 Nurbs::at(double t) const {
  std::size_t const p = static_cast<std::size_t>(degree), n = poles.size();
  t = std::clamp(t, first(), last());
  // The span [U_s, U_s+1) holding t, p <= s < n (the last one at U_n).
  std::size_t s =
      static_cast<std::size_t>(std::upper_bound(knots.begin() + static_cast<long>(p),
                                                knots.begin() + static_cast<long>(n), t) -
                               knots.begin() - 1);
  s = std::clamp(s, p, n - 1);
  // The p + 1 basis functions not zero on the span.
  std::array<double, kMaxDegree + 1> N{}, left{}, right{};
  N[0] = 1;
  for (std::size_t j = 1; j <= p; ++j) {
    left[j] = t - knots[s + 1 - j];
    right[j] = knots[s + j] - t;
    double saved = 0;
    for (std::size_t r = 0; r < j; ++r) {
      double const temp = N[r] / (right[r + 1] + left[j - r]);
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  double x = 0, y = 0, z = 0, w = 0;
  for (std::size_t r = 0; r <= p; ++r) {
    std::size_t const i = s - p + r;
    double const nw = N[r] * (weights.empty() ? 1.0 : weights[i]);
    x += nw * poles[i].x, y += nw * poles[i].y, z += nw * poles[i].z, w += nw;
  }
  return {x / w, y / w, z / w};
}

void Nurbs::distinct_knots(std::vector<double>& values, std::vector<int>& multiplicities) const {
  values.clear();
  multiplicities.clear();
  for (double u : knots) {
    if (!values.empty() && values.back() == u) {
      ++multiplicities.back();
    } else {
      values.push_back(u);
      multiplicities.push_back(1);
    }
  }
}

CurveTruth::CurveTruth(Nurbs curve) : curve_(std::move(curve)) {
  constexpr std::size_t kSamples = std::size_t{1} << 18;
  t_.resize(kSamples + 1);
  samples_.resize(kSamples + 1);
  double const t0 = curve_.first(), t1 = curve_.last();
  for (std::size_t k = 0; k <= kSamples; ++k) {
    t_[k] = t0 + (t1 - t0) * static_cast<double>(k) / kSamples;
    samples_[k] = curve_.at(t_[k]);
    if (k > 0) reach_ = std::max(reach_, distance(samples_[k], samples_[k - 1]));
  }
  reach_ *= 4;
}

/// The parameter of the curve point nearest q, searched from sample `from`
/// on (moved to q's sample): the first run of samples within reach of q,
/// its nearest refined on the curve; q within reach of no sample ahead:
/// the nearest sample of all.
double CurveTruth::project(Point3 q, std::size_t& from) const {
  std::size_t const last = samples_.size() - 1;
  std::size_t k = from;
  while (k <= last && distance(q, samples_[k]) > reach_) ++k;
  std::size_t best = k;
  if (k > last) {
    best = 0;
    for (std::size_t j = 1; j <= last; ++j)
      if (distance(q, samples_[j]) < distance(q, samples_[best])) best = j;
  } else {
    for (; k <= last && distance(q, samples_[k]) <= reach_; ++k)
      if (distance(q, samples_[k]) < distance(q, samples_[best])) best = k;
  }
  from = best;
  double lo = t_[best > 0 ? best - 1 : 0], hi = t_[std::min(last, best + 1)];
  // Golden-section search for the parameter of the least distance.
  auto d = [&](double t) { return distance(q, curve_.at(t)); };
  double const g = 0.5 * (std::sqrt(5.0) - 1);
  double c = hi - g * (hi - lo), e = lo + g * (hi - lo);
  double dc = d(c), de = d(e);
  for (int it = 0; it < 60; ++it) {
    if (dc < de) {
      hi = e, e = c, de = dc;
      c = hi - g * (hi - lo), dc = d(c);
    } else {
      lo = c, c = e, dc = de;
      e = lo + g * (hi - lo), de = d(e);
    }
  }
  return dc < de ? c : e;
}

ChainQuality CurveTruth::measure(std::vector<Point3> const& nodes) const {
  ChainQuality q;
  if (nodes.size() < 2) {
    q.node_distance = q.midpoint_distance = q.deviation = HUGE_VAL;
    return q;
  }
  q.elements = nodes.size() - 1;
  std::vector<double> t(nodes.size());
  std::size_t from = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    t[k] = project(nodes[k], from);
    q.node_distance = std::max(q.node_distance, distance(nodes[k], curve_.at(t[k])));
  }
  for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
    Point3 const a = nodes[k], b = nodes[k + 1];
    Point3 const mid{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
    double const lo = std::min(t[k], t[k + 1]), hi = std::max(t[k], t[k + 1]);
    q.midpoint_distance =
        std::max(q.midpoint_distance,
                 extreme([&](double s) { return distance(mid, curve_.at(s)); }, lo, hi, false));
    q.deviation = std::max(
        q.deviation,
        extreme([&](double s) { return segment_distance(curve_.at(s), a, b); }, lo, hi, true));
  }
  return q;
}

}  // namespace filum_compare
