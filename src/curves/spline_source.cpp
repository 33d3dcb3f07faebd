// The spline curve kinds: the chord-tangent cubic of mesh_spline (C1) and the
// interpolating cubic with continuous second derivative (C2), open or
// closed. Both are stored as one cubic per segment in the local parameter
// u in [0, 1] of spline_segment, so evaluation, curvature and length use
// the spline code's own formulas; the curve parameter is the chord length.
#include <algorithm>
#include <cmath>
#include <new>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "curves/detail/point_list.h"
#include "spline/detail/spline_segment.h"

namespace tavix::filum::detail {
namespace {

// Samples per segment: at least this many, more where the tangent turns,
// one more for each kSampleTurn radians, and at most kMaxSegmentSamples
// (a segment of one cubic turns by less than 2 pi).
constexpr std::size_t kMinSegmentSamples = 4;
constexpr std::size_t kMaxSegmentSamples = 128;
constexpr double kSampleTurn = 0.05;
// Points measured per segment spanned by an edge when its deviation and
// turning are checked.
constexpr std::size_t kEdgeSamples = 16;
// Step of the secant that stands for a vanishing end derivative.
constexpr double kSecant = 1e-3;
// The spline's curvature divides by the cube of a segment's length and its
// arc length sums squares: a spline whose coordinates lie beyond 1e50 or
// below 1e-50 is built and measured shifted by a power of two (exact), and
// what it gives the driver shifted back.
constexpr double kTameCoordinates = 1e50;

template <int dim>
using vec = vector_fixed<double, dim>;

template <int dim>
vec<dim> derivative_at(spline_segment<dim> const& s, double u) {
  vec<dim> d;
  for (int i = 0; i < dim; ++i) d[i] = ((3 * s.C3[i]) * u + 2 * s.C2[i]) * u + s.C1[i];
  return d;
}

// Solves the tridiagonal system sub[k] x[k-1] + diag[k] x[k] + sup[k] x[k+1]
// = rhs[k] (k = 0 .. n-1; sub[0] and sup[n-1] unused) in place for `cols`
// right-hand sides stored as rows of rhs (rhs(c, k)). The systems of the
// spline are diagonally dominant, so no pivoting is needed. `work` holds n.
void solve_tridiagonal(dense1D<double, 8> const& sub, dense1D<double, 8> const& diag,
                       dense1D<double, 8> const& sup, dense2D<double>& rhs,
                       dense1D<double, 8>& work) {
  std::size_t const n = diag.size();
  std::size_t const cols = rhs.rows();
  double beta = diag[0];
  for (std::size_t c = 0; c < cols; ++c) rhs(c, 0) /= beta;
  for (std::size_t k = 1; k < n; ++k) {
    work[k] = sup[k - 1] / beta;
    beta = diag[k] - sub[k] * work[k];
    for (std::size_t c = 0; c < cols; ++c) rhs(c, k) = (rhs(c, k) - sub[k] * rhs(c, k - 1)) / beta;
  }
  for (std::size_t k = n - 1; k-- > 0;)
    for (std::size_t c = 0; c < cols; ++c) rhs(c, k) -= work[k + 1] * rhs(c, k + 1);
}

template <int D>
class spline_source final : public curve_source {
 public:
  spline_source(dense2D<double> const& pos, point_list&& pts, curve_kind kind)
      : pos_(pos), pts_(pts), kind_(kind) {}

