// The curve kind of a curve read through the caller's evaluator (a
// parametric curve, a NURBS): adaptive samples with tangents, curvatures and
// integrated arc lengths, nodes evaluated on the curve, and edges measured
// against the curve itself. Its points are its ends and its breaks
// (corners), all kept as nodes; its parameter is the caller's.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "frame/status.h"
#include "nurbs/detail/arc_length.h"
#include "nurbs/detail/chord_deviation.h"
#include "nurbs/detail/curve_eval.h"
#include "nurbs/detail/curve_samples.h"
#include "nurbs/detail/curve_walk.h"
#include "nurbs/detail/fewest_points.h"
#include "nurbs/detail/nurbs_curve.h"

namespace tavix::filum::detail {
namespace {

constexpr int kCurveStatus = -2;

/// What the samples must resolve for these options: an interval is kept
/// at four times the chordal error (twice an element's span at the error;
/// the midpoint it keeps halves it), turns at most as much as an edge may,
/// and is no longer than the constant sizes ask.
SampleLimits limits_for(curve_options const& o) {
  SampleLimits l;
  if (o.chordal_error > 0) l.sag = 4 * o.chordal_error;
  double turn = l.turn;
  if (o.angular_error > 0) turn = std::fmin(turn, o.angular_error);
  // A chord of relative sag s turns by sqrt(8 s) over its span.
  if (o.relative_sag > 0) turn = std::fmin(turn, std::sqrt(8 * o.relative_sag));
  l.set_turn(turn);
  double length = std::fmin(o.size, o.max_size);
  for (std::size_t i = 0; i < o.sizes.size(); ++i) length = std::fmin(length, o.sizes[i]);
  l.length = length;
  l.min_length = o.min_size;
  return l;
}

class evaluator_source final : public curve_source {
 public:
  evaluator_source(curve_evaluator const& curve, curve_options const& options)
      : curve_(curve), ev_(curve), limits_(limits_for(options)) {}

  /// Reads the curve's interval, cuts and corners; 0, -2 or -199.
  int init() {
    if (!ev_.usable()) return kCurveStatus;
    bool oom = false;
    if (!collect_cuts(curve_, cuts_, corners_, oom)) return oom ? -199 : kCurveStatus;
    if (!points_.reserve(corners_.size() + 2)) return -199;
    (void)points_.push_back(ev_.first());
    for (std::size_t i = 0; i < corners_.size(); ++i) (void)points_.push_back(corners_[i]);
    (void)points_.push_back(ev_.last());
    return 0;
  }

  int dim() const override { return ev_.dim(); }
  bool closed() const override { return curve_.closed(); }
  std::size_t point_count() const override { return points_.size() - (closed() ? 1 : 0); }
  std::size_t point_position(std::size_t k) const override { return k; }
  unsigned int point_column(std::size_t) const override { return kNewNode; }
  dense1D<double, 8> const& point_params() const override { return points_; }
  bool samples_are_curve() const override { return false; }
  bool points_are_nodes() const override { return true; }
  int failure() const override { return failure_; }
  double point_turning(std::size_t k) const override {
    return k < turning_.size() ? turning_[k] : 0;
  }

  bool sample(sampled_curve& s, bool with_tangents) const override;
  void evaluate(dense1D<double, 8> const& params, dense2D<double>& points) const override;
  bool measure_edges(dense2D<double> const& points, dense1D<double, 8> const& params,
                     dense1D<double, 8>& deviation, dense1D<double, 8>& turning) const override;

  /// The fewest-points mesh on the samples `s` of sample(); 0, -2 or -199.
  int fewest_points(sampled_curve const& s, parametric_options const& o,
                    parametric_mesh& out) const;
  /// Turning of the curve's tangent over each edge of the line.
  bool turnings(dense1D<double, 8> const& params, dense1D<double, 8>& turning) const;

 private:
  /// Records a failed reading of the curve; false when it was storage.
  bool fail(int status) const {
    if (status == status::out_of_memory) return false;
    if (failure_ == 0) failure_ = kCurveStatus;
    return true;
  }
  /// Unit tangents at `t` into `out` (dim x k), one-sided from the left
  /// when `from_left`; a stationary point keeps a zero tangent. The speeds
  /// |C'| go to `speeds` unless it is nullptr.
  int tangents(double const* t, std::size_t k, bool from_left, dense2D<double>& out,
               dense1D<double, 8>* speeds = nullptr) const;

