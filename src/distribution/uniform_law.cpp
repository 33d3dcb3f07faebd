// Uniform cells: node i at i L / n, counted from the nearer end.
#include "distribution/detail/uniform_law.h"

#include <cmath>

#include "distribution/detail/mirrored_fill.h"
#include "kernel/element_count.h"

namespace tavix::filum::detail {

// Takes a cell count or a target size, zero meaning not given, and turns it into equal cells;
// `out` is written only on success. The fill then recomputes the step from the solved count, so it
// needs the same length.
law_fault solve_uniform(uniform_law const& law, double length, law_summary& out) {
  if (!is_positive_finite(length)) return law_fault::length;
  bool const has_count = law.count != 0;
  // A negative or NaN size is nonzero, so it counts as given and is refused below as a bad size.
  bool const has_size = law.size != 0;
  if (has_count && has_size) return law_fault::conflict;
  std::uint64_t cells = law.count;
  if (has_size) {
    if (!is_positive_finite(law.size)) return law_fault::size;
    double const q = length / law.size;
    // Tested before the conversion to an integer; a quotient that overflowed to infinity fails
    // here too.
    if (!(q < static_cast<double>(kMaxLawCells))) return law_fault::too_many;
    cells = rounded_element_count(q, false);
  } else if (!has_count || cells > kMaxLawCells) {
    return law_fault::count;
  }
  out = law_summary{};
  out.cells = cells;
  out.ratio = 1;
  double const h = length / static_cast<double>(cells);
  out.first = h;
  out.last = h;
  return law_fault::none;
}

void fill_uniform(law_summary const& solved, double length, double* x) {
  double const h = length / static_cast<double>(solved.cells);
  fill_from_both_ends(solved.cells, length, x, [h, length](std::uint64_t i, double& near, double& far) {
    // With length 10 and 4 cells, i = 1 gives near 2.5 and far 7.5, node 3.
    near = static_cast<double>(i) * h;
    far = length - near;
  });
}

}  // namespace tavix::filum::detail
