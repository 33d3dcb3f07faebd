/*
 * Checks the bump law through its two steps: solve_bump turns a count, a coefficient and a length
 * into a law_summary, then fill_bump writes count + 1 nodes from it into a buffer the caller has
 * already sized. The fill runs only after law_fault::none. Refused parameters must name their
 * fault and leave the summary's cell count as it was.
 */
#include "distribution/detail/bump_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/law_checks.h"

using namespace tavix::filum::detail;
using filum_test::relative_error;
using filum_test::valid_abscissae;

// Nodes against the integral of the size 1 + (c - 1)(2 s - 1)^2 in long
// double, the ratio of end to middle cells tending to c, and the mirror.
TEST(BumpLaw, NodesIntegrateTheBumpSize) {
  for (double c : {1e-6, 0.05, 0.5, 1.0, 3.0, 1e6, 1e300}) {
    for (std::uint64_t n : {1u, 2u, 5u, 400u}) {
      SCOPED_TRACE(testing::Message() << "c " << c << " n " << n);
      bump_law law;
      law.count = n;
      law.coefficient = c;
      law_summary s;
      ASSERT_EQ(solve_bump(law, 2, s), law_fault::none);
      std::vector<double> x(n + 1);
      fill_bump(law, s, 2, x.data());
      ASSERT_TRUE(valid_abscissae(x, 2));
      long double const cl = c;
      for (std::size_t i = 0; i <= n; ++i) {
        long double const xi = static_cast<long double>(i) / n;
        long double const d = 2 * xi - 1;
        // The bracket is the integral from 0 to xi, and (c + 2) / 3 is the integral over the whole
        // line. With c = 3 and n = 2, node 1 has d = 0 and lands on 2 * (0.5 + 2/6) * 3 / 5 = 1,
        // the midpoint.
        long double const expected = 2 * (xi + (cl - 1) * (d * d * d + 1) / 6) * 3 / (cl + 2);
        double const tol = 1e-13 * static_cast<double>(expected) + 8 * DBL_EPSILON;
        ASSERT_NEAR(x[i], static_cast<double>(expected), tol) << i;
        ASSERT_NEAR(x[i] + x[n - i], 2, 8 * DBL_EPSILON);
      }
      // The middle cell exceeds relative size 1 by (c - 1) * 4 / (3 n^2), which is about 8.3 at c
      // = 1e6 and n = 400, so the ratio nears c only for smaller c.
      if (n == 400 && c < 1e6) {
        double const end_to_middle = (x[1] - x[0]) / (x[n / 2 + 1] - x[n / 2]);
        EXPECT_LE(relative_error(end_to_middle, c), 0.02 / c);
      }
    }
  }
}

TEST(BumpLaw, RefusesBadParameters) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    char const* name;
    std::uint64_t count;
    double c, length;
    law_fault expected;
  } const rows[] = {{"length 0", 4, 0.5, 0, law_fault::length},
                    {"count 0", 0, 0.5, 1, law_fault::count},
                    {"coefficient 0", 4, 0, 1, law_fault::coefficient},
                    {"coefficient NaN", 4, nan, 1, law_fault::coefficient},
                    {"coefficient infinite", 4, std::numeric_limits<double>::infinity(), 1,
                     law_fault::coefficient}};
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    law_summary out;
    out.cells = 77;
    EXPECT_EQ(solve_bump(bump_law{row.count, row.c}, row.length, out), row.expected);
    EXPECT_EQ(out.cells, 77u);
  }
}
