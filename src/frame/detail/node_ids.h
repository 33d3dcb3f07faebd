// Validation of node indices read from the caller, done before any column of
// a coordinates matrix is touched, with the mesh-tools index check.
#pragma once

#include <tavix/dense.h>
#include <tavix/retis.h>

#include <cstddef>
#include <limits>

namespace tavix::filum::detail {

/// A column count as an index limit, capped at the largest index value.
inline unsigned int index_limit(std::size_t cols) {
  std::size_t const most = std::numeric_limits<unsigned int>::max();
  return static_cast<unsigned int>(cols < most ? cols : most);
}

/// True when every index of `ids` is below `limit` (a column count).
inline bool ids_below(dense1D<unsigned int, 8> const& ids, std::size_t limit) {
  return retis::check_IDs(ids, index_limit(limit));
}

/// True when every entry of the connectivity (end nodes and any further rows)
/// is below `limit`; false for a non-empty connectivity with fewer than two
/// rows, whose edges have no end node to read.
inline bool edge_ids_below(dense2D<unsigned int> const& connectE2, std::size_t limit) {
  return retis::check_IDs(connectE2, retis::EDGE2, index_limit(limit));
}

/// True when both end nodes (rows 0 and 1) of every edge are below `limit`,
/// whatever further rows hold; false for a non-empty connectivity with fewer
/// than two rows. For callers that read only the end nodes.
inline bool end_nodes_below(dense2D<unsigned int> const& connectE2, std::size_t limit) {
  if (connectE2.cols() == 0) return true;
  if (connectE2.rows() < 2) return false;
  for (std::size_t j = 0; j < connectE2.cols(); ++j)
    if (connectE2(0, j) >= limit || connectE2(1, j) >= limit) return false;
  return true;
}

}  // namespace tavix::filum::detail
