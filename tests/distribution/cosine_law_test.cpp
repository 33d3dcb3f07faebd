/*
 * Checks that solve_cosine followed by fill_cosine places n + 1 nodes with cosine spacing, and
 * that bad counts and lengths come back as faults without changing the caller's cell count.
 */
#include "distribution/detail/cosine_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/law_checks.h"

using namespace tavix::filum::detail;
using filum_test::relative_error;
using filum_test::valid_abscissae;

// Every cell against (cos(pi (i-1)/n) - cos(pi i/n)) L / 2 in long double,
// counts past one 64-node block of the fill, and the mirror.
TEST(CosineLaw, CellsFollowTheChebyshevSpacing) {
  for (std::uint64_t n : {1u, 2u, 3u, 64u, 65u, 1000u, 100001u}) {
    SCOPED_TRACE(n);
    double const length = 7;
    law_summary s;
    ASSERT_EQ(solve_cosine(n, length, s), law_fault::none);
    std::vector<double> x(n + 1);
    fill_cosine(s, length, x.data());
    ASSERT_TRUE(valid_abscissae(x, length));
    long double const pi = 3.141592653589793238462643383279502884L;
    for (std::size_t i = 1; i <= n; ++i) {
      long double const a = std::cos(pi * (i - 1) / n), b = std::cos(pi * i / n);
      double const cell = static_cast<double>((a - b) * length / 2);
      // Subtracting nodes near the far end leaves rounding in proportion to the length, so the
      // allowance grows as cells shrink. At n = 100001 the end cells are about 2.5e-10 of the
      // length and the bound is about 3.6e-6.
      double const tol = 1e-12 + 4 * DBL_EPSILON * length / cell;
      ASSERT_LE(relative_error(x[i] - x[i - 1], cell), tol) << "cell " << i;
      ASSERT_NEAR(x[i] + x[n - i], length, 4 * DBL_EPSILON * length);
    }
    // The first node is measured from 0, so no subtraction of large values loses digits and a
    // tight bound holds.
    EXPECT_LE(relative_error(x[1], s.first), 1e-13);
  }
}

TEST(CosineLaw, RefusesBadParameters) {
  law_summary out;
  out.cells = 77;
  EXPECT_EQ(solve_cosine(0, 1, out), law_fault::count);
  EXPECT_EQ(solve_cosine(kMaxLawCells + 1, 1, out), law_fault::count);
  EXPECT_EQ(solve_cosine(5, std::numeric_limits<double>::quiet_NaN(), out), law_fault::length);
  EXPECT_EQ(solve_cosine(5, 0, out), law_fault::length);
  EXPECT_EQ(out.cells, 77u);
}
