// Placing nodes on a parametrised polyline: each node to place receives the
// point of the polyline at its own parameter, by linear interpolation inside
// the segment whose end parameter is the first one not below it.
#include <filum.h>

#include <cstddef>

#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "frame/detail/node_ids.h"
#include "kernel/polyline.h"

namespace tavix::filum {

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
    detail::polyline_span const s =
        detail::locate_parameter(params.data(), params.size(), new_params[k]);
    // The placed column may be one of the two ends: the interpolation reads
    // them row by row before writing.
    detail::interpolate_point(pos.col(indices[s.lower]), pos.col(indices[s.upper]), s.w, rows,
                              pos.col(new_indices[k]));
  }
  return status::ok;
}

}  // namespace tavix::filum
