/*
 * Checks solve_tanh and fill_tanh on spacings whose first and last cells are both prescribed. The
 * count is either given or derived from a bound on the ratio of neighbouring cells, and solving
 * must precede filling because the solution holds the count that sizes the node array. The results
 * are judged on the filled nodes: end cells, mirror symmetry and largest ratio. Refused laws must
 * leave the solution untouched.
 */
#include "distribution/detail/tanh_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/law_checks.h"

using namespace tavix::filum::detail;
using filum_test::cell_tolerance;
using filum_test::largest_ratio;
using filum_test::relative_error;
using filum_test::valid_abscissae;

namespace {

// Kept apart from solving so that a test which expects a possible fault can solve first and fill
// only on success. The -1 marks nodes that were never written.
std::vector<double> fill(tanh_solution const& s, double length) {
  std::vector<double> x(static_cast<std::size_t>(s.summary.cells + 1), -1.0);
  fill_tanh(s, length, x.data());
  return x;
}

std::vector<double> solve_and_fill(tanh_law const& law, double length, tanh_solution& s) {
  EXPECT_EQ(solve_tanh(law, length, s), law_fault::none);
  return fill(s, length);
}

// A count of 0 asks solve_tanh to derive the count from law.ratio, which the caller then has to
// set.
tanh_law ends(double h0, double h1, std::uint64_t count) {
  tanh_law law;
  law.first = h0;
  law.last = h1;
  law.count = count;
  return law;
}

// Needs at least one cell, since x[n - 1] is read. The last cell is a difference of two abscissae
// near the length, so its tolerance takes the length into account as well.
void expect_end_cells(std::vector<double> const& x, double h0, double h1, double length) {
  std::size_t const n = x.size() - 1;
  EXPECT_LE(relative_error(x[1] - x[0], h0), cell_tolerance(h0, length));
  EXPECT_LE(relative_error(x[n] - x[n - 1], h1), cell_tolerance(h1, length));
}

}  // namespace

// Clustered ends (the tanh spreading), ends coarser than uniform cells (the
// tan spreading), the uniform spreading between them, extreme end sizes,
// and counts from 3 to 10^7.
TEST(TanhLaw, EndCellsMatchTheRequestOnHardCases) {
  // Coarse ends of 0.3 and 0.2 leave 0.5 for eight inner cells, about 0.06 each, so the middle is
  // finer than the ends. In the last row the ends take 0.99 and three cells share the remaining
  // 0.01.
  struct Row {
    char const* name;
    double h0, h1, length;
    std::uint64_t n;
  } const rows[] = {
      {"wall both ends", 1e-3, 1e-3, 1, 50},  {"uneven", 1e-5, 2e-2, 1, 80},
      {"coarse ends", 0.3, 0.2, 1, 10},       {"uniform u", 0.1, 0.1, 1, 10},
      {"three cells", 0.2, 0.3, 1, 3},        {"four cells steep", 1e-12, 1e-10, 1, 4},
      {"tiny first", 1e-300, 1e-3, 1, 200},   {"huge length", 1e290, 1e295, 1e300, 40},
      {"many cells", 1e-9, 1e-8, 1, 10000000}, {"nearly all length", 0.6, 0.39, 1, 5},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    tanh_solution s;
    std::vector<double> const x = solve_and_fill(ends(row.h0, row.h1, row.n), row.length, s);
    ASSERT_TRUE(valid_abscissae(x, row.length));
    expect_end_cells(x, row.h0, row.h1, row.length);
  }
}

TEST(TanhLaw, ReversedEndsGiveMirroredNodes) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> log_h(-7, -0.7);
  for (int trial = 0; trial < 200; ++trial) {
    double const h0 = std::pow(10.0, log_h(rng)), h1 = std::pow(10.0, log_h(rng));
    if (h0 + h1 >= 1) continue;
    // Gives 3 to 302 cells; 3 is the smallest count the solver accepts.
    std::uint64_t const n = 3 + rng() % 300;
    SCOPED_TRACE(testing::Message() << h0 << " " << h1 << " " << n);
    tanh_solution a, b;
    std::vector<double> const x = solve_and_fill(ends(h0, h1, n), 1, a);
    std::vector<double> const y = solve_and_fill(ends(h1, h0, n), 1, b);
    ASSERT_TRUE(valid_abscissae(x, 1));
    expect_end_cells(x, h0, h1, 1);
    // Node i counted from one end is node n - i counted from the other. The two fills round
    // separately, so they agree to a few eps and not bit for bit.
    for (std::size_t i = 0; i <= n; ++i) ASSERT_NEAR(x[i], 1 - y[n - i], 8 * DBL_EPSILON) << i;
  }
}

