// What every distribution law along a length shares: the outcome of solving
// the law for its unknowns, the reasons a law's parameters can be refused,
// and the largest cell count a law will produce.
//
// A law is solved once for a length (its count, ratio or stretching found),
// then fills the node abscissae 0 = x[0] < x[1] < ... < x[cells] = length.
// The solve checks everything and allocates nothing it keeps; the fill
// cannot fail and writes exactly cells + 1 values, so a caller reserves once.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

namespace tavix::filum::detail {

/// Why a law's parameters were refused, one reason per parameter (the front
/// ends turn it into the name of the argument or option).
enum class law_fault {
  none,
  length,       // the length is not a positive finite number
  first,        // first cell: not positive finite, or not below the length
  last,         // last cell: not positive finite, or first + last not below the length
  ratio,        // growth ratio or ratio bound: NaN, below 1, infinite, or not reachable
  max_size,     // largest cell: NaN, not positive, or below the first cell
  count,        // cell count: 0, beyond kMaxLawCells, or too few for the law
  size,         // uniform size: not positive finite
  coefficient,  // bump coefficient: not positive finite
  conflict,     // two parameters given that exclude each other
  too_many,     // the solved count exceeds kMaxLawCells
  storage       // working storage could not be had
};

/// The largest cell count of a law: its cells + 1 nodes must have indices
/// that fit in an unsigned int.
constexpr std::uint64_t kMaxLawCells = std::numeric_limits<unsigned>::max() - 1;

/// The smallest cell, relative to the length, that a law may place at the
/// far end of a length: abscissae there are spaced by the rounding of the
/// length (2.2e-16 of it), and a cell of a few such steps keeps its nodes
/// apart.
constexpr double kSmallestFarCell = 16 * DBL_EPSILON;

/// A positive finite number (NaN fails).
inline bool is_positive_finite(double v) { return v > 0 && v <= DBL_MAX; }

/// The quantities a solved law reports: its cell count, its growth ratio
/// (the constant ratio of a geometric law; for the other laws the largest
/// ratio of neighbouring cells, larger over smaller, measured on the fill),
/// and its first and last cells (measured on the fill).
struct law_summary {
  std::uint64_t cells = 0;
  double ratio = 1;
  double first = 0;
  double last = 0;
};

/// The cell count and the first and last cells of the abscissae
/// x[0..cells] (cells >= 1), written into `summary`; its ratio is kept.
void measure_cells(double const* x, std::uint64_t cells, law_summary& summary);

/// The largest neighbouring ratio of the abscissae x[0..cells], larger over
/// smaller; 1 for fewer than two cells.
double largest_neighbour_ratio(double const* x, std::uint64_t cells);

}  // namespace tavix::filum::detail
