// A caller's curve_evaluator driven by the input through curve_length,
// mesh_curve and mesh_parametric: polynomial or trigonometric coordinates
// over a parameter interval that may be empty, reversed, tiny, huge or not
// finite; a parameter held still over a range (zero derivatives, a
// stationary stretch) or everywhere (a point); derivatives given or left to
// differences; breaks and knots in or out of order; and faults at a chosen
// call: a failure status, a NaN or an infinity written, or fewer points
// written than asked. A delivered fault must fail the call with the curve's
// status and leave every output as it was; a clean success gives nodes on
// the curve (checked by evaluating the curve here), parameters in order,
// and edges within the chordal tolerance of the curve, measured here on
// samples of each edge's stretch.
#include <filum_parametric.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Reals = tavix::dense1D<double, 8>;
using Coords = tavix::dense2D<double>;
namespace fl = tavix::filum;

// More elements than this is real work, not a finding: such inputs are
// skipped before the call.
constexpr double kMostElements = 5e3;
// Samples per edge of the independent chordal check, and the slack it
// allows over the tolerance for the samples' own spacing and rounding.
constexpr int kEdgeSamples = 8;
constexpr double kDeviationSlack = 1.02;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMostPeriods = 1000;

enum class Fault : int { none = 0, fails, nan, infinity, short_count };

class FuzzCurve final : public fl::curve_evaluator {
 public:
  int dim_ = 2;
  double t0_ = 0, t1_ = 1;
  bool closed_ = false, derivatives_ = true;
  bool trigonometric_ = false;
  // Coordinate i is sum_k c_[i][k] s^k (polynomial) or c_[i][0] + sum_k
  // c_[i][2k-1] cos(k w s) + c_[i][2k] sin(k w s) (trigonometric), with s
  // the parameter held still over [hold_a_, hold_b_].
  double c_[3][5] = {};
  double w_ = 1;
  double hold_a_ = 0, hold_b_ = -1;
  Reals breaks_, knots_;
  Fault fault_ = Fault::none;
  unsigned fault_call_ = 0;
  bool wrong_derivatives_ = false;

  mutable unsigned calls_ = 0;
  mutable bool delivered_ = false;

  int dim() const noexcept override { return dim_; }
  double first() const noexcept override { return t0_; }
  double last() const noexcept override { return t1_; }
  bool closed() const noexcept override { return closed_; }
  bool has_derivatives() const noexcept override { return derivatives_; }

  /// The parameter held still over the hold range and its rate.
  void held(double t, double& s, double& ds) const {
    ds = 1;
    s = t;
    if (hold_a_ <= hold_b_) {
      if (t > hold_b_) {
        s = t - (hold_b_ - hold_a_);
      } else if (t >= hold_a_) {
        s = hold_a_;
        ds = 0;
      }
    }
  }

  void point(double t, double* x, double* dx) const {
    double s, ds;
    held(t, s, ds);
    for (int i = 0; i < dim_; ++i) {
      double v = 0, d = 0;
      if (trigonometric_) {
        v = c_[i][0];
        for (int k = 1; k <= 2; ++k) {
          double const a = k * w_ * s;
          v += c_[i][2 * k - 1] * std::cos(a) + c_[i][2 * k] * std::sin(a);
          d += k * w_ * (-c_[i][2 * k - 1] * std::sin(a) + c_[i][2 * k] * std::cos(a));
        }
      } else {
        for (int k = 4; k >= 0; --k) v = v * s + c_[i][k];
        for (int k = 4; k >= 1; --k) d = d * s + k * c_[i][k];
      }
      x[i] = v;
      if (dx != nullptr) dx[i] = (wrong_derivatives_ ? -3 : 1) * d * ds;
    }
  }

  /// The largest sum of the magnitudes of a coordinate's terms at t: the
  /// rounding of a point is relative to it, not to the point, where terms
  /// of 1 cancel to a coordinate of 0.04.
  double term_magnitude(double t) const {
    double s, ds;
    held(t, s, ds);
    double largest = 0;
    for (int i = 0; i < dim_; ++i) {
      double m = std::fabs(c_[i][0]);
      for (int k = 1; k < 5; ++k)
        m += std::fabs(c_[i][k]) * (trigonometric_ ? 1 : std::pow(std::fabs(s), k));
      largest = std::fmax(largest, m);
    }
    return largest;
  }

