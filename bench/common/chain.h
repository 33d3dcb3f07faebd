// The chain 0, 1, .., n-1 as an index vector and as edges, shared by the
// benchmarks and the golden-output check.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace filum_chain {

/// 0, 1, .., n-1.
inline tavix::dense1D<unsigned int, 8> chain(std::size_t n) {
  tavix::dense1D<unsigned int, 8> ids(n);
  for (std::size_t k = 0; k < n; ++k) ids[k] = static_cast<unsigned>(k);
  return ids;
}

/// Edges (k, k+1) of a chain of n nodes.
inline tavix::dense2D<unsigned int> chain_edges(std::size_t n) {
  tavix::dense2D<unsigned int> e(2, n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    e(0, k) = static_cast<unsigned>(k);
    e(1, k) = static_cast<unsigned>(k + 1);
  }
  return e;
}

}  // namespace filum_chain
