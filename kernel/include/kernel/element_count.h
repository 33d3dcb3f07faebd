// The element count of a line from its size-measured length: the length
// rounded at the geometric mean of its two neighbouring multiples (of 2 when
// an even count is asked), at least one element. Every mesher derives its
// count here, so that one length gives one count everywhere.
#pragma once

#include <cstdint>

#include "kernel/size_laws.h"

namespace tavix::filum::detail {

/// The rounded count of a length of `total` elements, at least 1. Lengths
/// beyond what an unsigned holds (and NaN) saturate as round_to_multiple does.
inline unsigned rounded_element_count(double total, bool force_even) {
  unsigned const ne = round_to_multiple(total, force_even ? 2 : 1);
  return ne == 0 ? 1 : ne;
}

/// The rounded count held within [nefs_min, nefs_max], then raised by one
/// when `round_up` and it falls short of `total`, and by one more when
/// `force_even` and it is odd (after the bounds, so that an odd greatest
/// count still yields an even line). Kept in 64 bits: the raises may pass the
/// largest unsigned.
inline std::uint64_t bounded_element_count(double total, bool force_even, unsigned nefs_min,
                                           unsigned nefs_max, bool round_up) {
  std::uint64_t ne = rounded_element_count(total, force_even);
  if (ne < nefs_min) ne = nefs_min;
  if (ne > nefs_max) ne = nefs_max;
  if (round_up && static_cast<double>(ne) < total) ++ne;
  if (force_even && ne % 2 == 1) ++ne;
  return ne;
}

}  // namespace tavix::filum::detail