  int prepare() {
    if (!shift_into_range()) return -199;
    int const status = point_params_by_chords(pos_, pts_, params_);
    if (status != 0) return status;
    if (shift_ == 0) {
      params_out_.shallow_copy(params_);
    } else {
      if (!params_out_.resize(params_.size())) return -199;
      for (std::size_t k = 0; k < params_.size(); ++k)
        params_out_[k] = std::ldexp(params_[k], -shift_);
    }
    std::size_t const segments = segment_count();
    if (!segments_.resize(segments) || !turning_.resize(pts_.columns.size(), 0.0)) return -199;
    if (kind_ == curve_kind::spline_c1) {
      for (std::size_t k = 0; k < segments; ++k) segments_[k] = c1_segment(k);
    } else {
      for (std::size_t k = 0; k < segments; ++k)
        if (!(params_[k + 1] > params_[k])) return -2;  // a C2 spline needs distinct neighbours
      if (!c2_segments()) return -199;
    }
    // Where the chord-tangent rule frees one side of a point (a tangent
    // pointing back along a chord), the two segments meet at an angle: the
    // spline has a corner there.
    std::size_t const n = pts_.columns.size();
    for (std::size_t k = pts_.closed ? 0 : 1; k < n && k < segments; ++k) {
      spline_segment<D> const& before = segments_[(k + segments - 1) % segments];
      spline_segment<D> const& after = segments_[k];
      vec<D> const left = end_tangent(before, 1.0, -kSecant);
      vec<D> const right = end_tangent(after, 0.0, kSecant);
      turning_[k] = angle_between(D, &left[0], &right[0]);
    }
    return 0;
  }

  int dim() const override { return D; }
  bool closed() const override { return pts_.closed; }
  std::size_t point_count() const override { return pts_.columns.size(); }
  std::size_t point_position(std::size_t k) const override { return pts_.first + k; }
  unsigned int point_column(std::size_t k) const override { return columns_[k]; }
  dense1D<double, 8> const& point_params() const override { return params_out_; }
  bool samples_are_curve() const override { return false; }
  double point_turning(std::size_t k) const override { return turning_[k]; }

  bool sample(sampled_curve& s, bool /*with_tangents*/) const override {
    std::size_t const segments = segment_count();
    std::size_t total = 1;
    for (std::size_t k = 0; k < segments; ++k) total += samples_on(k);
    if (!s.pos.resize(D, total) || !s.chain.resize(total) || !s.params.resize(total) ||
        !s.tangents.resize(D, total) || !s.curvatures.resize(total) ||
        !s.point_sample.resize(params_.size()))
      return false;
    std::size_t j = 0;
    for (std::size_t k = 0; k < segments; ++k) {
      spline_segment<D> const& g = segments_[k];
      std::size_t const q = samples_on(k);
      s.point_sample[k] = j;
      for (std::size_t i = 0; i < q; ++i, ++j) {
        double const u = static_cast<double>(i) / static_cast<double>(q);
        put_sample(s, j, g, u, params_[k] + u * (params_[k + 1] - params_[k]));
      }
      // At a point the curvature may jump (a C1 spline): the larger side's.
      if (k > 0) {
        double const left = curvature(segments_[k - 1], 1.0);
        s.curvatures[s.point_sample[k]] = std::fmax(s.curvatures[s.point_sample[k]], left);
      }
    }
    put_sample(s, j, segments_[segments - 1], 1.0, params_[segments]);
    s.point_sample[segments] = j;
    // The points are samples at their own coordinates, not at the rounding
    // of the cubic at its ends.
    for (std::size_t k = 0; k <= segments; ++k) {
      unsigned int const col = pts_.columns[k % pts_.columns.size()];
      for (int i = 0; i < D; ++i) s.pos(i, s.point_sample[k]) = pos_(i, col);
    }
    if (pts_.closed) {
      double const seam = std::fmax(s.curvatures[0], s.curvatures[j]);
      s.curvatures[0] = s.curvatures[j] = seam;
    }
    for (std::size_t i = 0; i < total; ++i) s.chain[i] = static_cast<unsigned int>(i);
    if (shift_ != 0) {
      for (std::size_t j = 0; j < total; ++j) {
        for (int i = 0; i < D; ++i) s.pos(i, j) = std::ldexp(s.pos(i, j), -shift_);
        s.params[j] = std::ldexp(s.params[j], -shift_);
        s.curvatures[j] = std::ldexp(s.curvatures[j], shift_);
      }
    }
    return true;
  }

  void evaluate(dense1D<double, 8> const& t, dense2D<double>& points) const override {
    std::size_t k = 0;
    for (std::size_t j = 0; j < t.size(); ++j) {
      double const u = locate(own_units(t[j]), k);
      vec<D> const p = spline_segment_point(segments_[k], u);
      for (int i = 0; i < D; ++i) points(i, j) = callers_units(p[i]);
    }
  }

