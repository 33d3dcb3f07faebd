// The seam every curve kind plugs into. A kind supplies its samples and its
// evaluator; the pipeline of mesh_curve (size, limit, place, verify, report)
// is the same for all of them.
#pragma once

#include <tavix/dense.h>

#include <cstddef>
#include <memory>

namespace tavix::filum::detail {

/// Samples of a curve: the polyline on which nodes are placed, together with
/// what the size limits need to know of the curve at each sample. Every
/// point of the curve is a sample, so kept points are samples too.
struct sampled_curve {
  /// Sample k is column chain[k] of pos; pos may share the caller's storage
  /// (it is only read).
  dense2D<double> pos;
  dense1D<unsigned int, 8> chain;
  /// Curve parameter of each sample, non-decreasing.
  dense1D<double, 8> params;
  /// Unit tangent of the curve at each sample (dim x k), when asked for:
  /// for a polyline the direction of the segment leaving the point
  /// (arriving at the last).
  dense2D<double> tangents;
  /// Curvature (1 / radius) of the curve at each sample; empty for 0
  /// everywhere (a polyline unless its turning is asked for: see
  /// curve_source::sample_turning).
  dense1D<double, 8> curvatures;
  /// For curve point k (the seam of a closed curve read once, then the seam
  /// again as the last entry), the sample at that point; empty when sample
  /// k is point k.
  dense1D<std::size_t, 8> point_sample;
  /// True when the chords between samples are the curve itself (a
  /// polyline): lengths measured on them are exact.
  bool chords_are_curve = false;
  /// Arc length of the curve from the first sample to each sample, for a
  /// kind that integrates it (empty: the chords measure the curve). Nodes
  /// are then placed along it, so that counts follow the true length.
  dense1D<double, 8> arc;
  /// With `arc`: the speed ds/dt at each sample, so that a node's parameter
  /// follows the arc length inside an interval between samples too.
  dense1D<double, 8> speeds;
  /// With `speeds`: the speed arriving at each sample from smaller
  /// parameters, which differs from `speeds` at a knot where the speed
  /// jumps (between the legs of a polyline given as a NURBS of degree 1);
  /// empty: `speeds` on both sides.
  dense1D<double, 8> arriving_speeds;
};

/// The sample at curve point k.
inline std::size_t sample_of_point(sampled_curve const& s, std::size_t k) {
  return s.point_sample.empty() ? k : s.point_sample[k];
}
/// Number of curve points with their samples (the seam twice when closed).
inline std::size_t point_entries(sampled_curve const& s) {
  return s.point_sample.empty() ? s.params.size() : s.point_sample.size();
}
/// The curvature at sample j.
inline double curvature_at(sampled_curve const& s, std::size_t j) {
  return s.curvatures.empty() ? 0 : s.curvatures[j];
}

/// A curve kind: a polyline, a spline, and later any parametric curve.
class curve_source {
 public:
  virtual ~curve_source() = default;
  virtual int dim() const = 0;
  virtual bool closed() const = 0;
  /// Number of curve points (the seam of a closed curve counted once; the
  /// tangent controls of a spline not counted).
  virtual std::size_t point_count() const = 0;
  /// Position in curve.indices of point k.
  virtual std::size_t point_position(std::size_t k) const = 0;
  /// Column of the caller's pos holding point k.
  virtual unsigned int point_column(std::size_t k) const = 0;
  /// Parameters of the points, point_count() + (closed ? 1 : 0) entries:
  /// a closed curve's last entry is the seam's parameter after one turn.
  virtual dense1D<double, 8> const& point_params() const = 0;
  /// True when nodes placed on the chords of the samples already lie on
  /// the curve (a polyline), so that they need no evaluation.
  virtual bool samples_are_curve() const = 0;
  /// Fills every member of `s` (the tangents only `with_tangents`); false
  /// when storage could not be had.
  virtual bool sample(sampled_curve& s, bool with_tangents) const = 0;
  /// Adds to `s` (filled by sample) what the turn limits (relative sag,
  /// angular tolerance) read and the kind does not give unasked: its
  /// curvatures and tangents. False when storage could not be had.
  virtual bool sample_turning(sampled_curve& /*s*/) const { return true; }
  /// Overwrites column j of `points` (dim rows) with the curve's point at
  /// params[j], j < params.size(); params non-decreasing.
  virtual void evaluate(dense1D<double, 8> const& params, dense2D<double>& points) const = 0;
  /// For each edge e, from node e to node e+1 of the line (points columns
  /// of `points`, at `params`), the largest distance of the curve between
  /// them from the edge and the turning of the curve's tangent over it.
  /// The outputs are resized to the edge count; false on storage failure.
  virtual bool measure_edges(dense2D<double> const& points, dense1D<double, 8> const& params,
                             dense1D<double, 8>& deviation,
                             dense1D<double, 8>& turning) const = 0;
  /// Turning angle of the curve at point k (0 where it is smooth), for the
  /// feature angle.
  virtual double point_turning(std::size_t k) const = 0;
  /// A curve read through the caller's evaluator can fail at any reading:
  /// then the curve's status (-2), sticky; 0 while it has not. The driver
  /// asks after sampling and before it writes anything.
  virtual int failure() const { return 0; }
  /// True when every curve point is a node whatever the options (the
  /// corners of a curve read through an evaluator).
  virtual bool points_are_nodes() const { return false; }
};

}  // namespace tavix::filum::detail
