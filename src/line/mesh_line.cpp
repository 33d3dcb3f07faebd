// mesh_line: re-mesh a polyline of existing nodes under a size or a metric
// per node. The overloads with parameters validate and run the worker of
// their variant; the others compute chord-length parameters first.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "frame/detail/sequence.h"
#include "frame/status.h"
#include "kernel/check.h"
#include "kernel/geometry.h"
#include "line/detail/line_field.h"
#include "line/detail/line_meshing.h"
#include "line/detail/mesh_line_checks.h"

namespace tavix::filum {
namespace {

using index_vector = dense1D<unsigned int, 8>;
using param_vector = dense1D<double, 8>;
using detail::field::metrics_t;
using detail::field::sizes_t;

/// Finite and non-decreasing: a NaN parameter has no place in the order, and
/// an infinite one turns every interpolated parameter next to it into NaN.
bool params_usable(param_vector const& params) {
  for (std::size_t k = 0; k < params.size(); ++k)
    if (!std::isfinite(params[k])) return false;
  return detail::non_decreasing(params);
}

bool valid_field(sizes_t const& sizes, std::size_t n, std::size_t /*dim*/) {
  return sizes.size() >= n && retis::are_valid_metrics(sizes.sub_vector(0, n));
}

bool valid_field(metrics_t const& metrics, std::size_t n, std::size_t dim) {
  return metrics.cols() >= n && metrics.rows() == detail::packed_rows(dim) &&
         retis::are_valid_metrics(metrics.sub_matrix(0, 0, metrics.rows(), n));
}

/// The output field cannot receive this dimension's entries.
bool output_rows_mismatch(sizes_t const& /*out*/, std::size_t /*dim*/) { return false; }
bool output_rows_mismatch(metrics_t const& out, std::size_t dim) {
  return !out.empty() && out.rows() != detail::packed_rows(dim);
}

/// The worker of the polyline's dimension (2 or 3, checked by the caller).
template <class F>
int run_worker(dense2D<double> const& pos, index_vector const& indices, param_vector const& params,
               F const& field, bool force_even, unsigned nefs_min, unsigned nefs_max,
               double chordal_error, double min_size, dense2D<double>& new_nodes,
               index_vector& line, param_vector& line_params, F& line_field) {
  auto const worker =
      pos.rows() == 2 ? detail::mesh_line_local<2, F> : detail::mesh_line_local<3, F>;
  return worker(pos, indices, params, field, force_even, nefs_min, nefs_max, chordal_error,
                min_size, new_nodes, line, line_params, line_field);
}

/// `chord_params` tells that the polyline was checked and `params` are its
/// chord-length parameters, which are finite and ordered by construction:
/// the two sweeps that would confirm it are skipped.
template <class F>
int mesh_line_with_params(dense2D<double>& pos, index_vector const& indices,
                          param_vector const& params, F const& field, bool force_even,
                          unsigned nefs_min, unsigned nefs_max, double chordal_error,
                          double min_size, index_vector& out_indices, param_vector& out_params,
                          F& out_field, bool chord_params = false) {
  out_params.clear();
  std::size_t const dim = pos.rows();
  std::size_t const n = indices.size();
  if (dim != 2 && dim != 3) return status::bad_argument(1);
  if (n < 2 || (!chord_params && !detail::usable_polyline(pos, indices)))
    return status::bad_argument(2);
  if (params.size() != n || (!chord_params && !params_usable(params)))
    return status::bad_argument(3);
  if (!valid_field(field, n, dim)) return status::bad_argument(4);
  if (nefs_min == 0 || nefs_min > nefs_max) return status::bad_argument(6);
  if (output_rows_mismatch(out_field, dim)) return status::bad_argument(12);
  // The largest double and its negative stand for no chordal control.
  if (chordal_error == DBL_MAX || chordal_error == -DBL_MAX) chordal_error = 0;

  // The line is made aside; the outputs are reserved and `pos` grows last, so
  // that a failure anywhere before leaves every output as it was.
  dense2D<double> new_nodes;
  index_vector line;
  param_vector line_params;
  F line_field;
  int const status =
      run_worker(pos, indices, params, detail::field::view(field, 0, n), force_even, nefs_min,
                 nefs_max, chordal_error, min_size, new_nodes, line, line_params, line_field);
  if (status != status::ok) return status;
  if (!detail::reserve_outputs(line.size(), detail::field::rows(line_field), out_indices,
                               out_params, out_field) ||
      !detail::commit_line(pos, indices, new_nodes, line))
    return status::out_of_memory;
  // Into the room reserved above: cannot fail.
  FILUM_ENSURE(detail::append_outputs(line, line_params, line_field, out_indices, out_params,
                                      out_field));
  return status::ok;
}

template <class F>
int mesh_line_chord_params(dense2D<double>& pos, index_vector const& indices, F const& field,
                           bool force_even, unsigned nefs_min, unsigned nefs_max,
                           double chordal_error, double min_size, index_vector& out_indices,
                           param_vector& out_params, F& out_field) {
  std::size_t const dim = pos.rows();
  if (dim != 2 && dim != 3) return status::bad_argument(1);
  if (indices.size() < 2) return status::bad_argument(2);
  param_vector t;
  int const measured = detail::checked_chord_length_params(pos, indices, t);
  if (measured != status::ok) return measured;
  // All nodes coincide, or the length overflowed: no parameter to give.
  if (!(t[t.size() - 1] > 0) || !std::isfinite(t[t.size() - 1])) return status::bad_argument(2);
  detail::normalize_params(t);
  int const status =
      mesh_line_with_params(pos, indices, t, field, force_even, nefs_min, nefs_max, chordal_error,
                            min_size, out_indices, out_params, out_field, true);
  // Name this overload's own argument positions; storage failures keep their code.
  return status < -3 && status != status::out_of_memory ? status + 1 : status;
}

}  // namespace

int mesh_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
              dense1D<double, 8> const& params, dense1D<double, 8> const& sizes, bool force_even,
              unsigned int nefs_min, unsigned int nefs_max, double chordal_error, double min_size,
              dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
              dense1D<double, 8>& out_sizes) {
  return mesh_line_with_params(pos, indices, params, sizes, force_even, nefs_min, nefs_max,
                               chordal_error, min_size, out_indices, out_params, out_sizes);
}

