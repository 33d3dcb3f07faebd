// The polyline curve kind: the straight segments between the points. Its
// samples are its own points, so nodes placed on them lie on the curve.
#include <algorithm>
#include <cmath>
#include <new>

#include "curves/detail/curve_geometry.h"
#include "curves/detail/pipeline.h"
#include "curves/detail/point_list.h"

namespace tavix::filum::detail {
namespace {


class polyline_source final : public curve_source {
 public:
  polyline_source(dense2D<double> const& pos, point_list&& points) : pos_(pos), pts_(points) {}

  int prepare() {
    return point_params_by_chords(pos_, pts_, params_);
  }

  int dim() const override { return static_cast<int>(pos_.rows()); }
  bool closed() const override { return pts_.closed; }
  std::size_t point_count() const override { return pts_.columns.size(); }
  std::size_t point_position(std::size_t k) const override { return pts_.first + k; }
  unsigned int point_column(std::size_t k) const override { return pts_.columns[k]; }
  dense1D<double, 8> const& point_params() const override { return params_; }
  bool samples_are_curve() const override { return true; }
  double point_turning(std::size_t k) const override { return turning_at(k); }

  bool sample(sampled_curve& s, bool with_tangents) const override {
    std::size_t const n = params_.size();
    s.pos.shallow_copy(pos_);
    s.chords_are_curve = true;
    s.params.shallow_copy(params_);  // only read
    s.curvatures.clear();
    s.point_sample.clear();
    if (!pts_.closed) {
      s.chain.shallow_copy(pts_.columns);  // only read
    } else if (pts_.columns_around.size() == n) {
      s.chain.shallow_copy(pts_.columns_around);  // the seam listed again: only read
    } else {
      if (!s.chain.resize(n)) return false;
      for (std::size_t k = 0; k < n; ++k) s.chain[k] = column(k);
    }
    return !with_tangents || fill_tangents(s);
  }

  bool sample_turning(sampled_curve& s) const override {
    return (s.tangents.cols() == s.params.size() || fill_tangents(s)) && fill_curvatures(s);
  }

  void evaluate(dense1D<double, 8> const& t, dense2D<double>& points) const override {
    int const d = dim();
    std::size_t const n = params_.size();
    std::size_t s = 0;
    for (std::size_t j = 0; j < t.size(); ++j) {
      while (s + 2 < n && params_[s + 1] < t[j]) ++s;
      double const a = params_[s], b = params_[s + 1];
      double w = b > a ? (t[j] - a) / (b - a) : 0;
      if (!(w > 0)) w = 0;
      if (w > 1) w = 1;
      double const* p = pos_.col(column(s));
      double const* q = pos_.col(column(s + 1));
      for (int i = 0; i < d; ++i) points(i, j) = p[i] + w * (q[i] - p[i]);
    }
  }

  bool measure_edges(dense2D<double> const& points, dense1D<double, 8> const& t,
                     dense1D<double, 8>& deviation, dense1D<double, 8>& turning) const override {
    std::size_t const m = t.size() < 2 ? 0 : t.size() - 1;
    if (!deviation.resize(m) || !turning.resize(m)) return false;
    int const d = dim();
    std::size_t const n = params_.size();
    // The farthest point of a polyline piece from a segment is one of its
    // corners (the distance to a segment is convex along each straight
    // piece), so the points strictly inside the edge decide it.
    // The first point after the line's start, found by bisection: a piece of
    // a line (the halves of a split edge) is measured without a sweep from
    // the curve's start.
    std::size_t k = m == 0 ? 1 : static_cast<std::size_t>(
                                     std::upper_bound(params_.begin(), params_.end(), t[0]) -
                                     params_.begin());
    if (k < 1) k = 1;
    // The turning at each point from the direction arriving there, carried
    // over from the point before when that one was visited and moved on.
    double in[3] = {0, 0, 0};
    std::size_t in_segment = n;  // none yet
    for (std::size_t e = 0; e < m; ++e) {
      while (k + 1 < n && !(params_[k] > t[e])) ++k;
      double dev = 0, turn = 0;
      for (std::size_t q = k; q + 1 < n && params_[q] < t[e + 1]; ++q) {
        // A comparison rather than fmax: this runs once per point of a
        // curve of millions, and a NaN distance is passed over alike.
        double const here =
            point_segment_distance(d, pos_.col(column(q)), points.col(e), points.col(e + 1));
        dev = here > dev ? here : dev;
        std::size_t const p = q < point_count() ? q : 0;
        double out[3];
        if (p == 0 || !direction(p, out)) {
          turn += turning_at(p);
          continue;
        }
        turn += in_segment + 1 == p ? angle_between(d, in, out) : turning_at(p);
        in[0] = out[0];
        in[1] = out[1];
        in[2] = out[2];
        in_segment = p;
      }
      deviation[e] = dev;
      turning[e] = turn;
    }
    return true;
  }

