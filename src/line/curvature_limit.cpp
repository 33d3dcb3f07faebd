// Curvature limits of the sizes or metrics of a polyline, applied once before
// the line is meshed.
#include "line/detail/curvature_limit.h"

#include <filum.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/status.h"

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

int limit_sizes_by_curvature_iso(dense2D<double> const& coordinates,
                                 dense1D<unsigned int, 8> const& chain,
                                 dense1D<double, 8>& sizes, double chordal_error,
                                 double min_size) {
  return for_each_curvature_size(coordinates, chain, sizes.size(), chordal_error, min_size,
                                 [&sizes](unsigned int entry, double h) {
                                   if (h < sizes[entry]) sizes[entry] = h;
                                 });
}

}  // namespace tavix::filum::detail
