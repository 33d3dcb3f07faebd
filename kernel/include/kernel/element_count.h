// The element count of a line from its size-measured length: the length
// rounded at the geometric mean of its two neighbouring multiples (of 2 when
// an even count is asked), at least one element. Every mesher derives its
// count here, so that one length gives one count everywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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

/// The count of a line of size-measured length `total` within [nefs_min,
/// nefs_max] (bounded_element_count without the raise), or 0 when it cannot be
/// represented as an unsigned count: a length that overflowed or is NaN has
/// no count. A greatest count of the largest unsigned value bounds nothing: a
/// length whose rounding no unsigned holds then has no count, and is not
/// silently cut to four billion elements.
inline std::uint64_t representable_element_count(double total, bool force_even, unsigned nefs_min,
                                                 unsigned nefs_max) {
  if (!std::isfinite(total)) return 0;
  unsigned const k = force_even ? 2 : 1;
  bool const beyond_unsigned = total > static_cast<double>(round_to_multiple_limit(k));
  if (beyond_unsigned && nefs_max == std::numeric_limits<unsigned>::max()) return 0;
  std::uint64_t const ne = bounded_element_count(total, force_even, nefs_min, nefs_max, false);
  if (ne > std::numeric_limits<unsigned>::max()) return 0;
  return ne;
}

}  // namespace tavix::filum::detail