  curve_evaluator const& curve_;
  mutable CurveEvaluation ev_;
  SampleLimits limits_;
  dense1D<double, 8> cuts_, corners_, points_;
  mutable dense1D<double, 8> turning_;
  mutable CurveSamples samples_;
  mutable dense2D<double> sample_tangents_;
  mutable int failure_ = 0;
};

int evaluator_source::tangents(double const* t, std::size_t k, bool from_left, dense2D<double>& out,
                               dense1D<double, 8>* speeds) const {
  std::size_t const d = static_cast<std::size_t>(dim());
  dense1D<double, 8> tt(k), pts(k * d);
  if (!out.resize(d, k) || (k > 0 && (tt.empty() || pts.empty()))) return -199;
  // The left side of the interval's start is the start itself: the
  // evaluator is asked for parameters within the interval only.
  for (std::size_t j = 0; j < k; ++j)
    tt[j] = from_left ? std::max(ev_.first(), std::nextafter(t[j], -HUGE_VAL)) : t[j];
  if (speeds != nullptr && !speeds->resize(k)) return -199;
  int const s = ev_.points_and_derivatives(tt.data(), k, pts.data(), out.data());
  if (s != 0) return s;
  for (std::size_t j = 0; j < k; ++j) {
    double* u = out.col(j);
    double const n = vector_norm(u, d);
    for (std::size_t i = 0; i < d; ++i) u[i] = n > 0 ? u[i] / n : 0;
    if (speeds != nullptr) (*speeds)[j] = n;
  }
  return 0;
}

bool evaluator_source::sample(sampled_curve& s, bool with_tangents) const {
  int const d = dim();
  dense1D<double, 8> lengths;
  int st = piece_lengths(ev_, cuts_.data(), cuts_.size(), lengths);
  if (st != 0) return fail(st);
  double total = 0;
  for (std::size_t c = 0; c < lengths.size(); ++c) total += lengths[c];
  if (!(total > 0) || !std::isfinite(total)) return fail(kCurveStatus);  // a point
  st = sample_curve(ev_, cuts_.data(), cuts_.size(), limits_, total, samples_);
  if (st != 0) return fail(st);
  CurveSamples const& S = samples_;
  std::size_t const M = S.t.size();

  // The points (ends and corners) among the samples, and the curvatures of
  // the pieces between them.
  dense1D<std::size_t, 8> ends;
  if (!ends.reserve(points_.size())) return false;
  for (std::size_t i = 0, k = 0; i < M && k < points_.size(); ++i)
    if (S.t[i] == points_[k]) {
      (void)ends.push_back(i);
      ++k;
    }
  if (ends.size() != points_.size()) return fail(kCurveStatus);
  if (!arc_abscissae(S, cuts_, lengths, d, s.arc)) return false;
  if (!sample_curvatures(S, ends, closed() && corners_.empty(), d, s.curvatures)) return false;
  st = tangents(S.t.data(), M, false, sample_tangents_, &s.speeds);
  if (st != 0) return fail(st);

  // Tangents and speeds arriving at every cut from its left, in one batch:
  // at a corner the tangent turns, and at any knot the speed may jump.
  dense2D<double> left;
  dense1D<double, 8> left_speeds;
  st = tangents(cuts_.data(), cuts_.size(), true, left, &left_speeds);
  if (st != 0) return fail(st);
  if (!s.arriving_speeds.copy(s.speeds)) return false;
  for (std::size_t i = 0, c = 0; i < M && c < cuts_.size(); ++i)
    if (S.t[i] == cuts_[c]) s.arriving_speeds[i] = left_speeds[c++];

  // The turning at each point: between the tangents on its two sides (the
  // seam of a closed curve joins the end's tangent to the start's). The
  // points are among the cuts.
  if (!turning_.resize(points_.size(), 0.0)) return false;
  for (std::size_t k = 1, c = 0; k + 1 < points_.size(); ++k) {
    while (cuts_[c] < points_[k]) ++c;
    turning_[k] = angle_between(d, left.col(c), sample_tangents_.col(ends[k]));
  }
  turning_[0] =
      closed() ? angle_between(d, sample_tangents_.col(M - 1), sample_tangents_.col(0)) : 0;

  s.pos = S.points;
  s.params = S.t;
  // The tangents are at hand whether asked or not: with them the size
  // limits see how far the curve turns beside a tight spot, and under a
  // gradation keep a near cusp from costing more nodes than its turning.
  (void)with_tangents;
  s.tangents = sample_tangents_;
  s.chords_are_curve = false;
  if (!s.chain.resize(M) || !s.point_sample.resize(ends.size())) return false;
  for (std::size_t i = 0; i < M; ++i) s.chain[i] = static_cast<unsigned int>(i);
  for (std::size_t k = 0; k < ends.size(); ++k) s.point_sample[k] = ends[k];
  return true;
}

void evaluator_source::evaluate(dense1D<double, 8> const& params, dense2D<double>& points) const {
  std::size_t const d = static_cast<std::size_t>(dim());
  std::size_t const k = params.size();
  if (failure_ != 0 || k == 0) return;
  dense1D<double, 8> packed(k * d);
  if (packed.empty()) {
    (void)fail(kCurveStatus);
    return;
  }
  int const s = ev_.points(params.data(), k, packed.data());
  if (s != 0) {
    (void)fail(kCurveStatus);
    return;
  }
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = 0; i < d; ++i) points(i, j) = packed[d * j + i];
}

bool evaluator_source::measure_edges(dense2D<double> const& points,
                                     dense1D<double, 8> const& params,
                                     dense1D<double, 8>& deviation,
                                     dense1D<double, 8>& turning) const {
  std::size_t const m = params.size();
  std::size_t const ne = m > 0 ? m - 1 : 0;
  if (!deviation.resize(ne, 0.0) || !turning.resize(ne, 0.0)) return false;
  for (std::size_t e = 0; e < ne; ++e) deviation[e] = turning[e] = 0;
  if (ne == 0 || failure_ != 0) return true;
  // The line's nodes as the measure reads them: in order, the seam of a
  // closed line given again as its last node.
  CurveNodes nodes;
  nodes.closed = false;
  nodes.t = params;
  if (!nodes.points.copy(points)) return false;
  dense1D<std::size_t, 8> all(ne);
  dense1D<double, 8> worst(ne);
  if (all.empty() || worst.empty()) return false;
  for (std::size_t e = 0; e < ne; ++e) all[e] = e;
  int const st = detail::measure_edges(ev_, samples_, nodes, all, deviation, worst);
  if (st != 0) return fail(st);
  return turnings(params, turning);
}

int evaluator_source::fewest_points(sampled_curve const& s, parametric_options const& o,
                                    parametric_mesh& out) const {
  std::size_t const M = s.params.size();
  double const total = s.arc[M - 1];
  // The front end's chordal tolerance wins over its least size: edges are
  // split below min_size while they stray.
  int const st = fewest_points_steps(ev_, samples_, s.arc, s.curvatures, s.point_sample, total, o,
                                     LeastSize::yields_to_tolerance, closed(), out);
  if (st == 0) return 0;
  return fail(st) ? kCurveStatus : -199;
}

bool evaluator_source::turnings(dense1D<double, 8> const& params,
                                dense1D<double, 8>& turning) const {
  // Turning over each edge: the angles between the tangents met along it,
  // from its start node (from the right) through the samples inside it to
  // its end node (from the left).
  std::size_t const d = static_cast<std::size_t>(dim());
  std::size_t const m = params.size();
  std::size_t const ne = m > 0 ? m - 1 : 0;
  if (!turning.resize(ne, 0.0)) return false;
  if (ne == 0 || failure_ != 0) return true;
  dense2D<double> right, left;
  int st = tangents(params.data(), m, false, right);
  if (st != 0) return fail(st);
  // The tangent from the left differs from the right one only at a break
  // (and at the end): read it there alone.
  dense1D<double, 8> at_points;
  dense1D<std::size_t, 8> which;
  for (std::size_t j = 1; j < m; ++j)
    if (std::binary_search(points_.begin(), points_.end(), params[j]) &&
        (!at_points.push_back(params[j]) || !which.push_back(j)))
      return false;
  st = tangents(at_points.data(), at_points.size(), true, left);
  if (st != 0) return fail(st);
  std::size_t next_point = 0;
  auto left_of = [&](std::size_t j) -> double const* {
    while (next_point < which.size() && which[next_point] < j) ++next_point;
    return next_point < which.size() && which[next_point] == j ? left.col(next_point)
                                                               : right.col(j);
  };
  CurveSamples const& S = samples_;
  std::size_t const M = S.t.size();
  // The first sample past the line's start by bisection: a piece of a line
  // (the halves of a split edge) is measured without a sweep from the
  // curve's start.
  std::size_t c = static_cast<std::size_t>(
      std::upper_bound(S.t.begin(), S.t.end(), params[0]) - S.t.begin());
  for (std::size_t e = 0; e < ne; ++e) {
    double const ta = params[e], tb = params[e + 1];
    while (c < M && S.t[c] <= ta) ++c;
    double const* prev = right.col(e);
    double sum = 0;
    for (; c < M && S.t[c] < tb; ++c) {
      double const* u = sample_tangents_.col(c);
      sum += angle_between(static_cast<int>(d), prev, u);
      prev = u;
    }
    sum += angle_between(static_cast<int>(d), prev, left_of(e + 1));
    turning[e] = sum;
  }
  return true;
}

}  // namespace

