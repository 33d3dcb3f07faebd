// Appending one node to a coordinates matrix.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace tavix::filum::detail {

/// Appends P as the new last column of `pos` (dim rows); the new node's index
/// is the column count before the call. Capacity grows to twice the columns
/// (at least 4) when it is used up, so appending node after node stays linear.
/// False, with `pos` unchanged, when `pos` holds nodes of another dimension or
/// its storage cannot grow.
template <int dim>
bool append_node(vector_fixed<double, dim> const& P, dense2D<double>& pos) {
  if (!pos.empty() && pos.rows() != static_cast<std::size_t>(dim)) return false;
  std::size_t const c = pos.cols();
  if (pos.empty() || c == pos.capacity_cols()) {
    // A failed reservation is not an error: the resize below still tries
    // for the one column that is needed.
    (void)pos.reserve(dim, c * 2 > 4 ? c * 2 : 4);
  }
  if (!pos.resize(dim, c + 1)) return false;
  double* column = pos.col(c);
  for (int i = 0; i < dim; ++i) column[i] = P[i];
  return true;
}

}  // namespace tavix::filum::detail
