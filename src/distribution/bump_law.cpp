// Bump spacing: a cubic of the fraction of the count, evaluated from the
// nearer end. The coefficients are divided by c + 2 first, so a coefficient
// up to the largest double cannot overflow them.
#include "distribution/detail/bump_law.h"

#include "distribution/detail/mirrored_fill.h"

namespace tavix::filum::detail {

namespace {

// x(xi) / L for xi <= 1/2: every term is positive there for c < 1, and for
// c > 1 the bracket stays above (c + 2) / (c + 2) = 1 at xi = 1/2, so the
// small end cells keep their relative precision.
struct bump_cubic {
  double a;  // 3c / (c + 2)
  double b;  // (c - 1) / (c + 2)
  explicit bump_cubic(double c) : a(3 * (c / (c + 2))), b((c - 1) / (c + 2)) {}
  double operator()(double xi) const { return xi * (a - b * xi * (6 - 4 * xi)); }
};

}  // namespace

law_fault solve_bump(bump_law const& law, double length, law_summary& out) {
  if (!is_positive_finite(length)) return law_fault::length;
  if (law.count == 0 || law.count > kMaxLawCells) return law_fault::count;
  if (!is_positive_finite(law.coefficient)) return law_fault::coefficient;
  out = law_summary{};
  out.cells = law.count;
  out.first = length * bump_cubic(law.coefficient)(1 / static_cast<double>(law.count));
  out.last = out.first;
  return law_fault::none;
}

void fill_bump(bump_law const& law, law_summary const& solved, double length, double* x) {
  bump_cubic const cubic(law.coefficient);
  double const inv_n = 1 / static_cast<double>(solved.cells);
  fill_from_both_ends(solved.cells, length, x, [&](std::uint64_t i, double& near, double& far) {
    near = length * cubic(static_cast<double>(i) * inv_n);
    far = length - near;
  });
}

}  // namespace tavix::filum::detail
