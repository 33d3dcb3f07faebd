// Two-sided stretching from a first cell h0 and a last cell h1 (the tanh
// clustering of structured-grid generators). With xi = i / n,
//   u(xi) = 1/2 (1 + tanh(d (xi - 1/2)) / tanh(d / 2))    (tan in place of
//           tanh when the end cells are coarser than uniform cells, u = xi
//           between the two),
//   x(xi) = L u / (u + A (1 - u)),
// where u spreads the cells symmetrically and the map x moves them towards
// the end with the smaller cell. Both unknowns are fixed by the end cells:
// with p0 = h0 / L and p1 = h1 / L, the two conditions x(1/n) = h0 and
// L - x(1 - 1/n) = h1 give in closed form
//   A = sqrt(p1 (1 - p0) / (p0 (1 - p1))),  u(1/n) = a = g / (1 + g),
//   g = sqrt(p0 p1 / ((1 - p0)(1 - p1))),
// and d is the one root of u(1/n) = a (bisection on its logarithm). The
// count is given, or the least count whose largest neighbouring ratio stays
// within a bound.
#pragma once

#include <cstdint>

#include "distribution/detail/law_solution.h"

namespace tavix::filum::detail {

/// The ratio bound of a derived count when none is given.
constexpr double kDefaultTanhRatio = 1.2;

struct tanh_law {
  double first = 0;
  double last = 0;
  std::uint64_t count = 0;          // 0: the least count within `ratio`
  double ratio = kDefaultTanhRatio;  // bound on neighbouring ratios, > 1
};

struct tanh_solution {
  law_summary summary;  // cells; first, last and ratio once measured
  /// The stretching d: positive for the tanh spreading (ends finer than
  /// uniform cells), negative for the tan spreading (ends coarser), with
  /// |d| < pi; 0 when u is uniform.
  double stretching = 0;
  double mobius = 1;  // A
};

/// Solves the law on `length`. Refusals, in this order: length; first (not
/// positive finite, not below the length, or below the smallest normal
/// double times the length); last (not positive finite, below
/// kSmallestFarCell times the length, or first + last not below the
/// length); count (given and below 3 or above kMaxLawCells); ratio (the
/// bound of a derived count is NaN, not above 1, infinite, or met by no
/// count); too_many; storage (the working abscissae of a derived count). A
/// derived count is found by doubling and then bisecting the count, each
/// trial filled and measured: about log2(n) fills of up to 2n cells. The
/// bound is taken as met by no count when the length is shorter than cells
/// shrinking by the bound from the larger end cell to the smaller, when a
/// doubling past the count of uniform spreading (1/a) does not lower the
/// ratio or passes 16 / a, or when a doubling lowers the logarithm of the
/// ratio by less than a tenth (the floor the end cells set).
law_fault solve_tanh(tanh_law const& law, double length, tanh_solution& out);

/// Writes the cells + 1 abscissae of the solved law on `length`.
void fill_tanh(tanh_solution const& solved, double length, double* x);

}  // namespace tavix::filum::detail
