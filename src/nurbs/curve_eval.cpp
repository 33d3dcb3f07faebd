// Batched evaluation of a caller's curve, with the difference scheme for
// curves that give no derivatives.
#include "nurbs/detail/curve_eval.h"

#include <cmath>
#include <cstddef>

#include "frame/status.h"

namespace tavix::filum::detail {

CurveEvaluation::CurveEvaluation(curve_evaluator const& curve) noexcept
    : curve_(curve), dim_(curve.dim()), a_(curve.first()), b_(curve.last()) {
  // Midpoints (a + b) / 2 and the ends' sums must not overflow, and a curve
  // without derivatives needs a difference step that moves the ends.
  double const h = kDifferenceStep * (b_ - a_);
  usable_ = (dim_ == 2 || dim_ == 3) && std::isfinite(a_) && std::isfinite(b_) && a_ < b_ &&
            std::fabs(a_) <= kLargestParameter && std::fabs(b_) <= kLargestParameter &&
            (curve.has_derivatives() || (a_ + h > a_ && b_ - h < b_));
}

int CurveEvaluation::call(double const* t, std::size_t k, double* points,
                          double* derivatives) noexcept {
  if (k == 0) return status::ok;
  ++calls_;
  if (curve_.evaluate(t, k, points, derivatives) != 0) return status::bad_argument(1);
  std::size_t const n = static_cast<std::size_t>(dim_) * k;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(points[i])) return status::bad_argument(1);
  if (derivatives != nullptr)
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(derivatives[i])) return status::bad_argument(1);
  return status::ok;
}

int CurveEvaluation::points(double const* t, std::size_t k, double* points) noexcept {
  return call(t, k, points, nullptr);
}

int CurveEvaluation::points_and_derivatives(double const* t, std::size_t k, double* points,
                                            double* derivatives) noexcept {
  if (curve_.has_derivatives()) return call(t, k, points, derivatives);
  if (k == 0) return status::ok;
  // Three parameters per point, asked in one call: the point itself and two
  // neighbours at steps of h, centred inside the interval and one-sided
  // within h of an end.
  double const h = kDifferenceStep * (b_ - a_);
  std::size_t const dim = static_cast<std::size_t>(dim_);
  if (!work_t_.resize(3 * k) || !work_p_.resize(3 * k * dim)) return status::out_of_memory;
  for (std::size_t j = 0; j < k; ++j) {
    double const u = t[j];
    double* tt = work_t_.data() + 3 * j;
    tt[0] = u;
    if (u - h < a_) {
      tt[1] = u + h;
      tt[2] = u + 2 * h;
    } else if (u + h > b_) {
      tt[1] = u - h;
      tt[2] = u - 2 * h;
    } else {
      tt[1] = u - h;
      tt[2] = u + h;
    }
  }
  int const s = call(work_t_.data(), 3 * k, work_p_.data(), nullptr);
  if (s != status::ok) return s;
  for (std::size_t j = 0; j < k; ++j) {
    double const* tt = work_t_.data() + 3 * j;
    double const* p0 = work_p_.data() + 3 * j * dim;
    double const* p1 = p0 + dim;
    double const* p2 = p1 + dim;
    for (std::size_t i = 0; i < dim; ++i) {
      points[dim * j + i] = p0[i];
      double d;
      if (tt[1] > tt[0] && tt[2] > tt[1]) {
        d = (-3 * p0[i] + 4 * p1[i] - p2[i]) / (2 * h);
      } else if (tt[1] < tt[0] && tt[2] < tt[1]) {
        d = (3 * p0[i] - 4 * p1[i] + p2[i]) / (2 * h);
      } else {
        d = (p2[i] - p1[i]) / (2 * h);
      }
      // Differences of finite points may still overflow over a short step.
      if (!std::isfinite(d)) return status::bad_argument(1);
      derivatives[dim * j + i] = d;
    }
  }
  return status::ok;
}

}  // namespace tavix::filum::detail
