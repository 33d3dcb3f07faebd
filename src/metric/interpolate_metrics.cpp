// Sizes and metrics given at parameter values, carried to target parameters:
// sizes vary linearly between the two known nodes around a target, metrics
// vary linearly in size along the directions that diagonalize both.
#include <filum.h>

#include <cmath>
#include <cstddef>

#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "kernel/geometry.h"
#include "kernel/metric_pair.h"

namespace tavix::filum {

namespace {

/// (u - lo) / (hi - lo), through halves when a difference overflows
/// (parameters near opposite largest doubles), which keeps it finite.
inline double fraction(double u, double lo, double hi) {
  double const span = hi - lo, part = u - lo;
  if (!std::isinf(span) && !std::isinf(part)) return part / span;
  return (0.5 * u - 0.5 * lo) / (0.5 * hi - 0.5 * lo);
}

/// Where a target falls among the known parameters: between nodes j and k
/// (j = k at the ends) at the fraction t of the way from j to k.
struct interval {
  std::size_t j, k;
  double t;
};

/// The first position in [lo, hi) whose parameter is not less than u, or hi,
/// by bisection. Written out rather than taken from the standard library so
/// that NaN parameters, which break the ordering a library search may assume,
/// still give a position within the range.
std::size_t first_not_below(double const* p, std::size_t lo, std::size_t hi, double u) {
  while (lo < hi) {
    std::size_t const mid = lo + (hi - lo) / 2;
    if (p[mid] < u) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

/// Finds the interval of each target in turn. Every search starts where the
/// previous one ended, so non-decreasing targets are served in one forward
/// sweep with a bisection over the parameters still ahead.
class interval_search {
 public:
  explicit interval_search(dense1D<double, 8> const& params) : params_(params) {}

  interval locate(double u) {
    double const* p = params_.data();
    std::size_t const n = params_.size();
    std::size_t const k = first_not_below(p, start_, n, u);
    if (k == n) {
      // Beyond the last parameter: the last node's field.
      start_ = n - 1;
      return {n - 1, n - 1, 0};
    }
    start_ = k;
    double const hi = p[k];
    std::size_t const j = k > 0 ? k - 1 : k;
    double const lo = p[j];
    // Parameters closer than 1e-12 count as one point: the lower node's field.
    double const t = lo + 1e-12 < hi ? fraction(u, lo, hi) : 0;
    return {j, k, t};
  }

 private:
  dense1D<double, 8> const& params_;
  std::size_t start_ = 0;
};

template <int dim>
void copy_column(double const* from, double* to) {
  for (int r = 0; r < detail::packed_size<dim>; ++r) to[r] = from[r];
}

/// Writes the metric of each target into the columns of `out`. The pair of
/// the last interval is kept, so consecutive targets in one interval share
/// one reduction.
template <int dim>
void interpolate_metric_columns(dense1D<double, 8> const& params, dense2D<double> const& metrics,
                                dense1D<double, 8> const& targets, dense2D<double>& out) {
  interval_search search(params);
  detail::metric_pair<dim> pair;
  std::size_t pair_j = 0, pair_k = 0;
  bool have_pair = false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    interval const at = search.locate(targets[i]);
    double* column = out.col(i);
    if (std::fabs(at.t) < 1e-12) {
      copy_column<dim>(metrics.col(at.j), column);
    } else if (std::fabs(at.t - 1) < 1e-12) {
      copy_column<dim>(metrics.col(at.k), column);
    } else {
      if (!have_pair || pair_j != at.j || pair_k != at.k) {
        // A pair that cannot be prepared evaluates to the zero metric.
        (void)detail::prepare_metric_pair<dim>(pair, metrics.col(at.j), metrics.col(at.k));
        pair_j = at.j;
        pair_k = at.k;
        have_pair = true;
      }
      (void)detail::interpolate_metric_pair<dim>(pair, at.t, column);
    }
  }
}

}  // namespace

int interpolate_metrics(dense1D<double, 8> const& params, dense1D<double, 8> const& sizes,
                        dense1D<double, 8> const& target_params,
                        dense1D<double, 8>& target_sizes) {
  if (params.size() != sizes.size()) return status::bad_argument(1);
  std::size_t const m = target_params.size();
  if (m == 0) return status::ok;
  if (params.empty()) return status::bad_argument(1);
  if (target_sizes.size() < m && !target_sizes.resize(m)) return status::out_of_memory;
  interval_search search(params);
  for (std::size_t i = 0; i < m; ++i) {
    interval const at = search.locate(target_params[i]);
    target_sizes[i] = detail::interpolate_size(sizes[at.j], sizes[at.k], at.t);
  }
  return status::ok;
}

int interpolate_metrics(dense1D<double, 8> const& params, dense2D<double> const& metrics,
                        dense1D<double, 8> const& target_params,
                        dense2D<double>& target_metrics) {
  if (params.size() != metrics.cols()) return status::bad_argument(1);
  if (!detail::non_decreasing(params)) return status::bad_argument(1);
  std::size_t const rows = metrics.rows();
  if (rows != 0 && rows != detail::packed_rows(2) && rows != detail::packed_rows(3))
    return status::bad_argument(2);
  if (!detail::non_decreasing(target_params)) return status::bad_argument(3);
  if (!target_metrics.empty() && target_metrics.rows() != rows) return status::bad_argument(4);
  std::size_t const m = target_params.size();
  if (m == 0) return status::ok;
  // Targets with no known node at all have no field to take: the first
  // argument is at fault, once every other argument has passed its check.
  if (params.empty()) return status::bad_argument(1);
  // An empty output may have columns but no rows: it takes the rows of
  // `metrics` too, so that every written column exists.
  std::size_t const cols = target_metrics.cols();
  if ((cols < m || target_metrics.rows() != rows) &&
      !target_metrics.resize(rows, cols < m ? m : cols)) {
    return status::out_of_memory;
  }
  if (rows == detail::packed_rows(2))
    interpolate_metric_columns<2>(params, metrics, target_params, target_metrics);
  if (rows == detail::packed_rows(3))
    interpolate_metric_columns<3>(params, metrics, target_params, target_metrics);
  return status::ok;
}

}  // namespace tavix::filum
