// Checks on sequences of parameters.
#pragma once

#include <tavix/dense.h>

#include <cstddef>

namespace tavix::filum::detail {

/// True when no entry is greater than the one after it (equal neighbours are
/// allowed; a NaN compares false either way and so does not break the order).
inline bool non_decreasing(dense1D<double, 8> const& v) {
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] > v[i]) return false;
  return true;
}

}  // namespace tavix::filum::detail