  bool measure_edges(dense2D<double> const& points, dense1D<double, 8> const& t,
                     dense1D<double, 8>& deviation, dense1D<double, 8>& turning) const override {
    std::size_t const m = t.size() < 2 ? 0 : t.size() - 1;
    if (!deviation.resize(m) || !turning.resize(m)) return false;
    // The segment of the line's start by bisection (a piece of a line is
    // measured without a sweep from the curve's start), then a cursor.
    std::size_t k = 0;
    if (m > 0) {
      auto const after = std::upper_bound(params_.begin(), params_.end(), own_units(t[0]));
      k = after == params_.begin() ? 0 : static_cast<std::size_t>(after - params_.begin()) - 1;
    }
    for (std::size_t e = 0; e < m; ++e) {
      double const ta = own_units(t[e]), tb = own_units(t[e + 1]);
      std::size_t k_end = k;
      (void)locate(tb, k_end);
      double a[D], b[D];
      for (int i = 0; i < D; ++i) {
        a[i] = own_units(points(i, e));
        b[i] = own_units(points(i, e + 1));
      }
      measure_edge(a, b, ta, tb, k, k_end, deviation[e], turning[e]);
      deviation[e] = callers_units(deviation[e]);
      k = k_end;
    }
    return true;
  }

 private:
  // A length or coordinate of the caller's in the spline's own units, and
  // back (the shift is exact; no call where there is none).
  double own_units(double x) const { return shift_ == 0 ? x : std::ldexp(x, shift_); }
  double callers_units(double x) const { return shift_ == 0 ? x : std::ldexp(x, -shift_); }

  // Where the curve's coordinates are not tame, reads its points (and
  // controls) shifted into [0.5, 1) into a matrix of its own, the point
  // list then naming that matrix's columns; else reads the caller's.
  bool shift_into_range() {
    columns_.shallow_copy(pts_.columns);
    std::size_t const n = pts_.columns.size();
    double largest = 0;
    auto widen = [&](unsigned int col) {
      for (int i = 0; i < D; ++i) largest = std::fmax(largest, std::fabs(pos_(i, col)));
    };
    for (std::size_t k = 0; k < n; ++k) widen(pts_.columns[k]);
    widen(pts_.start_control);
    widen(pts_.end_control);
    shift_ = shift_beyond(largest, kTameCoordinates);
    if (shift_ == 0) return true;
    dense2D<double> own(D, n + 2);
    dense1D<unsigned int, 8> cols(n);
    if (own.cols() != n + 2 || cols.size() != n) return false;
    auto put = [&](std::size_t j, unsigned int col) {
      for (int i = 0; i < D; ++i) own(i, j) = std::ldexp(pos_(i, col), shift_);
    };
    for (std::size_t k = 0; k < n; ++k) {
      put(k, pts_.columns[k]);
      cols[k] = static_cast<unsigned int>(k);
    }
    put(n, pts_.start_control);
    put(n + 1, pts_.end_control);
    bool const free_start = pts_.start_control == pts_.columns[0];
    bool const free_end = pts_.end_control == pts_.columns[n - 1];
    pts_.columns = cols;
    pts_.columns_around.clear();
    pts_.start_control = free_start ? 0 : static_cast<unsigned int>(n);
    pts_.end_control = free_end ? static_cast<unsigned int>(n - 1) : static_cast<unsigned int>(n + 1);
    pos_ = own;
    return true;
  }

