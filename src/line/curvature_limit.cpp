// Curvature limits of the sizes or metrics of a polyline, applied once before
// the line is meshed.
#include "line/detail/curvature_limit.h"

#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "frame/status.h"
#include "kernel/geometry.h"
#include "kernel/metric_algebra.h"
#include "line/detail/line_field.h"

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

}  // namespace

template <int dim, class Field>
int limit_sizes_by_curvature(dense2D<double> const& coordinates,
                             dense1D<unsigned int, 8> const& chain, Field& field,
                             double chordal_error, double min_size) {
  if constexpr (std::is_same_v<Field, field::sizes_t>) {
    return for_each_curvature_size(coordinates, chain, field.size(), chordal_error, min_size,
                                   [&field](unsigned int entry, double h) {
                                     if (h < field[entry]) field[entry] = h;
                                   });
  } else {
    // A matrix of another row count holds no metric of this dimension, so no
    // chain position has a column to bound.
    std::size_t const packed = packed_size<dim>;
    std::size_t const entries = field.rows() == packed ? field.cols() : 0;
    // Bounds metric columns from above in size: no least size, greatest size h.
    return for_each_curvature_size(coordinates, chain, entries, chordal_error, min_size,
                                   [&field](unsigned int entry, double h) {
                                     (void)metric_impl::clamp_metric<dim>(field.col(entry), 0.0,
                                                                          h);
                                   });
  }
}

template decltype(limit_sizes_by_curvature<2, field::sizes_t>)
    limit_sizes_by_curvature<2, field::sizes_t>;
template decltype(limit_sizes_by_curvature<3, field::sizes_t>)
    limit_sizes_by_curvature<3, field::sizes_t>;
template decltype(limit_sizes_by_curvature<2, field::metrics_t>)
    limit_sizes_by_curvature<2, field::metrics_t>;
template decltype(limit_sizes_by_curvature<3, field::metrics_t>)
    limit_sizes_by_curvature<3, field::metrics_t>;

}  // namespace tavix::filum::detail
