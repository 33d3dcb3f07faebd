// Column and container moves that the line driver, the chordal refinement and
// the worker share: growing `pos` for lines appended one after another,
// gathering a polyline into a local copy, numbering a chain, and handing a
// working container over to an output.
#pragma once

#include <tavix/dense.h>

#include <cstddef>
#include <cstring>

#include "line/detail/line_field.h"

namespace tavix::filum::detail {

using index_vector = dense1D<unsigned int, 8>;
using param_vector = dense1D<double, 8>;

/// Makes room for `cols` columns of `pos`, at least doubling its capacity when
/// it must grow, so that lines appended one after another (a polyline meshed
/// segment by segment) cost linear time. False, with `pos` unchanged, when
/// not even the exact room can be had.
template <int dim>
bool reserve_columns(dense2D<double>& pos, std::size_t cols) {
  if (cols <= pos.capacity_cols() && pos.ld() >= static_cast<std::size_t>(dim)) return true;
  std::size_t const doubled = 2 * pos.cols();
  if (doubled > cols && pos.reserve(dim, doubled)) return true;
  return pos.reserve(dim, cols);
}

template <int dim>
void copy_column(double const* from, double* to) {
  std::memcpy(to, from, dim * sizeof(double));
}

/// `out` becomes the columns `cols` of `pos`, in order.
template <int dim>
bool gather_columns(dense2D<double> const& pos, index_vector const& cols, dense2D<double>& out) {
  if (!out.resize(dim, cols.size())) return false;
  for (std::size_t j = 0; j < cols.size(); ++j) copy_column<dim>(pos.col(cols[j]), out.col(j));
  return true;
}

/// 0, 1, ..., n-1.
inline bool identity(index_vector& v, std::size_t n) {
  if (!v.resize(n)) return false;
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned>(k);
  return true;
}

/// `dst` receives the entries of `src`, a working container about to be
/// dropped: an output that holds no storage yet (the entry points' fresh
/// locals) shares src's instead of copying it.
template <class F>
bool take(F& dst, F const& src) {
  if (dst.storage() == nullptr) {
    dst = src;
    return true;
  }
  return field::assign_range(dst, src, 0, field::count(src));
}

}  // namespace tavix::filum::detail
