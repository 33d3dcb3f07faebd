// Placing nodes on a parametrised polyline: each node to place receives the
// point of the polyline at its own parameter, by linear interpolation inside
// the segment whose end parameter is the first one not below it.
#include <filum.h>

#include <algorithm>
#include <cstddef>

#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "frame/detail/node_ids.h"

namespace tavix::filum {

namespace {

/// The segment of the polyline that holds parameter u: the nodes at its ends
/// and the fraction w of the way from `lower` to `upper`. A parameter beyond
/// the last one lands on the last node (lower = upper, w = 0).
struct Span {
  unsigned int lower;
  unsigned int upper;
  double w;
};

Span locate(dense1D<unsigned int, 8> const& indices, dense1D<double, 8> const& params,
            double u) {
  std::size_t const n = params.size();
  std::size_t const m =
      static_cast<std::size_t>(std::lower_bound(params.begin(), params.end(), u) -
                               params.begin());
  if (m == n) return {indices[n - 1], indices[n - 1], 0.0};
  if (m == 0) return {indices[0], indices[0], 0.0};
  double const t0 = params[m - 1];
  double const t1 = params[m];
  double const w = t1 > t0 ? (u - t0) / (t1 - t0) : 0.0;
  return {indices[m - 1], indices[m], w};
}

}  // namespace

int interpolate_coordinates(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                            dense1D<double, 8> const& params,
                            dense1D<unsigned int, 8> const& new_indices,
                            dense1D<double, 8> const& new_params) {
  if (params.size() != indices.size()) return status::bad_argument(2);
  if (!detail::non_decreasing(params)) return status::bad_argument(3);
  if (new_params.size() != new_indices.size()) return status::bad_argument(4);
  if (!detail::non_decreasing(new_params)) return status::bad_argument(5);
  if (new_indices.empty()) return status::ok;
  // Every column read or written must exist before any is touched.
  if (indices.empty() || !detail::ids_below(indices, pos.cols()))
    return status::bad_argument(2);
  if (!detail::ids_below(new_indices, pos.cols())) return status::bad_argument(4);

  std::size_t const rows = pos.rows();
  for (std::size_t k = 0; k < new_indices.size(); ++k) {
    Span const s = locate(indices, params, new_params[k]);
    // Read lower and upper row by row before writing: the placed column may
    // be one of the two.
    double* const out = pos.col(new_indices[k]);
    double const* const lo = pos.col(s.lower);
    double const* const up = pos.col(s.upper);
    for (std::size_t r = 0; r < rows; ++r) out[r] = lo[r] + s.w * (up[r] - lo[r]);
  }
  return status::ok;
}

}  // namespace tavix::filum
