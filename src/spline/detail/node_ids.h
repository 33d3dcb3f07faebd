// Validation of node indices read from the caller, done before any column of
// a coordinates matrix is touched.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace tavix::filum::detail {

/// True when every index of `ids` is below `limit` (a column count).
inline bool ids_below(dense1D<unsigned int, 8> const& ids, std::size_t limit) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] >= limit) return false;
  return true;
}

/// True when both end nodes (rows 0 and 1) of every edge are below `limit`;
/// false for a non-empty connectivity with fewer than two rows, whose edges
/// have no end node to read.
inline bool edge_ids_below(dense2D<unsigned int> const& connectE2, std::size_t limit) {
  if (connectE2.empty()) return true;
  if (connectE2.rows() < 2) return false;
  for (std::size_t e = 0; e < connectE2.cols(); ++e)
    if (connectE2(0, e) >= limit || connectE2(1, e) >= limit) return false;
  return true;
}

}  // namespace tavix::filum::detail