  // The edge from node a at parameter ta to node b at tb, over segments k
  // to k_end: its deviation (the largest distance of the curve from it)
  // and the turning of the curve's tangent along it. Every segment under
  // the edge is sampled kEdgeSamples times over its own part, however
  // short its parameter span: a short segment between two long ones can
  // swing out in a wide loop that samples at equal steps of the edge's
  // parameter would step over.
  void measure_edge(double const* a, double const* b, double ta, double tb, std::size_t k,
                    std::size_t k_end, double& deviation, double& turning) const {
    double dev = 0, turn = 0, last = 0;
    bool started = false;
    vec<D> prev{};
    for (std::size_t s = k; s <= k_end && s < segment_count(); ++s) {
      double const lo = std::fmax(ta, params_[s]), hi = std::fmin(tb, params_[s + 1]);
      if (!(hi > lo)) continue;
      double const span = params_[s + 1] - params_[s];
      double const ua = (lo - params_[s]) / span, ub = std::fmin((hi - params_[s]) / span, 1.0);
      spline_segment<D> const& g = segments_[s];
      // The tangent leaving the edge's first node is the one of the first
      // segment with a part under the edge: at a corner of the spline the
      // segment after it.
      if (!started) prev = derivative_at(g, ua);
      started = true;
      // Distances at the samples of this part (the nodes' own being 0); a
      // local largest one is raised to the peak of the parabola through it
      // and its neighbours, where the true farthest point between samples
      // lies to third order.
      double before = -1;
      for (std::size_t i = 1; i <= kEdgeSamples; ++i) {
        double const u = ua + (ub - ua) * static_cast<double>(i) / static_cast<double>(kEdgeSamples);
        double here = 0;
        if (i < kEdgeSamples || hi < tb) {
          vec<D> const p = spline_segment_point(g, u);
          here = point_segment_distance(D, &p[0], a, b);
        }
        // A comparison rather than fmax (once per sample; a NaN is passed
        // over alike).
        double const peak = before < 0 ? last : sampled_peak(before, last, here);
        dev = peak > dev ? peak : dev;
        before = last;
        last = here;
        vec<D> const d = derivative_at(g, u);
        turn += angle_between(D, &prev[0], &d[0]);
        prev = d;
      }
      dev = std::fmax(dev, last);
    }
    deviation = dev;
    turning = turn;
  }

  std::size_t segment_count() const {
    return pts_.closed ? pts_.columns.size() : pts_.columns.size() - 1;
  }
  unsigned int column(std::size_t k) const { return pts_.columns[k % pts_.columns.size()]; }

  // Segment k from point k to point k + 1 with the node before and after,
  // wrapped around a closed curve, the controls or the ends repeated at the
  // ends of an open one.
  spline_segment<D> c1_segment(std::size_t k) const {
    std::size_t const n = pts_.columns.size();
    unsigned int i0, i3;
    if (pts_.closed) {
      i0 = column(k + n - 1);
      i3 = column(k + 2);
    } else {
      i0 = k == 0 ? pts_.start_control : column(k - 1);
      i3 = k + 2 >= n ? pts_.end_control : column(k + 2);
    }
    return spline_segment_coefficients<D>(pos_, i0, column(k), column(k + 1), i3);
  }

  // The C2 cubic: second derivatives M_k with respect to the chord-length
  // parameter from h_{k-1} M_{k-1} + 2 (h_{k-1} + h_k) M_k + h_k M_{k+1} =
  // 6 (slope_k - slope_{k-1}); natural (M = 0) or clamped ends when open, the
  // same equation around the loop when closed (solved by the Sherman-
  // Morrison correction of the cyclic system).
  bool c2_segments() {
    std::size_t const n = pts_.columns.size();
    std::size_t const segments = segment_count();
    std::size_t const unknowns = n;
    dense1D<double, 8> sub(unknowns), diag(unknowns), sup(unknowns), work(unknowns);
    dense2D<double> M(D, unknowns);
    if (diag.size() != unknowns || sub.size() != unknowns || sup.size() != unknowns ||
        work.size() != unknowns || M.cols() != unknowns)
      return false;
    auto h = [&](std::size_t s) { return params_[s + 1] - params_[s]; };
    auto slope = [&](std::size_t s, int i) {
      return (pos_(i, column(s + 1)) - pos_(i, column(s))) / h(s);
    };
    if (!pts_.closed) {
      for (std::size_t k = 1; k + 1 < n; ++k) {
        sub[k] = h(k - 1);
        diag[k] = 2 * (h(k - 1) + h(k));
        sup[k] = h(k);
        for (int i = 0; i < D; ++i) M(i, k) = 6 * (slope(k, i) - slope(k - 1, i));
      }
      bool const clamped = pts_.start_control != pts_.columns[0];
      if (clamped) {
        vec<D> const d0 = end_direction(pts_.start_control, column(1));
        vec<D> const d1 = end_direction(column(n - 2), pts_.end_control);
        diag[0] = 2 * h(0);
        sup[0] = h(0);
        sub[n - 1] = h(n - 2);
        diag[n - 1] = 2 * h(n - 2);
        for (int i = 0; i < D; ++i) {
          M(i, 0) = 6 * (slope(0, i) - d0[i]);
          M(i, n - 1) = 6 * (d1[i] - slope(n - 2, i));
        }
      } else {
        diag[0] = diag[n - 1] = 1;
        sup[0] = sub[n - 1] = 0;
        for (int i = 0; i < D; ++i) M(i, 0) = M(i, n - 1) = 0;
      }
      solve_tridiagonal(sub, diag, sup, M, work);
    } else if (!solve_periodic(M, work)) {
      return false;
    }
    for (std::size_t k = 0; k < segments; ++k) {
      double const hk = h(k);
      std::size_t const k1 = (k + 1) % unknowns;
      spline_segment<D> g;
      for (int i = 0; i < D; ++i) {
        double const a = pos_(i, column(k));
        double const b = pos_(i, column(k + 1));
        double const Mk = M(i, k), Mk1 = M(i, k1);
        g.Q1[i] = a;
        g.C1[i] = (b - a) - hk * hk * (2 * Mk + Mk1) / 6;
        g.C2[i] = hk * hk * Mk / 2;
        g.C3[i] = hk * hk * (Mk1 - Mk) / 6;
      }
      g.L2 = hk * hk;
      segments_[k] = g;
    }
    return true;
  }

