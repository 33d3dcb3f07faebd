/*
 * Checks solve_geometric and fill_geometric on cells that grow by a constant ratio from a given
 * first size. A geometric_law goes through the solver, which returns a law_fault and writes a
 * geometric_solution; the node array is then sized from the solved count and filled from that
 * solution, so solving has to come first. Derived counts are compared with an independent
 * summation, and the filled nodes are measured for ratio, first cell and cap. Refused parameters
 * must leave the solution as it was.
 */
#include "distribution/detail/geometric_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/law_checks.h"

using namespace tavix::filum::detail;
using filum_test::cell_tolerance;
using filum_test::relative_error;
using filum_test::valid_abscissae;

namespace {

// Keeps the solution next to the nodes filled from it, so a test can compare the reported ratio,
// growth and plateau with the measured cells.
struct Solved {
  geometric_solution solution;
  std::vector<double> x;
};

Solved solve_and_fill(geometric_law const& law, double length) {
  Solved s;
  EXPECT_EQ(solve_geometric(law, length, s.solution), law_fault::none);
  // n cells have n + 1 nodes. The -1 lies outside [0, length], so a node that the fill skips
  // cannot pass for a real abscissa.
  s.x.assign(static_cast<std::size_t>(s.solution.summary.cells + 1), -1.0);
  fill_geometric(law, s.solution, length, s.x.data());
  return s;
}

geometric_law with_ratio(double h0, double r) {
  geometric_law law;
  law.first = h0;
  law.ratio = r;
  return law;
}

// The least n whose cells h0 r^k, summed one by one in long double, reach
// the length (to the relative slack that keeps an exact multiple from
// gaining a sliver cell).
std::uint64_t brute_force_count(double h0, double r, double length) {
  // The cost grows with the count, so callers limit which cases they sum. A ratio of 1 or more is
  // needed for the loop to be sure to end. For h0 0.25, r 1 and length 1 the sums are 0.25, 0.5,
  // 0.75 and 1, which gives 4.
  long double sum = 0, cell = h0;
  std::uint64_t n = 0;
  while (sum < length * (1 - 1e-13L)) {
    sum += cell;
    cell *= r;
    ++n;
  }
  return n;
}

// Ratios of neighbouring cells of the growth part, against q, to 1e-12 or
// to what the rounding of abscissae allows for cells far smaller than them
// (a few roundings of the abscissa). The last cell of the growth takes up
// the rounding of the solved ratio and is held to 1e-9.
void expect_constant_ratio(std::vector<double> const& x, std::uint64_t growth, double q) {
  for (std::size_t k = 2; k <= growth && k < x.size(); ++k) {
    double const a = x[k - 1] - x[k - 2];
    double const b = x[k] - x[k - 1];
    // An abscissa carries an error of about eps times its own size, and a cell inherits it as a
    // difference of two of them. At x = 1 with cells of 1e-3 the term is 4 * 2.2e-16 * 2000, about
    // 1.8e-12, which is already more than the fixed 1e-12.
    double const rounding = 4 * DBL_EPSILON * x[k] * (1 / a + 1 / b);
    double const tol = (k == growth ? 1e-9 : 1e-12) + rounding;
    ASSERT_LE(relative_error(b / a, q), tol) << "cell " << k;
  }
}

}  // namespace

TEST(GeometricLaw, WallCellOnUnitLength) {
  Solved const s = solve_and_fill(with_ratio(1e-3, 1.2), 1.0);
  // The sum 1e-3 (1.2^n - 1) / 0.2 is about 0.98 for n = 29 and 1.18 for n = 30, so 30 is the
  // least count. The excess is taken out by lowering the ratio, hence the bound of 1.2 below.
  EXPECT_EQ(s.solution.summary.cells, 30u);
  EXPECT_EQ(s.x[1], 1e-3);
  EXPECT_LE(s.solution.summary.ratio, 1.2);
  EXPECT_TRUE(valid_abscissae(s.x, 1.0));
  expect_constant_ratio(s.x, s.solution.growth_cells, s.solution.summary.ratio);
}

