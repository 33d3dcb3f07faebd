// Bump spacing: cells graded symmetrically towards both ends. The local cell
// size follows 1 + (c - 1)(2 xi - 1)^2 over the fraction xi of the count, so
// the coefficient c is the ratio of the size at the ends to the size in the
// middle: c < 1 clusters nodes at both ends, c > 1 in the middle, c = 1 is
// uniform. Integrated and normalised, node i of n lies at
//   x(xi) = L xi (3c - 6(c - 1) xi + 4(c - 1) xi^2) / (c + 2),  xi = i / n.
#pragma once

#include <cstdint>

#include "distribution/detail/law_solution.h"

namespace tavix::filum::detail {

struct bump_law {
  std::uint64_t count = 0;
  double coefficient = 1;
};

/// Solves the law on `length`: checks the count (1 .. kMaxLawCells, else
/// count), the coefficient (positive finite, else coefficient) and the
/// length (length), and gives the count and the end cells from the closed
/// form; ratio 1 until measured.
law_fault solve_bump(bump_law const& law, double length, law_summary& out);

/// Writes the cells + 1 abscissae of the solved law on `length` with the
/// law's coefficient.
void fill_bump(bump_law const& law, law_summary const& solved, double length, double* x);

}  // namespace tavix::filum::detail