  // The cyclic system: A with corner entries h_{n-1} in (0, n-1) and
  // (n-1, 0), solved as the tridiagonal A' plus the rank-one correction
  // u v^T, u = (gamma, 0, .., h_{n-1}), v = (1, 0, .., h_{n-1} / gamma).
  bool solve_periodic(dense2D<double>& M, dense1D<double, 8>& work) {
    std::size_t const n = pts_.columns.size();
    auto h = [&](std::size_t s) { return params_[(s % n) + 1] - params_[s % n]; };
    auto slope = [&](std::size_t s, int i) {
      return (pos_(i, column(s + 1)) - pos_(i, column(s))) / h(s);
    };
    dense1D<double, 8> sub(n), diag(n), sup(n);
    dense2D<double> z(1, n, 0.0);
    if (sub.size() != n || diag.size() != n || sup.size() != n || z.cols() != n) return false;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t const before = (k + n - 1) % n;
      sub[k] = h(before);
      diag[k] = 2 * (h(before) + h(k));
      sup[k] = h(k);
      for (int i = 0; i < D; ++i) M(i, k) = 6 * (slope(k, i) - slope(before, i));
    }
    double const corner = h(n - 1);  // A(0, n-1) = A(n-1, 0)
    double const gamma = -diag[0];
    diag[0] -= gamma;
    diag[n - 1] -= corner * corner / gamma;
    z(0, 0) = gamma;
    z(0, n - 1) = corner;
    solve_tridiagonal(sub, diag, sup, M, work);
    solve_tridiagonal(sub, diag, sup, z, work);
    double const vz = z(0, 0) + corner / gamma * z(0, n - 1);
    for (int i = 0; i < D; ++i) {
      double const vy = M(i, 0) + corner / gamma * M(i, n - 1);
      double const f = vy / (1 + vz);
      for (std::size_t k = 0; k < n; ++k) M(i, k) -= f * z(0, k);
    }
    return true;
  }

  // Unit direction from a to b (the clamped end's tangent: unit speed in
  // the chord-length parameter).
  vec<D> end_direction(unsigned int a, unsigned int b) const {
    vec<D> d;
    double const len = point_distance(D, pos_.col(a), pos_.col(b));
    for (int i = 0; i < D; ++i) d[i] = len > 0 ? (pos_(i, b) - pos_(i, a)) / len : 0;
    return d;
  }

