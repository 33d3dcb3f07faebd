// One law of the public `distribution` description, solved for a length:
// the dispatch over the law kinds lives here and nowhere else, so a front
// end (the segment and arc meshers, the curve front end) asks for a solve,
// a fill and a report without knowing which law it holds.
#pragma once

#include <filum_laws.h>
#include <tavix/dense.h>

#include <cstdint>

#include "distribution/detail/bump_law.h"
#include "distribution/detail/geometric_law.h"
#include "distribution/detail/law_solution.h"
#include "distribution/detail/tanh_law.h"
#include "distribution/detail/uniform_law.h"

namespace tavix::filum::detail {

struct solved_distribution {
  law_kind kind = law_kind::uniform;
  geometric_law geometric;
  bump_law bump;
  geometric_solution geometric_solved;
  tanh_solution tanh_solved;
  law_summary summary;  // the other laws' solution
  /// Cells of the solved law.
  std::uint64_t cells() const;
};

/// Solves `law` on `length` (positive finite: callers check it and name
/// their own argument). Returns 0, a law_* status of filum_laws.h, or
/// out_of_memory.
int solve_distribution(distribution_law const& law, double length, solved_distribution& out);

/// Writes the cells + 1 abscissae of the solved law on `length` into x.
void fill_distribution(solved_distribution const& solved, double length, double* x);

/// The solved law's abscissae into `x` (resized to cells + 1), checked to
/// grow strictly: 0, law_too_many_cells when two nodes fall on one double
/// (cells below the resolution of the length, or below the smallest
/// double), or out_of_memory.
int fill_distinct(solved_distribution const& solved, double length, dense1D<double, 8>& x);

/// The report of the solved law, measured on its abscissae x[0..cells].
law_report report_distribution(solved_distribution const& solved, double const* x);

}  // namespace tavix::filum::detail
