// mesh_straight: mesh each straight segment of a polyline on its own, keeping
// every input node, through mesh_line on two-node lines.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/detail/node_ids.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/geometry.h"
#include "line/detail/line_field.h"

namespace tavix::filum {
namespace {

using index_vector = dense1D<unsigned int, 8>;
using param_vector = dense1D<double, 8>;
using detail::field::metrics_t;
using detail::field::sizes_t;

constexpr unsigned no_greatest_count = std::numeric_limits<unsigned>::max();

bool valid_field(sizes_t const& sizes, std::size_t n, std::size_t /*rows*/) {
  return sizes.size() >= n && retis::are_valid_metrics(sizes.sub_vector(0, n));
}

bool valid_field(metrics_t const& metrics, std::size_t n, std::size_t rows) {
  if (metrics.cols() < n) return false;
  if ((rows == 2 || rows == 3) && metrics.rows() != detail::packed_rows(rows)) return false;
  return retis::are_valid_metrics(metrics.sub_matrix(0, 0, metrics.rows(), n));
}

// The two-node field of segment k: entries k and k+1.
bool segment_field(sizes_t const& sizes, std::size_t k, sizes_t& out) {
  if (!out.resize(2)) return false;
  out[0] = sizes[k];
  out[1] = sizes[k + 1];
  return true;
}

bool segment_field(metrics_t const& metrics, std::size_t k, metrics_t& out) {
  out = metrics.sub_matrix(0, k, metrics.rows(), 2);
  return true;
}

/// Segment by segment through mesh_line; on failure `pos` and `out_indices`
/// are put back as they were.
template <class F>
int mesh_segments(dense2D<double>& pos, index_vector const& indices, F const& field,
                  bool force_even, index_vector& out_indices) {
  std::size_t const rows = pos.rows();
  std::size_t const cols = pos.cols();
  std::size_t const kept = out_indices.size();
  std::size_t const n = indices.size();
  if (n == 0) return status::ok;
  if (n == 1 || !detail::ids_below(indices, pos.cols())) return status::bad_argument(2);
  if (!valid_field(field, n, rows)) return status::bad_argument(3);

  index_vector segment(2);
  param_vector params(2);
  F segment_sizes;
  param_vector unused_params;
  F unused_field;
  if (segment.size() != 2 || params.size() != 2) return status::out_of_memory;
  params[0] = 0;
  params[1] = 1;
  // Segments of length 0 (repeated points) are passed over: their end node
  // lies on the node before, so it is left out and the line goes on from
  // that node; the polyline's last node always ends the line. A polyline
  // on one point has no segment to mesh.
  // (Coordinates of another dimension are left to mesh_line to reject.)
  bool const measurable = rows == 2 || rows == 3;
  bool any_length = !measurable;
  for (std::size_t k = 0; k + 1 < n && !any_length; ++k)
    any_length = detail::distance(pos.col(indices[k]), pos.col(indices[k + 1]), rows) != 0;
  if (!any_length) return status::bad_argument(2);
  int status = status::ok;
  unsigned start = indices[0];
  for (std::size_t k = 0; k + 1 < n && status == status::ok; ++k) {
    // (A NaN distance is no length of 0: mesh_line rejects its node.)
    if (measurable && detail::distance(pos.col(start), pos.col(indices[k + 1]), rows) == 0)
      continue;
    segment[0] = start;
    segment[1] = indices[k + 1];
    start = indices[k + 1];
    if (!segment_field(field, k, segment_sizes)) {
      status = status::out_of_memory;
      break;
    }
    // No chordal control (the largest double), no curvature limit, and no
    // bound on the count beyond one element per segment.
    status = mesh_line(pos, segment, params, segment_sizes, force_even, 1, no_greatest_count,
                       DBL_MAX, 0, out_indices, unused_params, unused_field);
    // The segment's end node starts the next segment. A failed segment
    // appended nothing, so there is nothing of its own to take back.
    if (status == status::ok) out_indices.pop_back();
    detail::field::clear(unused_field);
  }
  if (status == status::ok && !out_indices.push_back(indices[n - 1]))
    status = status::out_of_memory;
  if (status != status::ok) {
    // Back to the sizes on entry: shrinks, which cannot fail.
    FILUM_ENSURE(pos.resize(rows, cols));
    FILUM_ENSURE(out_indices.resize(kept));
  }
  return status;
}

double polyline_length(dense2D<double> const& pos, index_vector const& indices) {
  double total = 0;
  for (std::size_t k = 1; k < indices.size(); ++k) {
    total += detail::distance(pos.col(indices[k - 1]), pos.col(indices[k]), pos.rows());
  }
  return total;
}

bool below_columns(unsigned node, dense2D<double> const& pos) { return node < pos.cols(); }

/// A size that mesh_line accepts: positive, not NaN, not +infinity.
bool valid_size(double h) { return h > 0 && h != std::numeric_limits<double>::infinity(); }

}  // namespace

int mesh_straight(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                  dense2D<double> const& metrics, bool force_even,
                  dense1D<unsigned int, 8>& out_indices) {
  return mesh_segments(pos, indices, metrics, force_even, out_indices);
}

int mesh_straight(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
                  dense1D<double, 8> const& sizes, bool force_even,
                  dense1D<unsigned int, 8>& out_indices) {
  return mesh_segments(pos, indices, sizes, force_even, out_indices);
}

int mesh_straight(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices, unsigned int nefs,
                  bool force_even, dense1D<unsigned int, 8>& out_indices) {
  if (nefs == 0) return status::ok;
  std::size_t const n = indices.size();
  if (n < 2 || !detail::ids_below(indices, pos.cols())) return status::bad_argument(2);
  double const h = polyline_length(pos, indices) / nefs;
  sizes_t sizes(n, h);
  if (sizes.size() != n) return status::out_of_memory;
  // A polyline of no length gives h = 0, which is not a size: -3.
  return mesh_straight(pos, indices, sizes, force_even, out_indices);
}

int mesh_straight(dense2D<double>& pos, unsigned int N0, unsigned int N1, unsigned int nefs,
                  dense1D<unsigned int, 8>& out_indices) {
  if (nefs == 0) return status::ok;
  if (!below_columns(N0, pos)) return status::bad_argument(2);
  if (!below_columns(N1, pos)) return status::bad_argument(3);
  double const h = detail::distance(pos.col(N1), pos.col(N0), pos.rows()) / nefs;
  return mesh_straight(pos, N0, N1, h, h, false, out_indices);
}

int mesh_straight(dense2D<double>& pos, unsigned int N0, unsigned int N1, unsigned int N2,
                  unsigned int nefs, dense1D<unsigned int, 8>& out_indices) {
  if (nefs == 0) return status::ok;
  if (!below_columns(N0, pos)) return status::bad_argument(2);
  if (!below_columns(N1, pos)) return status::bad_argument(3);
  if (!below_columns(N2, pos)) return status::bad_argument(4);
  index_vector nodes(3);
  if (nodes.size() != 3) return status::out_of_memory;
  nodes[0] = N0;
  nodes[1] = N1;
  nodes[2] = N2;
  return mesh_straight(pos, nodes, nefs, false, out_indices);
}

int mesh_straight(dense2D<double>& pos, unsigned int N0, unsigned int N1, double h0, double h1,
                  bool force_even, dense1D<unsigned int, 8>& out_indices) {
  if (!below_columns(N0, pos)) return status::bad_argument(2);
  if (!below_columns(N1, pos)) return status::bad_argument(3);
  if (!valid_size(h0)) return status::bad_argument(4);
  if (!valid_size(h1)) return status::bad_argument(5);
  index_vector nodes(2);
  sizes_t sizes(2);
  if (nodes.size() != 2 || sizes.size() != 2) return status::out_of_memory;
  nodes[0] = N0;
  nodes[1] = N1;
  sizes[0] = h0;
  sizes[1] = h1;
  return mesh_straight(pos, nodes, sizes, force_even, out_indices);
}

}  // namespace tavix::filum
