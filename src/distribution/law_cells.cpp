// Measures shared by every law: cells at the ends, neighbouring ratios, and
// the rotation recurrence of the trigonometric laws.
#include <cmath>

#include "distribution/detail/law_solution.h"
#include "distribution/detail/mirrored_fill.h"

namespace tavix::filum::detail {

double largest_neighbour_ratio(double const* x, std::uint64_t cells) {
  double largest = 1;
  if (cells < 2) return largest;
  double previous = x[1] - x[0];
  for (std::uint64_t k = 2; k <= cells; ++k) {
    double const cell = x[k] - x[k - 1];
    double const r = cell >= previous ? cell / previous : previous / cell;
    if (r > largest || std::isnan(r)) largest = r;
    previous = cell;
  }
  return largest;
}

void measure_cells(double const* x, std::uint64_t cells, law_summary& summary) {
  summary.cells = cells;
  summary.first = x[1] - x[0];
  summary.last = x[cells] - x[cells - 1];
}

rotation_steps::rotation_steps(double angle)
    : angle_(angle), step_c_(std::cos(angle)), step_s_(std::sin(angle)) {}

void rotation_steps::next(double& c, double& s) {
  if (k_ % kResyncSteps == 0) {
    double const theta = static_cast<double>(k_) * angle_;
    c_ = std::cos(theta);
    s_ = std::sin(theta);
  } else {
    double const c1 = c_ * step_c_ - s_ * step_s_;
    s_ = s_ * step_c_ + c_ * step_s_;
    c_ = c1;
  }
  ++k_;
  c = c_;
  s = s_;
}

}  // namespace tavix::filum::detail