  // The tangent at the end u of a segment, or where the derivative
  // vanishes there (a segment between coincident points, a stationary end)
  // the direction of the secant to u + du, so that a corner hidden behind a
  // stationary point is still seen as one.
  static vec<D> end_tangent(spline_segment<D> const& g, double u, double du) {
    vec<D> d = derivative_at(g, u);
    double len2 = 0;
    for (int i = 0; i < D; ++i) len2 += d[i] * d[i];
    if (len2 > 0) return d;
    vec<D> const a = spline_segment_point(g, u), b = spline_segment_point(g, u + du);
    for (int i = 0; i < D; ++i) d[i] = du > 0 ? b[i] - a[i] : a[i] - b[i];
    return d;
  }

  std::size_t samples_on(std::size_t k) const {
    spline_segment<D> const& g = segments_[k];
    vec<D> const d0 = derivative_at(g, 0.0), dm = derivative_at(g, 0.5),
                   d1 = derivative_at(g, 1.0);
    double const turn = angle_between(D, &d0[0], &dm[0]) + angle_between(D, &dm[0], &d1[0]);
    double const wanted = std::ceil(turn / kSampleTurn);
    if (!(wanted > static_cast<double>(kMinSegmentSamples))) return kMinSegmentSamples;
    if (wanted > static_cast<double>(kMaxSegmentSamples)) return kMaxSegmentSamples;
    return static_cast<std::size_t>(wanted);
  }

  static double curvature(spline_segment<D> const& g, double u) {
    double const k = spline_segment_curvature(g.C1, g.C2, g.C3, u);
    return k == DBL_MAX ? 0 : k;  // a stationary point has no radius to size by
  }

  void put_sample(sampled_curve& s, std::size_t j, spline_segment<D> const& g, double u,
                  double t) const {
    vec<D> const p = spline_segment_point(g, u);
    vec<D> const d = derivative_at(g, u);
    double len2 = 0;
    for (int i = 0; i < D; ++i) len2 += d[i] * d[i];
    double len = std::sqrt(len2);
    if (!(len2 >= 1e-290 && len2 <= 1e290)) len = vector_norm(&d[0], D);
    for (int i = 0; i < D; ++i) {
      s.pos(i, j) = p[i];
      s.tangents(i, j) = len > 0 ? d[i] / len : 0;
    }
    s.params[j] = t;
    s.curvatures[j] = curvature(g, u);
  }

  // The local parameter of t on its segment, moving the cursor k forward
  // (or back) to the segment holding t; t is clamped to the curve.
  double locate(double t, std::size_t& k) const {
    std::size_t const segments = segment_count();
    if (k >= segments) k = segments - 1;
    while (k > 0 && t < params_[k]) --k;
    while (k + 1 < segments && t > params_[k + 1]) ++k;
    double const a = params_[k], b = params_[k + 1];
    double u = b > a ? (t - a) / (b - a) : 0;
    if (!(u > 0)) u = 0;
    if (u > 1) u = 1;
    return u;
  }

  dense2D<double> pos_;
  point_list pts_;
  curve_kind kind_;
  // The caller's columns of the points, and the exponent of the shift by
  // which the spline is built (0: on the caller's coordinates).
  dense1D<unsigned int, 8> columns_;
  int shift_ = 0;
  // The points' parameters: params_ in the spline's own units,
  // params_out_ in the caller's.
  dense1D<double, 8> params_;
  dense1D<double, 8> params_out_;
  dense1D<spline_segment<D>, 8> segments_;
  dense1D<double, 8> turning_;
};

template <int dim>
int make(dense2D<double> const& pos, curve const& c, point_list&& pts,
         std::unique_ptr<curve_source>& source) {
  std::unique_ptr<spline_source<dim>> s(new (std::nothrow)
                                            spline_source<dim>(pos, std::move(pts), c.kind));
  if (!s) return -199;
  int const status = s->prepare();
  if (status == 0) source = std::move(s);
  return status;
}

}  // namespace

int make_spline_source(dense2D<double> const& pos, curve const& c,
                       std::unique_ptr<curve_source>& source) {
  point_list pts;
  int const status = read_points(pos, c, pts);
  if (status != 0) return status;
  return pos.rows() == 2 ? make<2>(pos, c, std::move(pts), source)
                         : make<3>(pos, c, std::move(pts), source);
}

}  // namespace tavix::filum::detail
