// Cosine spacing, written as L sin^2(pi i / 2n) from the nearer end: the
// half-angle form keeps full relative precision in the small end cells,
// where 1 - cos(pi i / n) would cancel.
#include "distribution/detail/cosine_law.h"

#include <cmath>

#include "distribution/detail/mirrored_fill.h"

namespace tavix::filum::detail {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

law_fault solve_cosine(std::uint64_t count, double length, law_summary& out) {
  if (!is_positive_finite(length)) return law_fault::length;
  if (count == 0 || count > kMaxLawCells) return law_fault::count;
  out = law_summary{};
  out.cells = count;
  double const s = std::sin(kPi / (2 * static_cast<double>(count)));
  out.first = length * s * s;
  out.last = out.first;
  return law_fault::none;
}

void fill_cosine(law_summary const& solved, double length, double* x) {
  rotation_steps angle(kPi / (2 * static_cast<double>(solved.cells)), solved.cells / 2);
  fill_from_both_ends(solved.cells, length, x, [&](std::uint64_t, double& near, double& far) {
    double c = 1;
    double s = 0;
    angle.next(c, s);
    near = length * (s * s);
    far = length - near;
  });
}

}  // namespace tavix::filum::detail
