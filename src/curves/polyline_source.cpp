// The polyline curve kind: the straight segments between the points. Its
// samples are its own points, so nodes placed on them lie on the curve.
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
    int const status = point_params_by_chords(pos_, pts_, params_);
    if (status != 0) return status;
    return compute_turning() ? 0 : -199;
  }

  int dim() const override { return static_cast<int>(pos_.rows()); }
  bool closed() const override { return pts_.closed; }
  std::size_t point_count() const override { return pts_.columns.size(); }
  std::size_t point_position(std::size_t k) const override { return pts_.positions[k]; }
  unsigned int point_column(std::size_t k) const override { return pts_.columns[k]; }
  dense1D<double, 8> const& point_params() const override { return params_; }
  bool samples_are_curve() const override { return true; }
  double point_turning(std::size_t k) const override { return turning_[k]; }

  bool sample(curve_samples& s) const override {
    std::size_t const n = params_.size();
    int const d = dim();
    s.pos.shallow_copy(pos_);
    s.chords_are_curve = true;
    if (!s.chain.resize(n) || !s.params.copy(params_) || !s.tangents.resize(d, n) ||
        !s.curvatures.resize(n, 0.0) || !s.point_sample.resize(n))
      return false;
    for (std::size_t k = 0; k < n; ++k) {
      s.chain[k] = column(k);
      s.point_sample[k] = k;
    }
    // Each point's tangent is its leaving segment's direction (the last
    // point's the arriving one); a zero-length segment takes the next.
    for (std::size_t k = n; k-- > 0;) {
      std::size_t const a = k + 1 < n ? k : k - 1;
      double const* p = pos_.col(column(a));
      double const* q = pos_.col(column(a + 1));
      double const len = point_distance(d, p, q);
      double* t = s.tangents.col(k);
      for (int i = 0; i < d; ++i) t[i] = len > 0 ? (q[i] - p[i]) / len : 0;
      if (!(len > 0) && k + 1 < n)
        for (int i = 0; i < d; ++i) t[i] = s.tangents(i, k + 1);
    }
    return true;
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
    std::size_t k = 1;
    for (std::size_t e = 0; e < m; ++e) {
      while (k + 1 < n && !(params_[k] > t[e])) ++k;
      double dev = 0, turn = 0;
      for (std::size_t q = k; q + 1 < n && params_[q] < t[e + 1]; ++q) {
        dev = std::fmax(dev, point_segment_distance(d, pos_.col(column(q)), points.col(e),
                                                    points.col(e + 1)));
        turn += turning_[q % point_count()];
      }
      deviation[e] = dev;
      turning[e] = turn;
    }
    return true;
  }

 private:
  // Column of sample k: the points, then the seam again for a closed curve.
  unsigned int column(std::size_t k) const { return pts_.columns[k % pts_.columns.size()]; }

  // Turning angle at each point between the last segment of positive length
  // arriving there and the first one leaving it; open ends turn by 0.
  bool compute_turning() {
    std::size_t const n = point_count();
    if (!turning_.resize(n, 0.0)) return false;
    int const d = dim();
    std::size_t const segments = pts_.closed ? n : n - 1;
    double prev[3] = {0, 0, 0};
    bool have_prev = false;
    if (pts_.closed) {
      // The direction arriving at the seam: the last segment of positive
      // length of the loop.
      for (std::size_t s = segments; s-- > 0 && !have_prev;) have_prev = direction(s, prev);
    }
    for (std::size_t s = 0; s < segments; ++s) {
      double dir[3];
      if (!direction(s, dir)) continue;
      if (have_prev) turning_[s] = angle_between(d, prev, dir);
      for (int i = 0; i < d; ++i) prev[i] = dir[i];
      have_prev = true;
    }
    if (!pts_.closed) turning_[0] = 0;
    return true;
  }

  // Direction of segment s (point s to point s+1, around the loop); false
  // for a segment of zero length.
  bool direction(std::size_t s, double* dir) const {
    double const* p = pos_.col(column(s));
    double const* q = pos_.col(column(s + 1));
    int const d = dim();
    for (int i = 0; i < d; ++i) dir[i] = q[i] - p[i];
    return point_distance(d, p, q) > 0;
  }

  dense2D<double> pos_;
  point_list pts_;
  dense1D<double, 8> params_;
  dense1D<double, 8> turning_;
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
