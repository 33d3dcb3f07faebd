// mesh_straight: mesh each straight segment of a polyline on its own, keeping
// every input node, as mesh_line meshes a two-node line.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

#include "frame/detail/node_ids.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/distribution.h"
#include "kernel/element_count.h"
#include "kernel/equal_steps.h"
#include "kernel/geometry.h"
#include "kernel/index_fit.h"
#include "kernel/size_laws.h"
#include "line/detail/line_columns.h"
#include "line/detail/line_field.h"
#include "line/detail/mesh_line_checks.h"
#include "line/detail/placement.h"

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

// The two-node field of segment k: columns k and k+1.
bool segment_field(metrics_t const& metrics, std::size_t k, metrics_t& out) {
  out = metrics.sub_matrix(0, k, metrics.rows(), 2);
  return true;
}

/// What mesh_line does to a two-node line [a, b] with parameters 0 and 1, no
/// chordal control, no curvature limit and no bound on the count beyond one
/// element: checks its nodes (-2 for a coordinate that is not finite), runs
/// one pass of the placement core, appends the pass's new nodes to `pos` and
/// a, then the new nodes, to `out_indices`. The pass's storage (its outputs
/// and cumulative lengths) is kept from segment to segment, so a polyline of
/// many short segments allocates once rather than a dozen times per segment
/// in the general line driver.
template <int dim, class F>
class segment_mesher {
 public:
  int mesh(dense2D<double>& pos, index_vector const& segment, F const& field, bool force_even,
           index_vector& out_indices) {
    if (!detail::usable_polyline(pos, segment)) return status::bad_argument(2);
    int placed = detail::placement_ok;
    // No parameters: the new nodes' parameters are not part of the result.
    detail::place_line_nodes_reusing<dim>(pos, segment, no_params_, field, force_even, 1,
                                          no_greatest_count, new_pos_, new_field_, new_params_,
                                          placed, cumulative_);
    // A pair of metrics that cannot be interpolated leaves the segment whole.
    if (placed == detail::placement_no_storage) return status::out_of_memory;
    std::size_t const c0 = pos.cols(), m = new_pos_.cols();
    // Both grow geometrically: a reservation per segment of exactly what it
    // needs would copy everything so far on every segment.
    if (!detail::fits_unsigned_indices(c0, m) || !detail::reserve_columns<dim>(pos, c0 + m) ||
        !out_indices.push_back(segment[0]))
      return status::out_of_memory;
    FILUM_ENSURE(pos.resize(dim, c0 + m));
    for (std::size_t j = 0; j < m; ++j) {
      detail::copy_column<dim>(new_pos_.col(j), pos.col(c0 + j));
      if (!out_indices.push_back(static_cast<unsigned>(c0 + j))) return status::out_of_memory;
    }
    return status::ok;
  }

 private:
  param_vector no_params_;  // stays empty
  dense2D<double> new_pos_;
  F new_field_;
  param_vector new_params_;
  param_vector cumulative_;
};

/// Segment by segment under sizes, in two sweeps over the polyline, with the
/// same nodes, checks and statuses as meshing each segment as a two-node line
/// (segment_mesher, kept for metrics). The first sweep measures every
/// segment and takes its element count, stopping at the first segment that
/// mesh_line would reject (-2 for a node not finite, -199 for a count that
/// cannot be represented or numbered); the outputs then grow once, to their
/// exact final size, and the second sweep writes the new nodes in place:
/// no per-segment working storage, no regrowth of `pos` (each regrowth copies
/// every column so far), and the sizes of the new nodes, which mesh_straight
/// does not return, are not computed. Only an allocation failure may come
/// earlier than in the segment-by-segment order: -199 where a later segment
/// would have been rejected with -2.
template <int dim>
class sized_segments {
 public:
  sized_segments(dense2D<double>& pos, index_vector const& indices, sizes_t const& sizes,
                 bool force_even)
      : pos_(pos), indices_(indices), sizes_(sizes), force_even_(force_even) {}

  int mesh(index_vector& out_indices) {
    std::size_t const n = indices_.size();
    if (!lengths_.resize_for_overwrite(n - 1) || !counts_.resize_for_overwrite(n - 1))
      return status::out_of_memory;
    int const measured = measure();
    if (measured != status::ok) return measured;
    std::size_t const c0 = pos_.cols();
    std::size_t const kept = out_indices.size();
    std::size_t const written = kept + meshed_segments_ + new_nodes_ + 1;
    if (!grow_columns(c0 + new_nodes_) || !out_indices.resize_for_overwrite(written))
      return status::out_of_memory;
    place(c0, out_indices.data() + kept);
    return status::ok;
  }