// Hard cases: ratios within an ulp of 1, ratio 1, steep ratios, first cells
// of 1e-300 and lengths of 1e300, a length that is a whole number of cells.
TEST(GeometricLaw, FirstCellSumRatioAndLeastCountOnHardCases) {
  // In the extreme span row length / h0 is 1e600 and in the last row about 2.2e309. Both exceed
  // the largest double, near 1.8e308, so the solver cannot rely on that quotient being finite.
  struct Row {
    char const* name;
    double h0, r, length;
  } const rows[] = {
      {"wall", 1e-3, 1.2, 1},           {"ratio one", 0.1, 1, 1},
      {"ulp above one", 0.01, 1 + 2.2e-16, 1}, {"near one", 1e-4, 1 + 1e-9, 1},
      {"steep", 1e-6, 10, 1},           {"tiny first", 1e-300, 1.3, 1},
      {"huge length", 1, 1.05, 1e300},  {"extreme span", 1e-300, 2, 1e300},
      {"whole cells", 0.25, 1, 1},      {"one cell", 1, 1.5, 1},
      {"sums beyond the largest double", 2.2250738585072014e-308, 1.0079194323643854, 50.04},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    Solved const s = solve_and_fill(with_ratio(row.h0, row.r), row.length);
    auto const& sum = s.solution.summary;
    ASSERT_TRUE(valid_abscissae(s.x, row.length));
    EXPECT_LE(relative_error(s.x[1], row.h0), cell_tolerance(row.h0, row.length));
    // When the cells fit the length exactly, the solved ratio equals the requested one and may
    // land a rounding above it.
    EXPECT_LE(sum.ratio, row.r * (1 + 1e-12));
    expect_constant_ratio(s.x, s.solution.growth_cells, sum.ratio);
    if (sum.cells < 100000) {
      EXPECT_EQ(sum.cells, brute_force_count(row.h0, row.r, row.length));
    }
  }
}

TEST(GeometricLaw, LeastCountMatchesBruteForceOnRandomCases) {
  std::mt19937_64 rng(20261224);
  std::uniform_real_distribution<double> log_h(-6, -0.5), growth(1, 1.5);
  for (int trial = 0; trial < 400; ++trial) {
    double const h0 = std::pow(10.0, log_h(rng));
    // A draw from a continuous range practically never hits 1, so every tenth trial sets it to
    // cover equal cells.
    double const r = trial % 10 == 0 ? 1.0 : growth(rng);
    // Small first cells with ratios near 1 need very many cells: 1e-6 at ratio 1 takes a million.
    // Such draws are skipped to bound the nodes filled.
    if (brute_force_count(h0, r, 1) > 20000) continue;
    SCOPED_TRACE(testing::Message() << "h0 " << h0 << " r " << r);
    Solved const s = solve_and_fill(with_ratio(h0, r), 1.0);
    EXPECT_EQ(s.solution.summary.cells, brute_force_count(h0, r, 1));
    EXPECT_LE(s.solution.summary.ratio, r * (1 + 1e-12));
    EXPECT_EQ(s.x[1], h0);
    ASSERT_TRUE(valid_abscissae(s.x, 1.0));
  }
}

TEST(GeometricLaw, GivenCountSolvesTheRatio) {
  struct Row {
    double h0;
    // With the count fixed the ratio may fall on either side of 1. Two cells from 1e-3 need a
    // second cell of 0.999, so a ratio of 999, while ten cells of 0.3 would sum to 3 and have to
    // shrink.
    std::uint64_t n;
  } const rows[] = {{1e-3, 28}, {1e-3, 2}, {0.3, 10}, {1e-9, 5}, {1e-300, 3}, {0.5, 40}, {1e-8, 10000000}};
  for (auto const& row : rows) {
    SCOPED_TRACE(testing::Message() << row.h0 << " x " << row.n);
    geometric_law law;
    law.first = row.h0;
    law.count = row.n;
    Solved const s = solve_and_fill(law, 1.0);
    EXPECT_EQ(s.solution.summary.cells, row.n);
    ASSERT_TRUE(valid_abscissae(s.x, 1.0));
    EXPECT_LE(relative_error(s.x[1], row.h0), cell_tolerance(row.h0, 1));
    if (row.n <= 100000) expect_constant_ratio(s.x, row.n, s.solution.summary.ratio);
  }
}

