// Curvature limits of the sizes or metrics of a polyline, applied once before
// the line is meshed.
#include "line/detail/curvature_limit.h"

#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"
#include "kernel/metric_algebra.h"

namespace tavix::filum::detail {

namespace {

/// Calls `limit(entry, h)` for every chain position whose entry exists, with
/// h the largest edge length that keeps the relative sag within
/// -chordal_error at that position's curvature.
template <class Limit>
int for_each_curvature_size(dense2D<double> const& coordinates,
                            dense1D<unsigned int, 8> const& chain, std::size_t entries,
                            double chordal_error, double min_size, Limit limit) {
  dense1D<double, 8> K;
  int const status = curvatures(coordinates, chain, K);
  if (status != status::ok || K.size() != chain.size()) return status;
  double const c = std::sqrt(-chordal_error * 8);
  for (std::size_t k = 0; k < chain.size(); ++k) {
    if (chain[k] >= entries) continue;
    double h = K[k] > 0 ? c / K[k] : std::numeric_limits<double>::max();
    if (h < min_size) h = min_size;
    limit(chain[k], h);
  }
  return status;
}

/// Bounds metric columns from above in size: no least size, greatest size h.
template <std::size_t packed, bool (*clamp)(double*, double, double)>
int limit_metrics_by_curvature(dense2D<double> const& coordinates,
                               dense1D<unsigned int, 8> const& chain,
                               dense2D<double>& metrics, double chordal_error,
                               double min_size) {
  // A matrix of another row count holds no metric of this dimension, so no
  // chain position has a column to bound.
  std::size_t const entries = metrics.rows() == packed ? metrics.cols() : 0;
  return for_each_curvature_size(coordinates, chain, entries, chordal_error, min_size,
                                 [&metrics](unsigned int entry, double h) {
                                   (void)clamp(metrics.col(entry), 0.0, h);
                                 });
}

}  // namespace

int limit_sizes_by_curvature_iso(dense2D<double> const& coordinates,
                                 dense1D<unsigned int, 8> const& chain,
                                 dense1D<double, 8>& sizes, double chordal_error,
                                 double min_size) {
  return for_each_curvature_size(coordinates, chain, sizes.size(), chordal_error, min_size,
                                 [&sizes](unsigned int entry, double h) {
                                   if (h < sizes[entry]) sizes[entry] = h;
                                 });
}

int limit_sizes_by_curvature_aniso2d(dense2D<double> const& coordinates,
                                     dense1D<unsigned int, 8> const& chain,
                                     dense2D<double>& metrics, double chordal_error,
                                     double min_size) {
  return limit_metrics_by_curvature<3, clamp_metric_2d>(coordinates, chain, metrics,
                                                        chordal_error, min_size);
}

int limit_sizes_by_curvature_aniso3d(dense2D<double> const& coordinates,
                                     dense1D<unsigned int, 8> const& chain,
                                     dense2D<double>& metrics, double chordal_error,
                                     double min_size) {
  return limit_metrics_by_curvature<6, clamp_metric_3d>(coordinates, chain, metrics,
                                                        chordal_error, min_size);
}

}  // namespace tavix::filum::detail