 private:
  // The segment ending at chain position k + 1 is passed over (count 0) when
  // it has no length from the last node kept; otherwise its size-measured
  // length and element count (at least 1) are recorded.
  int measure() {
    std::size_t const n = indices_.size();
    std::size_t const c0 = pos_.cols();
    detail::linear_size_law const law{};
    unsigned start = indices_[0];
    for (std::size_t k = 0; k + 1 < n; ++k) {
      double const* a = pos_.col(start);
      double const* b = pos_.col(indices_[k + 1]);
      double const length = detail::distance<dim>(a, b);
      counts_[k] = 0;
      // (A NaN distance is no length of 0: the check below rejects its node.)
      if (length == 0) continue;
      if (!finite_point(a) || !finite_point(b)) return status::bad_argument(2);
      double const total = law.elements(length, sizes_[k], sizes_[k + 1]);
      std::uint64_t const ne =
          detail::representable_element_count(total, force_even_, 1, no_greatest_count);
      if (ne == 0 || !detail::fits_unsigned_indices(c0 + new_nodes_, ne - 1))
        return status::out_of_memory;
      lengths_[k] = total;
      counts_[k] = static_cast<unsigned>(ne);
      new_nodes_ += static_cast<std::size_t>(ne - 1);
      ++meshed_segments_;
      start = indices_[k + 1];
    }
    return status::ok;
  }

  static bool finite_point(double const* p) {
    for (int i = 0; i < dim; ++i)
      if (!std::isfinite(p[i])) return false;
    return true;
  }

  // `pos` takes exactly `cols` columns, the new ones unset until place()
  // writes them.
  bool grow_columns(std::size_t cols) {
    if (pos_.ld() < static_cast<std::size_t>(dim) || cols > pos_.capacity_cols())
      if (!pos_.reserve(dim, cols)) return false;
    return pos_.resize_cols_for_overwrite(cols);
  }

  // Each meshed segment's first node, then its new nodes at equal steps of
  // its size-measured length along the geometric progression of its two
  // sizes, as the placement core places them on a two-node line; the
  // polyline's last node ends the line.
  void place(std::size_t c0, unsigned* out) {
    std::size_t const n = indices_.size();
    std::size_t col = c0;
    unsigned start = indices_[0];
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (counts_[k] == 0) continue;
      *out++ = start;
      double const* a = pos_.col(start);
      double const* b = pos_.col(indices_[k + 1]);
      detail::geometric_progression const fraction(sizes_[k], sizes_[k + 1]);
      double const cumulative[2] = {0, lengths_[k]};
      detail::for_each_equal_step(
          cumulative, 2, counts_[k], [&](std::uint64_t, std::size_t, double x) {
            detail::point_at_fraction<dim>(a, b, fraction(x), pos_.col(col));
            *out++ = static_cast<unsigned>(col++);
            return true;
          });
      start = indices_[k + 1];
    }
    *out = indices_[n - 1];
  }

  dense2D<double>& pos_;
  index_vector const& indices_;
  sizes_t const& sizes_;
  bool const force_even_;
  param_vector lengths_;  // per segment: its size-measured length
  index_vector counts_;   // per segment: its element count, 0 when passed over
  std::size_t new_nodes_ = 0;
  std::size_t meshed_segments_ = 0;
};

template <int dim>
int mesh_segments_of(dense2D<double>& pos, index_vector const& indices, sizes_t const& sizes,
                     bool force_even, index_vector& out_indices) {
  return sized_segments<dim>(pos, indices, sizes, force_even).mesh(out_indices);
}

/// Whether some segment of the polyline has a length (a NaN distance counts
/// as one: the segment's mesh rejects its node).
bool has_length(dense2D<double> const& pos, index_vector const& indices) {
  for (std::size_t k = 0; k + 1 < indices.size(); ++k)
    if (detail::distance(pos.col(indices[k]), pos.col(indices[k + 1]), pos.rows()) != 0)
      return true;
  return false;
}

/// Segment by segment, each meshed as mesh_line meshes a two-node line; on
/// failure `pos` and `out_indices` are put back as they were. Segments of
/// length 0 (repeated points) are passed over: their end node lies on the
/// node before, so it is left out and the line goes on from that node; the
/// polyline's last node always ends the line.
template <int dim, class F>
int mesh_segments_of(dense2D<double>& pos, index_vector const& indices, F const& field,
                     bool force_even, index_vector& out_indices) {
  std::size_t const n = indices.size();
  index_vector segment(2);
  F segment_sizes;
  if (segment.size() != 2) return status::out_of_memory;
  segment_mesher<dim, F> mesher;
  int status = status::ok;
  unsigned start = indices[0];
  for (std::size_t k = 0; k + 1 < n && status == status::ok; ++k) {
    // (A NaN distance is no length of 0: the segment's mesh rejects its node.)
    if (detail::distance<dim>(pos.col(start), pos.col(indices[k + 1])) == 0) continue;
    segment[0] = start;
    segment[1] = indices[k + 1];
    start = indices[k + 1];
    if (!segment_field(field, k, segment_sizes)) return status::out_of_memory;
    status = mesher.mesh(pos, segment, segment_sizes, force_even, out_indices);
  }
  if (status == status::ok && !out_indices.push_back(indices[n - 1]))
    status = status::out_of_memory;
  return status;
}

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
  // The first segment's mesh_line would reject any other dimension first.
  if (rows != 2 && rows != 3) return status::bad_argument(1);
  // A polyline on one point has no segment to mesh.
  if (!has_length(pos, indices)) return status::bad_argument(2);
  int const status = rows == 2 ? mesh_segments_of<2>(pos, indices, field, force_even, out_indices)
                               : mesh_segments_of<3>(pos, indices, field, force_even, out_indices);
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