int mesh_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
              dense1D<double, 8> const& params, dense2D<double> const& metrics, bool force_even,
              unsigned int nefs_min, unsigned int nefs_max, double chordal_error, double min_size,
              dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
              dense2D<double>& out_metrics) {
  return mesh_line_with_params(pos, indices, params, metrics, force_even, nefs_min, nefs_max,
                               chordal_error, min_size, out_indices, out_params, out_metrics);
}

int mesh_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
              dense1D<double, 8> const& sizes, bool force_even, unsigned int nefs_min,
              unsigned int nefs_max, double chordal_error, double min_size,
              dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
              dense1D<double, 8>& out_sizes) {
  return mesh_line_chord_params(pos, indices, sizes, force_even, nefs_min, nefs_max, chordal_error,
                                min_size, out_indices, out_params, out_sizes);
}

int mesh_line(dense2D<double>& pos, dense1D<unsigned int, 8> const& indices,
              dense2D<double> const& metrics, bool force_even, unsigned int nefs_min,
              unsigned int nefs_max, double chordal_error, double min_size,
              dense1D<unsigned int, 8>& out_indices, dense1D<double, 8>& out_params,
              dense2D<double>& out_metrics) {
  return mesh_line_chord_params(pos, indices, metrics, force_even, nefs_min, nefs_max,
                                chordal_error, min_size, out_indices, out_params, out_metrics);
}

}  // namespace tavix::filum
