// Geometric grading from a first cell h0: cells h0, h0 q, h0 q^2, ... whose
// ratio q is solved so that they fill the length exactly. Three variants:
//   - a growth ratio r: the least count n whose solved ratio does not exceed
//     r (the least n with h0 (r^n - 1) / (r - 1) >= L), then q from
//     h0 (q^n - 1) / (q - 1) = L;
//   - a count n: q from the same equation;
//   - a growth ratio r and a largest cell H: when the first variant's last
//     cell exceeds H, m cells grow from h0 by q and k cells of h0 q^m follow
//     (the progression continued one step, then held), with m the least
//     count for which h0 r^m reaches H, k the least plateau count that fits
//     with the plateau within H, and q <= r from
//     h0 (q^m - 1) / (q - 1) + k h0 q^m = L.
#pragma once

#include <cstdint>
#include <optional>

#include "distribution/detail/law_solution.h"

namespace tavix::filum::detail {

struct geometric_law {
  double first = 0;
  std::optional<double> ratio;     // growth ratio bound, >= 1
  std::optional<double> max_size;  // largest cell, >= first; only with a ratio
  std::uint64_t count = 0;         // 0: derived from the ratio
};

struct geometric_solution {
  law_summary summary;             // cells, the solved ratio q, first and last cells
  std::uint64_t growth_cells = 0;  // cells of the progression; the rest is the plateau
  double plateau = 0;              // size of the plateau cells, 0 without one
};

/// Solves the law on `length`. Refusals, in this order: length; first (not
/// positive finite, above the length, or equal to it with a count above 1);
/// ratio (given and NaN, below 1 or infinite); max_size (given and NaN, not
/// positive or below first); count (above kMaxLawCells, or 1 with a first
/// cell below the length); conflict (a count with a ratio or a largest
/// size); ratio (neither a ratio nor a count); too_many (the least count
/// exceeds kMaxLawCells).
law_fault solve_geometric(geometric_law const& law, double length, geometric_solution& out);

/// Writes the cells + 1 abscissae of the solved law on `length`.
void fill_geometric(geometric_law const& law, geometric_solution const& solved, double length,
                    double* x);

}  // namespace tavix::filum::detail
