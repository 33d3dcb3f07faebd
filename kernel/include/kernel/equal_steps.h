// Nodes at equal steps of a line's size-measured length: the placement core
// and subdivide both put node j of ne at j / ne of the total measure, inside
// the segment of the cumulative measure that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix::filum::detail {

/// For j = 1 .. ne-1 calls visit(j, s, x): s the segment (cum[s], cum[s+1])
/// of the cumulative measure `cum` (n >= 2 entries from cum[0] = 0 to the
/// total cum[n-1]) that holds the step j cum[n-1] / ne, and x the fraction of
/// that segment's measure at which it falls (0 on a segment of no measure).
/// The steps grow, so the segment is found by a cursor that only moves
/// forward: one sweep over the line, which never leaves it (a NaN entry is
/// passed over). Stops with false as soon as visit returns false.
template <class Visit>
bool for_each_equal_step(double const* cum, std::size_t n, std::uint64_t ne, Visit visit) {
  std::size_t const last = n - 1;
  double const step = cum[last] / static_cast<double>(ne);
  std::size_t e = 1;
  for (std::uint64_t j = 1; j < ne; ++j) {
    double const target = static_cast<double>(j) * step;
    while (e < last && !(cum[e] >= target)) ++e;
    double const x = cum[e - 1] < cum[e] ? (target - cum[e - 1]) / (cum[e] - cum[e - 1]) : 0;
    if (!visit(j, e - 1, x)) return false;
  }
  return true;
}

}  // namespace tavix::filum::detail
