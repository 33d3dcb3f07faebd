// Evaluating one segment of the spline through a chain of nodes.
#include <filum.h>

#include <cmath>
#include <cstddef>

#include "frame/status.h"
#include "spline/detail/spline_segment.h"

namespace tavix::filum {

namespace {

template <int dim>
int spline_point_of(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                    unsigned int i2, unsigned int i3, double t,
                    vector_fixed<double, dim>& point) {
  if (pos.rows() != static_cast<std::size_t>(dim)) return status::bad_argument(1);
  unsigned int const nodes[4] = {i0, i1, i2, i3};
  for (int k = 0; k < 4; ++k)
    if (nodes[k] >= pos.cols()) return status::bad_argument(k + 2);
  // The spline is unchanged by scaling its nodes: coordinates whose chords
  // could overflow (beyond 1e150) are evaluated scaled by a power of two,
  // which is exact, and the point scaled back.
  double largest = 0;
  for (unsigned node : nodes)
    for (int i = 0; i < dim; ++i) largest = std::fmax(largest, std::fabs(pos(i, node)));
  if (!(largest > 1e150)) {
    point = detail::spline_segment_point(
        detail::spline_segment_coefficients<dim>(pos, i0, i1, i2, i3), t);
    return status::ok;
  }
  int const e = std::ilogb(largest);
  vector_fixed<double, dim> Q[4];
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < dim; ++i) Q[k][i] = std::ldexp(pos(i, nodes[k]), -e);
  point = detail::spline_segment_point(
      detail::spline_segment_of_points<dim>(Q[0], Q[1], Q[2], Q[3], i0 == i1, i3 == i2), t);
  for (int i = 0; i < dim; ++i) point[i] = std::ldexp(point[i], e);
  return status::ok;
}

}  // namespace

int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                 unsigned int i2, unsigned int i3, double t, vector_fixed<double, 2>& point) {
  return spline_point_of(pos, i0, i1, i2, i3, t, point);
}

int spline_point(dense2D<double> const& pos, unsigned int i0, unsigned int i1,
                 unsigned int i2, unsigned int i3, double t, vector_fixed<double, 3>& point) {
  return spline_point_of(pos, i0, i1, i2, i3, t, point);
}

}  // namespace tavix::filum
