// Pieces shared by the mesh_line and mesh_straight entry points: the check
// that a polyline can be read, chord-length parameters, and the append of a
// worker's line to the caller's outputs.
#pragma once

#include <tavix/dense.h>

#include <cmath>
#include <cstddef>

#include "kernel/geometry.h"
#include "line/detail/line_field.h"

namespace tavix::filum::detail {

/// Every node of `indices` is a column of `pos` and has finite coordinates:
/// a polyline through a NaN or infinite point has no length to mesh.
inline bool usable_polyline(dense2D<double> const& pos, dense1D<unsigned int, 8> const& indices) {
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (indices[k] >= pos.cols()) return false;
    double const* p = pos.col(indices[k]);
    for (std::size_t i = 0; i < pos.rows(); ++i)
      if (!std::isfinite(p[i])) return false;
  }
  return true;
}

/// Chord-length parameters t[0] = 0 and t[k] = t[k-1] + |pos(indices[k]) -
/// pos(indices[k-1])|, with the check of usable_polyline made in the same
/// sweep over the polyline: -2 when a node is not a column of `pos` or has a
/// coordinate that is not finite, -199 when `t` cannot be sized (-2 first
/// when the polyline is not usable either), else 0.
template <int dim>
int checked_chord_length_params_of(dense2D<double> const& pos,
                                   dense1D<unsigned int, 8> const& indices,
                                   dense1D<double, 8>& t) {
  constexpr int unusable = -2, no_storage = -199;
  std::size_t const n = indices.size();
  if (!t.resize(n)) return usable_polyline(pos, indices) ? no_storage : unusable;
  std::size_t const cols = pos.cols();
  double const* a = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    if (indices[k] >= cols) return unusable;
    double const* b = pos.col(indices[k]);
    for (int i = 0; i < dim; ++i)
      if (!std::isfinite(b[i])) return unusable;
    if (k == 0) {
      t[0] = 0;
    } else {
      t[k] = t[k - 1] + distance<dim>(a, b);
    }
    a = b;
  }
  return 0;
}

/// The same for a `pos` of 2 or 3 rows.
inline int checked_chord_length_params(dense2D<double> const& pos,
                                       dense1D<unsigned int, 8> const& indices,
                                       dense1D<double, 8>& t) {
  return pos.rows() == 2 ? checked_chord_length_params_of<2>(pos, indices, t)
                         : checked_chord_length_params_of<3>(pos, indices, t);
}

/// Scales chord lengths to run from 0 to exactly 1.
inline void normalize_params(dense1D<double, 8>& t) {
  double const total = t[t.size() - 1];
  for (std::size_t k = 0; k < t.size(); ++k) t[k] /= total;
  t[t.size() - 1] = 1;
}

/// Makes room in the caller's outputs for a line of `m` nodes whose field
/// entries have `rows` rows, so that appending it cannot fail.
template <class F>
bool reserve_outputs(std::size_t m, std::size_t rows, dense1D<unsigned int, 8>& out_indices,
                     dense1D<double, 8>& out_params, F& out_field) {
  if (field::count(out_field) != 0) rows = field::rows(out_field);
  return field::reserve_growing(out_indices, out_indices.size() + m, 1) &&
         field::reserve_growing(out_params, out_params.size() + m, 1) &&
         field::reserve_growing(out_field, field::count(out_field) + m, rows);
}

/// Appends a line (indices, parameters, sizes or metrics) to the caller's
/// outputs, after reserve_outputs.
template <class F>
bool append_outputs(dense1D<unsigned int, 8> const& line, dense1D<double, 8> const& line_params,
                    F const& line_field, dense1D<unsigned int, 8>& out_indices,
                    dense1D<double, 8>& out_params, F& out_field) {
  std::size_t const m = line.size();
  return field::append_range(out_indices, line, 0, m) &&
         field::append_range(out_params, line_params, 0, m) &&
         field::append_range(out_field, line_field, 0, m);
}

}  // namespace tavix::filum::detail
