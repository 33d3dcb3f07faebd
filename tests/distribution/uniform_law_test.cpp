/*
 * Checks solve_uniform, which takes either a count or a cell size, and fill_uniform, which places
 * the nodes from the solved summary. A requested size is turned into a whole count, and refused
 * laws must leave the summary unchanged.
 */
#include "distribution/detail/uniform_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/law_checks.h"

using namespace tavix::filum::detail;
using filum_test::valid_abscissae;

TEST(UniformLaw, SizeRoundsAtTheGeometricMeanOfNeighbouringCounts) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> q(0.01, 60);
  for (int trial = 0; trial < 500; ++trial) {
    double const length = 3.7, cells = q(rng);
    double const size = length / cells;
    // The quotient is formed again from size, because rounding may move it off the drawn cells. At
    // 2.43 it lies below sqrt(2 * 3) = 2.449 and gives 2 cells, at 2.46 it gives 3. Below one cell
    // the count is held at 1.
    double const lo = std::floor(length / size), hi = lo + 1;
    std::uint64_t const expected = lo == 0 ? 1 : (length / size > std::sqrt(lo * hi) ? hi : lo);
    uniform_law law;
    law.size = size;
    law_summary s;
    ASSERT_EQ(solve_uniform(law, length, s), law_fault::none);
    ASSERT_EQ(s.cells, expected) << "length / size " << length / size;
  }
}

TEST(UniformLaw, EqualCellsMirroredAboutTheMiddle) {
  for (std::uint64_t n : {1u, 2u, 7u, 10u, 1001u}) {
    SCOPED_TRACE(n);
    uniform_law law;
    law.count = n;
    law_summary s;
    ASSERT_EQ(solve_uniform(law, 2.5, s), law_fault::none);
    std::vector<double> x(n + 1);
    fill_uniform(s, 2.5, x.data());
    ASSERT_TRUE(valid_abscissae(x, 2.5));
    for (std::size_t i = 0; i <= n; ++i) {
      // For i = 0 the node is subtracted from itself, which avoids reading x[-1] and expects 0.
      EXPECT_NEAR(x[i] - x[i > 0 ? i - 1 : 0], i > 0 ? 2.5 / n : 0, 1e-14);
      EXPECT_NEAR(x[i] + x[n - i], 2.5, 4 * DBL_EPSILON * 2.5);
    }
  }
}

TEST(UniformLaw, RefusesBadParametersAndLeavesTheSolutionAlone) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // A 0 in count or size means not given. The last row would need 1e300 cells.
  struct Row {
    char const* name;
    double length;
    std::uint64_t count;
    double size;
    law_fault expected;
  } const rows[] = {
      {"length -1", -1, 3, 0, law_fault::length}, {"neither", 1, 0, 0, law_fault::count},
      {"both", 1, 3, 0.5, law_fault::conflict},   {"size NaN", 1, 0, nan, law_fault::size},
      {"size negative", 1, 0, -1, law_fault::size},
      {"count beyond storage", 1, kMaxLawCells + 1, 0, law_fault::count},
      {"size too small", 1, 0, 1e-300, law_fault::too_many},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    uniform_law law;
    law.count = row.count;
    law.size = row.size;
    law_summary out;
    // Marker to show that a refusal wrote nothing.
    out.cells = 77;
    EXPECT_EQ(solve_uniform(law, row.length, out), row.expected);
    EXPECT_EQ(out.cells, 77u);
  }
}