int make_evaluator_source(curve_evaluator const& curve, curve_options const& options,
                          std::unique_ptr<curve_source>& source) {
  // The library's own code throws nothing: storage for the source comes
  // through new (std::nothrow).
  std::unique_ptr<evaluator_source> s(new (std::nothrow) evaluator_source(curve, options));
  if (!s) return -199;
  int const status = s->init();
  if (status != 0) return status;
  source = std::move(s);
  return 0;
}

}  // namespace tavix::filum::detail

namespace tavix::filum {

namespace {

/// Only a chordal tolerance, with at most a constant size, least and
/// largest sizes: the fewest points that keep the tolerance are asked for.
bool fewest_points_asked(curve_options const& o) {
  return o.chordal_error > 0 && o.sizes.empty() && o.metrics.empty() && !o.size_at &&
         o.relative_sag == 0 && o.angular_error == 0 && !(o.gradation < DBL_MAX) &&
         o.keep.empty() && o.nefs_min == 1 && o.nefs_max == 4294967295u && !o.even &&
         o.law.kind == law_kind::sizes;
}

/// The fewest-points mesh of mesh_parametric, written as mesh_curve writes
/// its results, with the report measured on it by the curve source.
int mesh_fewest_points(dense2D<double>& pos, curve_evaluator const& curve,
                       detail::evaluator_source const& source, curve_options const& options,
                       curve_mesh& result) {
  detail::sampled_curve samples;
  if (!source.sample(samples, false)) return source.failure() != 0 ? source.failure() : -199;
  if (source.failure() != 0) return source.failure();
  if (!detail::chordal_error_resolvable(samples, options.chordal_error))
    return curve_option_status(8);
  (void)curve;
  parametric_options po;
  po.size = options.size;
  po.chordal_error = options.chordal_error;
  po.min_size = options.min_size;
  po.max_size = options.max_size;
  // A closed curve of fewer elements folds onto itself.
  if (source.closed()) po.nefs_min = 3;
  parametric_mesh pm;
  int const status = source.fewest_points(samples, po, pm);
  if (status != 0) return status;
  detail::curve_line line;
  std::size_t const m = pm.params.size() + (pm.closed ? 1 : 0);
  std::size_t const d = pm.points.rows();
  if (!line.params.resize(m) || !line.sizes.resize(m) || !line.columns.resize(m) ||
      !line.points.resize(d, m))
    return -199;
  for (std::size_t j = 0; j < m; ++j) {
    std::size_t const k = j < pm.params.size() ? j : 0;  // the seam again
    line.params[j] = j < pm.params.size() ? pm.params[j] : curve.last();
    line.sizes[j] = pm.sizes[k];
    line.columns[j] = detail::kNewNode;
    for (std::size_t i = 0; i < d; ++i) line.points(i, j) = pm.points(i, k);
  }
  // The deviations the placement verified, edge by edge, and the turnings.
  detail::edge_measures measures;
  if (!measures.deviation.resize(m - 1) || !source.turnings(line.params, measures.turning))
    return -199;
  for (std::size_t e = 0; e + 1 < m; ++e) measures.deviation[e] = pm.deviations[e];
  if (source.failure() != 0) return source.failure();
  curve_report report;
  if (!detail::report_mesh(source.dim(), source.closed(), line, measures, report)) return -199;
  return detail::commit_line(pos, line, source.closed(), report, result);
}

}  // namespace

int mesh_curve(dense2D<double>& pos, curve_evaluator const& curve, curve_options const& options,
               curve_mesh& result) {
  if (pos.rows() != 2 && pos.rows() != 3) return -1;
  std::unique_ptr<detail::curve_source> made;
  int status = detail::make_evaluator_source(curve, options, made);
  if (status != 0) return status;
  auto const* source = static_cast<detail::evaluator_source const*>(made.get());
  if (static_cast<std::size_t>(source->dim()) != pos.rows()) return -1;
  std::size_t const entries = source->point_params().size();
  if (!fewest_points_asked(options))
    return detail::mesh_curve_source(pos, *source, entries, options, result);
  status = detail::check_options(options, *source, entries);
  if (status != 0) return status;
  if (result.edges.cols() > 0 && result.edges.rows() != 2) return -4;
  return mesh_fewest_points(pos, curve, *source, options, result);
}

int mesh_curve(dense2D<double>& pos, nurbs_curve const& curve, curve_options const& options,
               curve_mesh& result) {
  if (pos.rows() != 2 && pos.rows() != 3) return -1;
  detail::NurbsCurveAdaptor adaptor;
  int const status = adaptor.init(curve);
  if (status != 0) return status == status::out_of_memory ? status : -2;
  return mesh_curve(pos, adaptor, options, result);
}

}  // namespace tavix::filum
