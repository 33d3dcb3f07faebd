// The line mesher's worker: the pass driver, then the chordal refinement when
// a tolerance is given, computed on local storage and committed to `pos` in
// one step.
#include <filum.h>

#include <cstddef>
#include <cstring>

#include "frame/status.h"
#include "kernel/index_fit.h"
#include "line/detail/line_columns.h"
#include "line/detail/line_field.h"
#include "line/detail/line_meshing.h"

namespace tavix::filum::detail {

template <int dim, class F>
int mesh_line_local(dense2D<double> const& pos, index_vector const& indices,
                    param_vector const& params, F const& field_in, bool force_even,
                    unsigned nefs_min, unsigned nefs_max, double chordal_error, double min_size,
                    dense2D<double>& new_nodes, index_vector& line, param_vector& line_params,
                    F& line_field) {
  std::size_t const n = indices.size();
  // A closed line (its last node is its first) stays a ring: at least three
  // elements, whatever its sizes ask for and whatever bound is given.
  if (n > 2 && indices[0] == indices[n - 1] && nefs_min < least_ring_elements) {
    nefs_min = least_ring_elements;
    if (nefs_max < nefs_min) nefs_max = nefs_min;
  }
  // No refinement: the passes read the caller's polyline in place.
  if (!(chordal_error > 0))
    return remesh_line_local<dim, F>(pos, indices, params, field_in, force_even, nefs_min,
                                     nefs_max, chordal_error, min_size, new_nodes, line,
                                     line_params, line_field);
  // The refinement meshes parts of the polyline on a local copy of it, to
  // which every part's new nodes are appended.
  index_vector local_ids;
  if (!gather_columns<dim>(pos, indices, new_nodes) || !identity(local_ids, n))
    return status::out_of_memory;
  int status =
      remesh_line<dim, F>(new_nodes, local_ids, params, field_in, force_even, nefs_min, nefs_max,
                          chordal_error, min_size, line, line_params, line_field);
  if (status == status::ok && line.size() - 1 < nefs_max)
    status = refine_line<dim, F>(new_nodes, local_ids, params, field_in, force_even, chordal_error,
                                 min_size, n, line, line_params, line_field);
  // Only the columns after the gathered polyline are new.
  if (status == status::ok) new_nodes = new_nodes.sub_matrix(0, n, dim, new_nodes.cols() - n);
  return status;
}

template <int dim, class F>
int mesh_line_core(dense2D<double>& pos, index_vector const& indices, param_vector const& params,
                   F const& field_in, bool force_even, unsigned nefs_min, unsigned nefs_max,
                   double chordal_error, double min_size, index_vector& out_indices,
                   param_vector& out_params, F& out_field) {
  dense2D<double> new_nodes;
  int const status = mesh_line_local<dim, F>(pos, indices, params, field_in, force_even, nefs_min,
                                             nefs_max, chordal_error, min_size, new_nodes,
                                             out_indices, out_params, out_field);
  if (status != status::ok) return status;
  return commit_line(pos, indices, new_nodes, out_indices) ? status::ok : status::out_of_memory;
}

bool commit_line(dense2D<double>& pos, index_vector const& indices,
                 dense2D<double> const& new_nodes, index_vector& line) {
  std::size_t const dim = new_nodes.rows();
  std::size_t const n = indices.size();
  std::size_t const c0 = pos.cols();
  std::size_t const fresh = new_nodes.cols();
  bool const room =
      dim == 2 ? reserve_columns<2>(pos, c0 + fresh) : reserve_columns<3>(pos, c0 + fresh);
  if (!fits_unsigned_indices(c0, fresh) || !room || !pos.resize(dim, c0 + fresh)) return false;
  for (std::size_t j = 0; j < fresh; ++j)
    std::memcpy(pos.col(c0 + j), new_nodes.col(j), dim * sizeof(double));
  for (std::size_t i = 0; i < line.size(); ++i)
    line[i] = line[i] < n ? indices[line[i]] : static_cast<unsigned>(c0 + line[i] - n);
  return true;
}

template decltype(mesh_line_local<2, field::sizes_t>) mesh_line_local<2, field::sizes_t>;
template decltype(mesh_line_local<3, field::sizes_t>) mesh_line_local<3, field::sizes_t>;
template decltype(mesh_line_local<2, field::metrics_t>) mesh_line_local<2, field::metrics_t>;
template decltype(mesh_line_local<3, field::metrics_t>) mesh_line_local<3, field::metrics_t>;

template decltype(mesh_line_core<2, field::sizes_t>) mesh_line_core<2, field::sizes_t>;
template decltype(mesh_line_core<3, field::sizes_t>) mesh_line_core<3, field::sizes_t>;
template decltype(mesh_line_core<2, field::metrics_t>) mesh_line_core<2, field::metrics_t>;
template decltype(mesh_line_core<3, field::metrics_t>) mesh_line_core<3, field::metrics_t>;

}  // namespace tavix::filum::detail