// The derived count is the least count whose largest neighbouring ratio
// stays within the bound: every smaller count is filled with its count
// given and measured.
TEST(TanhLaw, DerivedCountIsTheLeastWithinTheBound) {
  std::mt19937_64 rng(1224);
  std::uniform_real_distribution<double> log_h(-5, -1), bound(1.05, 1.6);
  for (int trial = 0; trial < 60; ++trial) {
    double const h0 = std::pow(10.0, log_h(rng)), h1 = std::pow(10.0, log_h(rng));
    tanh_law law = ends(h0, h1, 0);
    law.ratio = bound(rng);
    SCOPED_TRACE(testing::Message() << h0 << " " << h1 << " bound " << law.ratio);
    tanh_solution s;
    // The fault is kept and not asserted at once, because some drawn bounds cannot be met by any
    // count.
    law_fault const fault = solve_tanh(law, 1, s);
    std::uint64_t least = 0;
    for (std::uint64_t n = 3; n <= 3000 && least == 0; ++n) {
      tanh_solution t;
      ASSERT_EQ(solve_tanh(ends(h0, h1, n), 1, t), law_fault::none);
      if (largest_ratio(fill(t, 1)) <= law.ratio) least = n;
    }
    // When no count up to 3000 meets the bound, the solver may either refuse or answer with a
    // larger count. Only an answer within the searched range would contradict the search.
    if (least == 0) {
      if (fault == law_fault::none) {
        EXPECT_GT(s.summary.cells, 3000u);
      }
      continue;
    }
    ASSERT_EQ(fault, law_fault::none);
    EXPECT_EQ(s.summary.cells, least);
    std::vector<double> const x = fill(s, 1);
    // Compared without slack, just as in the search, so the derived count has to hold on the
    // rounded nodes and not only in exact arithmetic.
    EXPECT_LE(largest_ratio(x), law.ratio);
    expect_end_cells(x, h0, h1, 1);
  }
}

TEST(TanhLaw, UnreachableBoundIsRefused) {
  // Ends of 0.4 leave 0.2 between them: 3 cells have ratio 2, and more cells
  // only squeeze the middle.
  tanh_law law = ends(0.4, 0.4, 0);
  law.ratio = 1.5;
  tanh_solution s;
  s.summary.cells = 9;
  EXPECT_EQ(solve_tanh(law, 1, s), law_fault::ratio);
  EXPECT_EQ(s.summary.cells, 9u);
  // Three cells of 0.4, 0.2 and 0.4 have ratio 2, which is within 2.5. A fourth cell would halve
  // the middle to 0.1 and raise the ratio to about 4.
  law.ratio = 2.5;
  EXPECT_EQ(solve_tanh(law, 1, s), law_fault::none);
  EXPECT_EQ(s.summary.cells, 3u);
}

TEST(TanhLaw, RefusesBadParametersAndLeavesTheSolutionAlone) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  // Rows on the bound use a count of 0 so that the ratio is what decides. A last cell of 1e-300 is
  // refused because 1 - 1e-300 rounds to 1, which would leave that cell with no width. Ends that
  // together fill the length are charged to the last cell.
  struct Row {
    char const* name;
    double length, h0, h1;
    std::uint64_t count;
    double ratio;
    law_fault expected;
  } const rows[] = {
      {"length NaN", nan, 0.1, 0.1, 10, 1.2, law_fault::length},
      {"length infinite", inf, 0.1, 0.1, 10, 1.2, law_fault::length},
      {"first 0", 1, 0, 0.1, 10, 1.2, law_fault::first},
      {"first NaN", 1, nan, 0.1, 10, 1.2, law_fault::first},
      {"first above length", 1, 2, 0.1, 10, 1.2, law_fault::first},
      {"first below resolution", 1e300, 1e-300, 0.1, 10, 1.2, law_fault::first},
      {"last negative", 1, 0.1, -0.1, 10, 1.2, law_fault::last},
      {"last NaN", 1, 0.1, nan, 10, 1.2, law_fault::last},
      {"ends fill the length", 1, 0.5, 0.5, 10, 1.2, law_fault::last},
      {"last below far resolution", 1, 0.1, 1e-300, 10, 1.2, law_fault::last},
      {"two cells", 1, 0.1, 0.1, 2, 1.2, law_fault::count},
      {"count beyond storage", 1, 0.1, 0.1, kMaxLawCells + 1, 1.2, law_fault::count},
      {"bound 1", 1, 0.1, 0.1, 0, 1, law_fault::ratio},
      {"bound NaN", 1, 0.1, 0.1, 0, nan, law_fault::ratio},
      {"bound infinite", 1, 0.1, 0.1, 0, inf, law_fault::ratio},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    tanh_law law = ends(row.h0, row.h1, row.count);
    law.ratio = row.ratio;
    tanh_solution out;
    // Markers that a refused call must leave in place.
    out.summary.cells = 77;
    out.stretching = 5;
    EXPECT_EQ(solve_tanh(law, row.length, out), row.expected);
    EXPECT_EQ(out.summary.cells, 77u);
    EXPECT_EQ(out.stretching, 5);
  }
}
