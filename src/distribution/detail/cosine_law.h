// Cosine (Chebyshev) spacing: node i of n at L (1 - cos(pi i / n)) / 2, the
// projection of equal steps on a half circle, so cells shrink towards both
// ends like the zeros of a Chebyshev polynomial.
#pragma once

#include <cstdint>

#include "distribution/detail/law_solution.h"

namespace tavix::filum::detail {

/// Solves the law on `length` for `count` cells (1 .. kMaxLawCells, else
/// count; a bad length is length): count, and the first and last cells
/// L sin^2(pi / 2n) from the closed form; ratio 1 until measured.
law_fault solve_cosine(std::uint64_t count, double length, law_summary& out);

/// Writes the cells + 1 abscissae of the solved law on `length`.
void fill_cosine(law_summary const& solved, double length, double* x);

}  // namespace tavix::filum::detail
