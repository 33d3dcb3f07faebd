// Indices of nodes and points are unsigned int: a range of new entries must
// stay within what one can number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tavix::filum::detail {

/// True when the entries first .. first + n - 1 can all be numbered by an
/// unsigned int.
inline bool fits_unsigned_indices(std::size_t first, std::uint64_t n) {
  std::uint64_t const numbered = std::uint64_t(std::numeric_limits<unsigned>::max()) + 1;
  return first <= numbered && n <= numbered - first;
}

}  // namespace tavix::filum::detail
