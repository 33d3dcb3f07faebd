#include "line_mesh.h"

#include <algorithm>
#include <cmath>

namespace filum_tool {

void LineMesh::add_chain(std::vector<double> const& chain_points) {
  std::size_t const first = node_count();
  points.insert(points.end(), chain_points.begin(), chain_points.end());
  std::size_t const last = node_count();
  for (std::size_t k = first + 1; k < last; ++k) edges.push_back({k - 1, k});
}

bool LineMesh::close_seam() {
  std::size_t const n = node_count();
  if (n < 3 || edges.empty() || edges.back()[1] != n - 1) return false;
  // Coordinates that went round a closed curve (an arc of 360 degrees, a
  // polyline back to its start) return to the start up to a few rounding
  // errors of the curve's extent, never exactly.
  double extent = 0, gap = 0;
  for (int k = 0; k < dim; ++k) {
    double lo = coord(0, k), hi = lo;
    for (std::size_t i = 1; i < n; ++i) {
      lo = std::min(lo, coord(i, k));
      hi = std::max(hi, coord(i, k));
    }
    extent = std::max(extent, hi - lo);
    gap = std::max(gap, std::abs(coord(n - 1, k) - coord(0, k)));
  }
  constexpr double kSeamTolerance = 1e-12;  // relative to the extent
  if (!(extent > 0) || gap > kSeamTolerance * extent) return false;
  points.resize((n - 1) * dim);
  edges.back()[1] = 0;
  if (sizes.size() == n) sizes.pop_back();
  if (params.size() == n) params.pop_back();
  if (metric_width > 0 && metrics.size() == n * metric_width)
    metrics.resize((n - 1) * metric_width);
  return true;
}

}  // namespace filum_tool