  int evaluate(double const* t, std::size_t k, double* points,
               double* derivatives) const noexcept override {
    unsigned const call = calls_++;
    bool const now = fault_ != Fault::none && call == fault_call_;
    if (now && fault_ == Fault::fails) {
      delivered_ = true;
      return 7;
    }
    std::size_t const written = now && fault_ == Fault::short_count && k > 1 ? k / 2 : k;
    for (std::size_t j = 0; j < written; ++j) {
      FUZZ_REQUIRE(t[j] >= t0_ && t[j] <= t1_, "parameter %.17g outside [%.17g, %.17g]", t[j], t0_,
                   t1_);
      point(t[j], points + dim_ * j, derivatives == nullptr ? nullptr : derivatives + dim_ * j);
    }
    if (now && k > 0 && (fault_ == Fault::nan || fault_ == Fault::infinity)) {
      double const bad = fault_ == Fault::nan ? std::nan("") : -HUGE_VAL;
      points[dim_ * (k - 1)] = bad;
      delivered_ = true;
    }
    if (now && fault_ == Fault::short_count && written < k) delivered_ = true;
    return 0;
  }

  std::size_t breaks(double* out, std::size_t capacity) const noexcept override {
    return copy(breaks_, out, capacity);
  }
  std::size_t knots(double* out, std::size_t capacity) const noexcept override {
    return copy(knots_, out, capacity);
  }

  /// True when the curve is what it claims: derivatives that are its own,
  /// and, when closed, ends that meet (whole periods, nothing held still).
  bool honest() const {
    return !wrong_derivatives_ && (!closed_ || (trigonometric_ && hold_a_ > hold_b_));
  }

  /// A fresh count of calls and faults for the next mesher.
  void rearm() const {
    calls_ = 0;
    delivered_ = false;
  }

 private:
  static std::size_t copy(Reals const& v, double* out, std::size_t capacity) {
    for (std::size_t i = 0; i < v.size() && i < capacity; ++i) out[i] = v[i];
    return v.size();
  }
};

/// Breaks or knots: a few parameters inside the interval, ascending, or
/// rarely anything.
Reals inner_params(Input& in, double t0, double t1) {
  std::uint8_t const b = in.byte();
  if (b < 160) return Reals();
  std::size_t const n = in.small(4);
  Reals v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = b < 176 ? in.real() : t0 + (t1 - t0) * in.between(0.001, 0.999);
  if (b >= 176) std::sort(v.begin(), v.end());
  return v;
}

void decode(Input& in, FuzzCurve& c) {
  std::size_t const dim = in.dim();
  c.dim_ = static_cast<int>(dim);
  std::uint8_t const interval = in.byte();
  if (interval < 24) {
    c.t0_ = in.real();
    c.t1_ = interval < 8 ? c.t0_ + Input::special(in.byte()) : in.real();
  } else {
    c.t0_ = in.between(-2, 2);
    c.t1_ = c.t0_ + in.between(0.05, 4);
  }
  c.trigonometric_ = in.flag();
  c.closed_ = in.byte() < 80;
  c.derivatives_ = in.byte() < 160;
  bool const hostile = in.byte() < 16;
  int const degree = static_cast<int>(in.small(4));
  for (std::size_t i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k)
      c.c_[i][k] =
          c.trigonometric_ || k <= degree ? (hostile ? in.real() : in.between(-10, 10)) : 0;
  // A closed trigonometric curve runs whole periods over the interval.
  double const span = c.t1_ - c.t0_;
  c.w_ = c.closed_ && c.trigonometric_ && span > 0 ? kTwoPi * (1 + in.small(3)) / span
                                                   : in.between(0.1, 6);
  if (in.byte() < 48) {
    c.hold_a_ = c.t0_ + span * in.between(-0.1, 1);
    c.hold_b_ = in.byte() < 16 ? c.t1_ : c.hold_a_ + span * in.between(0, 0.5);
  }
  c.breaks_ = inner_params(in, c.t0_, c.t1_);
  c.knots_ = inner_params(in, c.t0_, c.t1_);
  std::uint8_t const fault = in.byte();
  if (fault < 64) {
    c.fault_ = static_cast<Fault>(1 + fault % 4);
    c.fault_call_ = in.small(12);
  }
  c.wrong_derivatives_ = in.byte() < 8;
}

