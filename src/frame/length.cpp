// Total length of a polyline given by an index vector or by 2-node edges.
#include <filum.h>

#include <cmath>
#include <cstddef>

#include "frame/detail/node_ids.h"
#include "frame/status.h"

namespace tavix::filum {
namespace {

// hypot keeps the distance finite for coordinates whose squares overflow.
template <int dim>
double distance(dense2D<double> const& pos, std::size_t a, std::size_t b) {
  double const* p = pos.col(a);
  double const* q = pos.col(b);
  // `dim` is a compile-time constant, so the 2D case returns before the third coordinate, which a
  // two-row column lacks, is read.
  if (dim == 2) return std::hypot(q[0] - p[0], q[1] - p[1]);
  return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
}

// Needs at least one index and a zeroed `len`, both ensured by the caller. Points (0, 0), (3, 4),
// (3, 10) in that order add 5 + 6 = 11.
template <int dim>
int polyline_length(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices,
                    double& len) {
  std::size_t const p = pos.cols();
  // The loop starts at 1 and reads entry k - 1, so the first index has to be checked on its own.
  if (indices[0] >= p) return status::bad_argument(2);
  for (std::size_t k = 1; k < indices.size(); ++k) {
    // Indices are checked as the walk reaches them; on a bad one `len` keeps the sum of the
    // segments before it.
    if (indices[k] >= p) return status::bad_argument(2);
    len += distance<dim>(pos, indices[k - 1], indices[k]);
  }
  return status::ok;
}

template <int dim>
void edges_length(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2, double& len) {
  for (std::size_t j = 0; j < connectE2.cols(); ++j)
    len += distance<dim>(pos, connectE2(0, j), connectE2(1, j));
}

}  // namespace

int length(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices, double& len) {
  len = 0;
  if (pos.rows() != 2 && pos.rows() != 3) return status::bad_argument(1);
  if (indices.size() < 2) return status::bad_argument(2);
  return pos.rows() == 2 ? polyline_length<2>(pos, indices, len)
                         : polyline_length<3>(pos, indices, len);
}

int length(dense2D<double> const& pos, dense2D<unsigned int> const& connectE2, double& len) {
  len = 0;
  if (pos.rows() != 2 && pos.rows() != 3) return status::bad_argument(1);
  // Checks the entries of further rows too, although only end nodes are measured. It precedes the
  // sum, so a refused connectivity leaves `len` at 0.
  if (!detail::edge_ids_below(connectE2, pos.cols())) return status::bad_argument(2);
  if (pos.rows() == 2)
    edges_length<2>(pos, connectE2, len);
  else
    edges_length<3>(pos, connectE2, len);
  return status::ok;
}

}  // namespace tavix::filum