TEST(GeometricLaw, LargestSizeHoldsAPlateauAfterTheGrowth) {
  struct Row {
    // The second row has its cap equal to the first cell, which leaves no room to grow. The last
    // row has a cap as long as the whole length, so it never binds. In the fourth, doubling from
    // 0.01 would pass 0.3 at the sixth cell, 0.32.
    double h0, r, cap, length;
  } const rows[] = {{1e-3, 1.2, 0.05, 1}, {1e-3, 1.2, 1e-3, 1}, {1e-5, 1.1, 0.01, 10},
                    {0.01, 2, 0.3, 1}, {1e-3, 1.2, 1, 1}};
  for (auto const& row : rows) {
    SCOPED_TRACE(testing::Message() << row.h0 << " " << row.r << " " << row.cap);
    geometric_law law = with_ratio(row.h0, row.r);
    law.max_size = row.cap;
    Solved const s = solve_and_fill(law, row.length);
    ASSERT_TRUE(valid_abscissae(s.x, row.length));
    double const q = s.solution.summary.ratio;
    EXPECT_EQ(s.x[1], row.h0);
    EXPECT_LE(q, row.r * (1 + 1e-12));
    for (std::size_t k = 1; k < s.x.size(); ++k)
      ASSERT_LE(s.x[k] - s.x[k - 1], row.cap * (1 + 1e-12)) << "cell " << k - 1;
    std::uint64_t const m = s.solution.growth_cells;
    expect_constant_ratio(s.x, m, q);
    // Starts at the second cell after the growth; the first one is held only to the cap in the
    // loop above.
    for (std::size_t k = m + 2; k < s.x.size(); ++k)
      ASSERT_LE(relative_error(s.x[k] - s.x[k - 1], s.solution.plateau), 1e-12) << "cell " << k - 1;
    // Without a plateau there is nothing to compare, and with m = 0 the index m - 1 would run off
    // the front of x.
    if (m < s.solution.summary.cells && m > 0) {  // the progression runs on into the plateau
      EXPECT_LE(relative_error(s.solution.plateau / (s.x[m] - s.x[m - 1]), q), 1e-9);
    }
  }
}

TEST(GeometricLaw, RefusesBadParametersAndLeavesTheSolutionAlone) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  // An empty optional leaves the ratio or cap unset and a count of 0 means none is given. In the
  // row of 1000 cells from 0.5 the ratio would be about 0.5, so the last cells would be near
  // 1e-301, far below the spacing of doubles near 1.
  struct Row {
    char const* name;
    double length, h0;
    std::optional<double> ratio, cap;
    std::uint64_t count;
    law_fault expected;
  } const rows[] = {
      {"length 0", 0, 0.1, 1.2, {}, 0, law_fault::length},
      {"length NaN", nan, 0.1, 1.2, {}, 0, law_fault::length},
      {"first 0", 1, 0, 1.2, {}, 0, law_fault::first},
      {"first NaN", 1, nan, 1.2, {}, 0, law_fault::first},
      {"first above length", 1, 1.5, 1.2, {}, 0, law_fault::first},
      {"first = length, 3 cells", 1, 1, {}, {}, 3, law_fault::first},
      {"ratio below 1", 1, 0.1, 0.9, {}, 0, law_fault::ratio},
      {"ratio NaN", 1, 0.1, nan, {}, 0, law_fault::ratio},
      {"ratio infinite", 1, 0.1, inf, {}, 0, law_fault::ratio},
      {"no ratio, no count", 1, 0.1, {}, {}, 0, law_fault::ratio},
      {"cap below first", 1, 0.1, 1.2, 0.05, 0, law_fault::max_size},
      {"cap NaN", 1, 0.1, 1.2, nan, 0, law_fault::max_size},
      {"count beyond storage", 1, 0.1, {}, {}, kMaxLawCells + 1, law_fault::count},
      {"one cell short", 1, 0.1, {}, {}, 1, law_fault::count},
      {"cells vanishing at the far end", 1, 0.5, {}, {}, 1000, law_fault::count},
      {"count and ratio", 1, 0.1, 1.2, {}, 10, law_fault::conflict},
      {"count and cap", 1, 0.1, {}, 0.5, 10, law_fault::conflict},
      {"too many cells", 1, 1e-300, 1, {}, 0, law_fault::too_many},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    geometric_law law;
    law.first = row.h0;
    law.ratio = row.ratio;
    law.max_size = row.cap;
    law.count = row.count;
    geometric_solution out;
    // Marker values set before the call; finding them unchanged afterwards shows that a refused
    // solve wrote neither field.
    out.summary.cells = 77;
    out.plateau = 5;
    EXPECT_EQ(solve_geometric(law, row.length, out), row.expected);
    EXPECT_EQ(out.summary.cells, 77u);
    EXPECT_EQ(out.plateau, 5);
  }
}
