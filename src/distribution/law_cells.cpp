// Measures shared by every law: cells at the ends, neighbouring ratios, and
// the rotation recurrence of the trigonometric laws.
#include <algorithm>
#include <cmath>

#include "distribution/detail/law_solution.h"
#include "distribution/detail/mirrored_fill.h"

namespace tavix::filum::detail {

double largest_neighbour_ratio(double const* x, std::uint64_t cells) {
  if (cells < 2) return 1;
  // The largest and smallest growth ratio of neighbouring cells: the largest
  // ratio either way is the larger of the first and the inverse of the
  // second. Independent divisions and no branch, so the loop streams; cells
  // are positive, so no ratio is NaN.
  double grow = 1, shrink = 1;
  for (std::uint64_t k = 2; k <= cells; ++k) {
    double const r = (x[k] - x[k - 1]) / (x[k - 1] - x[k - 2]);
    grow = std::max(grow, r);
    shrink = std::min(shrink, r);
  }
  return std::max(grow, 1 / shrink);
}

void measure_cells(double const* x, std::uint64_t cells, law_summary& summary) {
  summary.cells = cells;
  summary.first = x[1] - x[0];
  summary.last = x[cells] - x[cells - 1];
}

rotation_steps::rotation_steps(double angle, std::uint64_t steps) : angle_(angle) {
  std::uint64_t const entries = steps < kBlockSteps ? steps : kBlockSteps;
  for (std::uint64_t j = 0; j < entries; ++j) {
    table_c_[j] = std::cos(static_cast<double>(j) * angle);
    table_s_[j] = std::sin(static_cast<double>(j) * angle);
  }
}

void rotation_steps::start_block() {
  double const theta = static_cast<double>(k_) * angle_;
  base_c_ = std::cos(theta);
  base_s_ = std::sin(theta);
}

}  // namespace tavix::filum::detail
