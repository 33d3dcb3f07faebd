// Uniform cells: a given count, or the count of a given size rounded the way
// the linear size law rounds (at the geometric mean of the two neighbouring
// counts, at least 1).
#pragma once

#include <cstdint>

#include "distribution/detail/law_solution.h"

namespace tavix::filum::detail {

/// Exactly one of `count` (> 0) and `size` (> 0) is given; 0 is "not given".
struct uniform_law {
  std::uint64_t count = 0;
  double size = 0;
};

/// Solves the law on `length`: the count, and ratio 1. Refuses a bad length,
/// a size that is not positive finite (size), both or neither given
/// (conflict, or count when neither), a count beyond kMaxLawCells (count), a
/// size whose count exceeds it (too_many).
law_fault solve_uniform(uniform_law const& law, double length, law_summary& out);

/// Writes the cells + 1 abscissae of the solved law on `length`.
void fill_uniform(law_summary const& solved, double length, double* x);

}  // namespace tavix::filum::detail