 private:
  // Column of sample k: the points, then the seam again for a closed curve.
  unsigned int column(std::size_t k) const {
    return pts_.columns[k < pts_.columns.size() ? k : k - pts_.columns.size()];
  }

  // Each point's tangent is its leaving segment's direction (the last
  // point's the arriving one); a zero-length segment takes the next.
  bool fill_tangents(sampled_curve& s) const {
    std::size_t const n = params_.size();
    int const d = dim();
    if (!s.tangents.resize(d, n)) return false;
    for (std::size_t k = n; k-- > 0;) {
      std::size_t const a = k + 1 < n ? k : k - 1;
      double const* p = pos_.col(column(a));
      double const* q = pos_.col(column(a + 1));
      double const len = scaled_distance(p, q, static_cast<std::size_t>(d));
      double* t = s.tangents.col(k);
      for (int i = 0; i < d; ++i) t[i] = len > 0 ? (q[i] - p[i]) / len : 0;
      if (!(len > 0) && k + 1 < n)
        for (int i = 0; i < d; ++i) t[i] = s.tangents(i, k + 1);
    }
    return true;
  }

  // The discrete curvature of the polyline at each point, by the one
  // formula of `curvatures`: a closed curve's chain is read with a point of
  // the other side before and after it, so that the seam turns from its
  // arriving to its leaving segment. Coordinates whose squares would leave
  // the range of doubles are shifted by a power of two into it first (an
  // exact scaling), and the curvatures shifted back.
  bool fill_curvatures(sampled_curve& s) const {
    std::size_t const n = params_.size();
    std::size_t const count = pts_.closed ? n + 2 : n;
    double largest = 0;
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < pos_.rows(); ++i)
        largest = std::fmax(largest, std::fabs(pos_(i, column(k))));
    int const shift = square_shift(largest);
    dense1D<unsigned int, 8> chain(count);
    if (chain.size() != count) return false;
    std::size_t const points = pts_.columns.size();
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t const p = pts_.closed ? (k + points - 1) % points : k;
      chain[k] = shift == 0 ? column(p) : static_cast<unsigned int>(k);
    }
    dense2D<double> shifted;
    if (shift != 0) {
      if (!shifted.resize(pos_.rows(), count)) return false;
      for (std::size_t k = 0; k < count; ++k) {
        std::size_t const p = pts_.closed ? (k + points - 1) % points : k;
        for (std::size_t i = 0; i < pos_.rows(); ++i)
          shifted(i, k) = std::ldexp(pos_(i, column(p)), shift);
      }
    }
    dense1D<double, 8> k_all;
    if (curvatures(shift == 0 ? pos_ : shifted, chain, k_all) != 0) return false;
    s.curvatures = pts_.closed ? k_all.sub_vector(1, n) : k_all;
    if (shift != 0)
      for (std::size_t k = 0; k < n; ++k) s.curvatures[k] = std::ldexp(s.curvatures[k], shift);
    return true;
  }

  // Direction of segment s, from point s to the next; false when it has
  // no length.
  bool direction(std::size_t s, double* dir) const {
    std::size_t const n = pts_.columns.size();
    double const* p = pos_.col(pts_.columns[s]);
    double const* q = pos_.col(pts_.columns[s + 1 < n ? s + 1 : 0]);
    dir[0] = q[0] - p[0];
    dir[1] = q[1] - p[1];
    dir[2] = pos_.rows() == 3 ? q[2] - p[2] : 0;
    return (dir[0] != 0) | (dir[1] != 0) | (dir[2] != 0);
  }

  // Turning angle at point k: between the first segment of positive length
  // leaving it and the last one arriving before it. Inside a run of
  // coincident points only the last point, where the curve moves on,
  // turns, so that the turnings of a run add up to the angle once; open
  // ends turn by 0. Each segment of no length is passed over by one point
  // only, so the turnings of all points cost one pass.
  double turning_at(std::size_t k) const {
    std::size_t const n = point_count();
    std::size_t const segments = pts_.closed ? n : n - 1;
    if (k >= segments || (k == 0 && !pts_.closed)) return 0;
    double out[3], in[3];
    if (!direction(k, out)) return 0;
    std::size_t s = k;
    for (std::size_t passed = 0; passed < segments; ++passed) {
      if (s == 0 && !pts_.closed) return 0;
      s = s == 0 ? segments - 1 : s - 1;
      if (s == k) return 0;
      if (direction(s, in)) return angle_between(dim(), in, out);
    }
    return 0;
  }

  dense2D<double> pos_;
  point_list pts_;
  dense1D<double, 8> params_;
};

}  // namespace

int make_polyline_source(dense2D<double> const& pos, curve const& c,
                         std::unique_ptr<curve_source>& source) {
  point_list pts;
  int const status = read_points(pos, c, pts);
  if (status != 0) return status;
  std::unique_ptr<polyline_source> p(new (std::nothrow) polyline_source(pos, std::move(pts)));
  if (!p) return -199;
  int const prepared = p->prepare();
  if (prepared == 0) source = std::move(p);
  return prepared;
}

}  // namespace tavix::filum::detail