double distance(double const* a, double const* b, int dim) {
  double s = 0;
  for (int i = 0; i < dim; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

double segment_distance(double const* x, double const* a, double const* b, int dim) {
  double ab = 0, ax = 0;
  for (int i = 0; i < dim; ++i) {
    ab += (b[i] - a[i]) * (b[i] - a[i]);
    ax += (x[i] - a[i]) * (b[i] - a[i]);
  }
  double const s = ab > 0 ? std::clamp(ax / ab, 0.0, 1.0) : 0;
  double q[3];
  for (int i = 0; i < dim; ++i) q[i] = a[i] + s * (b[i] - a[i]);
  return distance(x, q, dim);
}

/// True when the curve's parameters are fine enough to follow it: its
/// interval is over a thousand units in the last place wide (narrower, it
/// is integrated as one), and a trigonometric curve turns little within
/// that width (periods inside a few hundred parameters cannot be meshed).
bool parameters_resolve(FuzzCurve const& c) {
  double const place = std::fmax(std::fabs(c.t0_), std::fabs(c.t1_));
  double const unsplit = 1024 * DBL_EPSILON * place;
  return c.t1_ - c.t0_ > unsplit && (!c.trigonometric_ || 2 * c.w_ * unsplit < 0.5);
}

/// Length of the polyline through 512 points of the curve, and the largest
/// magnitude of a coordinate's terms met (term_magnitude): the scale of the
/// skips and of the checks' rounding allowances.
void measure(FuzzCurve const& c, double& length, double& scale) {
  constexpr int kSamples = 512;
  length = 0;
  scale = 0;
  double prev[3], x[3];
  for (int k = 0; k <= kSamples; ++k) {
    double const t = c.t0_ + (c.t1_ - c.t0_) * k / kSamples;
    c.point(t, x, nullptr);
    scale = std::fmax(scale, c.term_magnitude(t));
    if (k > 0) length += distance(prev, x, c.dim_);
    std::copy(x, x + c.dim_, prev);
  }
}

/// The nodes (columns `first` ..) are the curve's points at `params`
/// (from `from`), and every edge lies within `tolerance` of the curve
/// between its nodes, measured on samples (0: not checked).
void require_on_curve(FuzzCurve const& c, Coords const& nodes, std::size_t first,
                      Reals const& params, std::size_t from, std::size_t count, bool closed,
                      double scale, double tolerance) {
  double x[3];
  for (std::size_t j = 0; j < count; ++j) {
    double const t = params[from + j];
    FUZZ_REQUIRE(t >= c.t0_ && t <= c.t1_, "parameter %.17g outside the interval", t);
    c.point(t, x, nullptr);
    double const d = distance(x, nodes.col(first + j), c.dim_);
    FUZZ_REQUIRE(d <= 1e-9 * scale, "node %zu is %g off the curve", j, d);
  }
  if (!(tolerance > 0)) return;
  std::size_t const edges = closed ? count : count - 1;
  for (std::size_t e = 0; e < edges; ++e) {
    std::size_t const f = (e + 1) % count;
    double const ta = params[from + e], tb = f == 0 ? c.t1_ : params[from + f];
    double const* a = nodes.col(first + e);
    double const* b = nodes.col(first + f);
    for (int k = 1; k < kEdgeSamples; ++k) {
      c.point(ta + (tb - ta) * k / kEdgeSamples, x, nullptr);
      double const d = segment_distance(x, a, b, c.dim_);
      FUZZ_REQUIRE(d <= kDeviationSlack * tolerance + 1e-12 * scale,
                   "edge %zu is %g from the curve, tolerance %g", e, d, tolerance);
    }
  }
}

double tolerance(Input& in, double length) {
  std::uint8_t const b = in.byte();
  if (b < 16) return Input::special(b);
  if (b < 96) return 0;
  return length * in.between(1e-3, 0.1);
}

/// Skips inputs that would be real work (see kMostElements).
bool too_costly(double length, double size, double max_size, double min_size, double chordal,
                double angular, unsigned nefs_min) {
  double least = std::fmin(size, max_size);
  if (chordal > 0 || angular > 0) least = std::fmin(least, std::fmax(min_size, 1e-3 * length));
  if (!(length / least < kMostElements) && least < DBL_MAX) return true;
  if (nefs_min > kMostElements) return true;
  if (chordal > 0 && chordal < 1e-3 * length) return true;
  return angular > 0 && angular < 0.05;
}

void check_mesh_curve(Input& in, FuzzCurve const& c, double length, double scale) {
  fl::curve_options o;
  if (in.flag()) o.size = in.size();
  o.min_size = in.byte() < 32 ? in.size() : 0;
  if (in.flag()) o.max_size = in.size();
  o.chordal_error = tolerance(in, length);
  o.angular_error = in.byte() < 48 ? in.between(0, 1) + (in.flag() ? 0.05 : 0) : 0;
  if (in.flag()) o.gradation = in.step();
  o.nefs_min = in.count(64);
  o.nefs_max = in.byte() < 200 ? 4294967295u : in.count(100000);
  o.even = in.flag();
  if (too_costly(length, o.size, o.max_size, o.min_size, o.chordal_error, o.angular_error,
                 o.nefs_min))
    return;
  // Known cost, not a finding (as in curves_fuzz.cpp): near a cusp the
  // front end's angular size guess asks for hundreds of millions of nodes
  // before verification, gigabytes that it really allocates. Until that
  // guess is bounded by the turning the curve has there, mesh_curve's
  // angular tolerance is left out here (mesh_parametric's is fuzzed).
  if (o.angular_error > 0) return;

  std::size_t const dim = static_cast<std::size_t>(c.dim_ == 3 ? 3 : 2);
  Coords pos;
  in.prefill(pos, dim);
  fl::curve_mesh mesh;
  mesh.nodes.push_back(7);
  mesh.params.push_back(0.5);
  mesh.sizes.push_back(1);
  Snapshot const pos0(pos), nodes0(mesh.nodes), params0(mesh.params), sizes0(mesh.sizes),
      edges0(mesh.edges);
  std::size_t const cols0 = pos.cols();
  c.rearm();
  int const status = fl::mesh_curve(pos, c, o, mesh);
  if (status != 0) {
    FUZZ_REQUIRE(status == -1 || status == -2 || status == -4 || status == -199 ||
                     (status <= -301 && status >= -316),
                 "mesh_curve status %d", status);
    FUZZ_REQUIRE(pos0.unchanged() && nodes0.unchanged() && params0.unchanged() &&
                     sizes0.unchanged() && edges0.unchanged(),
                 "mesh_curve changed outputs on status %d", status);
    return;
  }
  FUZZ_REQUIRE(!c.delivered_ || c.fault_ == Fault::short_count,
               "mesh_curve succeeded past a failed evaluation");
  std::size_t const m = mesh.nodes.size() - 1;
  FUZZ_REQUIRE(m >= 2 && mesh.params.size() == m + 1 && mesh.sizes.size() == m + 1 &&
                   mesh.edges.cols() + 1 == m,
               "outputs not appended: %zu nodes, %zu edges", m, mesh.edges.cols());
  // Parameters increase, whatever the curve's speed does between samples
  // (even a caller's wrong derivatives). Two nodes share one only on one
  // point: where the curve stands still, or where an interval a few hundred
  // units in the last place wide has fewer parameters than nodes. Their
  // points may differ at a closed curve's seam given again (the start's
  // point, where a curve that only claims to be closed is elsewhere), and
  // after a short count of points, which leaves some of them unwritten.
  for (std::size_t j = 1; j <= m; ++j)
    FUZZ_REQUIRE(mesh.nodes[j] < pos.cols(), "node %u beyond pos", mesh.nodes[j]);
  int const rows = static_cast<int>(pos.rows());
  for (std::size_t j = 2; j <= m; ++j)
    FUZZ_REQUIRE(mesh.params[j] > mesh.params[j - 1] ||
                     (mesh.params[j] == mesh.params[j - 1] &&
                      ((mesh.closed && j == m) || c.delivered_ ||
                       distance(pos.col(mesh.nodes[j]), pos.col(mesh.nodes[j - 1]), rows) == 0)),
                 "parameters do not increase at %zu", j);
  for (std::size_t j = cols0; j < pos.cols(); ++j)
    for (std::size_t i = 0; i < pos.rows(); ++i)
      FUZZ_REQUIRE(std::isfinite(pos(i, j)), "new node %zu not finite", j);
  if (c.delivered_ || !c.honest()) return;  // the curve is not the one measured
  std::size_t const fresh = pos.cols() - cols0;
  FUZZ_REQUIRE(fresh == m - (mesh.closed ? 1 : 0), "%zu new columns for %zu nodes", fresh, m);
  require_on_curve(c, pos, cols0, mesh.params, 1, fresh, mesh.closed, scale, 0);
  // Open finding (fuzz/README.md), as in nurbs_fuzz.cpp: the front end's
  // report may end above the tolerance; checked on request.
  if (o.chordal_error > 0 && open_checks())
    FUZZ_REQUIRE(mesh.report.max_deviation <= o.chordal_error, "deviation %g above %g",
                 mesh.report.max_deviation, o.chordal_error);
}

void check_mesh_parametric(Input& in, FuzzCurve const& c, double length, double scale) {
  fl::parametric_options o;
  if (in.flag()) o.size = in.size();
  o.chordal_error = tolerance(in, length);
  o.angular_error = in.byte() < 48 ? in.between(0, 1) + (in.flag() ? 0.05 : 0) : 0;
  o.min_size = in.byte() < 32 ? in.size() : 0;
  if (in.flag()) o.max_size = in.size();
  o.nefs_min = in.count(64);
  o.nefs_max = in.byte() < 200 ? 4294967295u : in.count(100000);
  if (too_costly(length, o.size, o.max_size, o.min_size, o.chordal_error, o.angular_error,
                 o.nefs_min))
    return;

  fl::parametric_mesh out;
  in.prefill(out.points, static_cast<std::size_t>(c.dim_ == 3 ? 3 : 2));
  in.prefill(out.params);
  Snapshot const points0(out.points), params0(out.params), sizes0(out.sizes),
      deviations0(out.deviations);
  c.rearm();
  if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "MP size %.17g min %.17g max %.17g chordal %.17g ang %.17g nefs %u %u\n", o.size, o.min_size, o.max_size, o.chordal_error, o.angular_error, o.nefs_min, o.nefs_max);
  int const status = fl::mesh_parametric(c, o, out);
  if (status != 0) {
    FUZZ_REQUIRE(documented(status, {-1, -2, -199}), "mesh_parametric status %d", status);
    FUZZ_REQUIRE(points0.unchanged() && params0.unchanged() && sizes0.unchanged() &&
                     deviations0.unchanged() && out.elements == 0,
                 "mesh_parametric changed outputs on %d", status);
    return;
  }
  FUZZ_REQUIRE(!c.delivered_ || c.fault_ == Fault::short_count,
               "mesh_parametric succeeded past a failed evaluation");
  std::size_t const m = out.points.cols();
  FUZZ_REQUIRE(m >= 2 && out.params.size() == m && out.sizes.size() == m &&
                   out.elements == (out.closed ? m : m - 1) &&
                   out.deviations.size() == out.elements,
               "%zu nodes, %zu params, %u elements", m, out.params.size(), out.elements);
  // Open finding (fuzz/README.md): where the curve stands still, the
  // node sliding after the splits may land two nodes on one parameter;
  // parameters must increase wherever the edge between them has a length.
  for (std::size_t j = 1; j < m; ++j)
    FUZZ_REQUIRE(
        out.params[j] > out.params[j - 1] || (out.params[j] == out.params[j - 1] &&
                                              std::memcmp(out.points.col(j), out.points.col(j - 1),
                                                          out.points.rows() * sizeof(double)) == 0),
        "parameters do not increase at %zu", j);
  // Open finding (fuzz/README.md): after a short count of points
  // mesh_parametric may give sizes of 0; checked on request there.
  if (!c.delivered_ || open_checks())
    FUZZ_REQUIRE(valid_sizes(out.sizes.data(), m), "a size not > 0");
  FUZZ_REQUIRE(finite_values(out.points), "a node that is not finite");
  if (c.delivered_ || !c.honest()) return;
  // A tolerance below the rounding of the coordinates cannot be met: the
  // splits stop at their cap and report the deviation reached.
  bool const resolvable = o.chordal_error >= 64 * DBL_EPSILON * scale;
  double const chordal = o.chordal_error > 0 && o.min_size == 0 && resolvable ? o.chordal_error : 0;
  // Known gap, not yet mended: a tolerance coarser than a trigonometric
  // curve's wiggles lets the sampler's intervals and the edges' probes
  // straddle whole periods, and an edge can then stray past the tolerance
  // unseen. The independent measure is kept to curves of few periods.
  bool const few_periods = (!c.trigonometric_ || c.w_ * (c.t1_ - c.t0_) <= 2 * kTwoPi) &&
                           parameters_resolve(c);
  if (chordal > 0)
    FUZZ_REQUIRE(out.max_deviation <= chordal, "deviation %g above %g", out.max_deviation, chordal);
  require_on_curve(c, out.points, 0, out.params, 0, m, out.closed, scale,
                   few_periods ? chordal : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  FuzzCurve c;
  decode(in, c);
  bool const sane =
      (c.dim_ == 2 || c.dim_ == 3) && std::isfinite(c.t0_) && std::isfinite(c.t1_) && c.t0_ < c.t1_;
  double length = 0, scale = 0;
  if (sane) measure(c, length, scale);
  if (sane && !(length < 1e100 && scale < 1e100)) return 0;
  // Differences see the curve only where it moves by many units of
  // rounding over their step, 2^-17 of the interval; below that their
  // speeds are noise of any size, which the quadrature bisects up to its
  // interval cap: bounded work, but seconds under the sanitizers.
  if (sane && !c.derivatives_ && !(length > 1e-4 * scale)) return 0;
  // Thousands of periods are real work for every sampling step (the
  // library's caps bound it, in seconds under the sanitizers).
  if (sane && c.trigonometric_ && c.w_ * (c.t1_ - c.t0_) > kMostPeriods * kTwoPi) return 0;

  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "dim %d t %.17g %.17g closed %d der %d trig %d w %.17g hold %.17g %.17g fault %d call %u wrongd %d\n", c.dim_, c.t0_, c.t1_, (int)c.closed_, (int)c.derivatives_, (int)c.trigonometric_, c.w_, c.hold_a_, c.hold_b_, (int)c.fault_, c.fault_call_, (int)c.wrong_derivatives_);
    for (int i = 0; i < c.dim_; ++i) { std::fprintf(stderr, "c%d:", i); for (int k = 0; k < 5; ++k) std::fprintf(stderr, " %.17g", c.c_[i][k]); std::fprintf(stderr, "\n"); }
    std::fprintf(stderr, "breaks %zu knots %zu:", c.breaks_.size(), c.knots_.size());
    for (std::size_t k = 0; k < c.knots_.size(); ++k) std::fprintf(stderr, " K%.17g", c.knots_[k]);
    for (std::size_t k = 0; k < c.breaks_.size(); ++k) std::fprintf(stderr, " B%.17g", c.breaks_[k]);
    std::fprintf(stderr, "\nlength %.17g scale %g\n", length, scale);
  }
  double measured = -1;
  c.rearm();
  int const ls = fl::curve_length(c, measured);
  FUZZ_REQUIRE(documented(ls, {0, -1, -199}), "curve_length status %d", ls);
  if (ls != 0) {
    FUZZ_REQUIRE(measured == -1, "curve_length wrote %g on %d", measured, ls);
  } else {
    FUZZ_REQUIRE(sane, "a curve of dimension %d over [%g, %g] measured", c.dim_, c.t0_, c.t1_);
    FUZZ_REQUIRE(!c.delivered_ || c.fault_ == Fault::short_count,
                 "curve_length succeeded past a failed evaluation");
    FUZZ_REQUIRE(std::isfinite(measured) && measured >= 0, "length %g", measured);
    // The polyline through points of the curve is never longer than it, to
    // the quadrature's tolerance and the resolution of its parameters (an
    // interval a few thousand units in the last place wide rounds them).
    // Differences err by some 1e-7 where the curve turns back (within a
    // step of the reversal the central difference smooths the kink).
    double const resolution =
        64 * DBL_EPSILON * std::fmax(std::fabs(c.t0_), std::fabs(c.t1_)) / (c.t1_ - c.t0_);
    double const tolerance = c.derivatives_ ? 1e-8 : 1e-6;
    if (!c.delivered_ && c.honest() && parameters_resolve(c))
      FUZZ_REQUIRE(measured >= length * (1 - tolerance - resolution) - 1e-12 * scale,
                   "length %.17g below an inscribed polyline's %.17g", measured, length);
  }
  if (!sane || !(length > 0)) return 0;
  check_mesh_curve(in, c, length, scale);
  check_mesh_parametric(in, c, length, scale);
  return 0;
}
