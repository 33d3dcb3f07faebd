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

rotation_steps::rotation_steps(double angle, std::uint64_t steps) : angle_(angle) {
  std::uint64_t const entries = steps < kBlockSteps ? steps : kBlockSteps;
  for (std::uint64_t j = 0; j < entries; ++j) {
    table_c_[j] = std::cos(static_cast<double>(j) * angle);
    table_s_[j] = std::sin(static_cast<double>(j) * angle);
  }
}

void rotation_steps::next(double& c, double& s) {
  std::uint64_t const j = (k_ - 1) % kBlockSteps;
  if (j == 0) {
    double const theta = static_cast<double>(k_) * angle_;
    base_c_ = std::cos(theta);
    base_s_ = std::sin(theta);
  }
  c = base_c_ * table_c_[j] - base_s_ * table_s_[j];
  s = base_s_ * table_c_[j] + base_c_ * table_s_[j];
  ++k_;
}

}  // namespace tavix::filum::detail
