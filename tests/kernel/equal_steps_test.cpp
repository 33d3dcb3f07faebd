// Nodes at equal steps of a cumulative measure, and the element counts of a
// measured length: the step each visit lands on is recomputed from the
// measure it was given, not from the sweep.
#include "kernel/equal_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernel/element_count.h"

using namespace tavix::filum::detail;

TEST(EqualSteps, EachStepLandsAtItsShareOfTheMeasure) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    char const* name;
    std::vector<double> cum;
    std::uint64_t ne;
  } const rows[] = {
      {"uniform", {0, 1, 2, 3}, 6},
      {"graded", {0, 0.01, 0.1, 1, 10}, 17},
      {"segments of no measure", {0, 0, 2, 2, 2, 5}, 5},
      {"one segment", {0, 7}, 3},
      {"one element", {0, 1, 2}, 1},
      {"a NaN entry is passed over", {0, 1, nan, 4}, 4},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t const n = row.cum.size();
    double const total = row.cum[n - 1];
    std::uint64_t visits = 0;
    std::size_t last_segment = 0;
    bool const done = for_each_equal_step(
        row.cum.data(), n, row.ne, [&](std::uint64_t j, std::size_t s, double x) {
          ++visits;
          EXPECT_EQ(j, visits);
          EXPECT_LT(s + 1, n);
          EXPECT_GE(s, last_segment) << "the cursor only moves forward";
          last_segment = s;
          double const target = static_cast<double>(j) * total / static_cast<double>(row.ne);
          double const a = row.cum[s], b = row.cum[s + 1];
          if (std::isnan(a) || std::isnan(b)) return true;
          EXPECT_GE(x, 0);
          EXPECT_LE(x, 1);
          EXPECT_NEAR(a + x * (b - a), target, 1e-12 * (1 + total));
          return true;
        });
    EXPECT_TRUE(done);
    EXPECT_EQ(visits, row.ne - 1);
  }
}

TEST(EqualSteps, StopsWhenTheVisitFails) {
  std::vector<double> const cum = {0, 1, 2, 3, 4};
  int visits = 0;
  EXPECT_FALSE(
      for_each_equal_step(cum.data(), cum.size(), 8, [&](std::uint64_t j, std::size_t, double) {
        ++visits;
        return j < 3;
      }));
  EXPECT_EQ(visits, 3);
}

TEST(ElementCount, RoundsAtTheGeometricMeanThenBoundsAndRaises) {
  double const inf = std::numeric_limits<double>::infinity();
  unsigned const top = std::numeric_limits<unsigned>::max();
  struct Row {
    double total;
    bool even, round_up;
    unsigned nmin, nmax;
    std::uint64_t expected;
  } const rows[] = {
      {0, false, false, 1, 10, 1},                        // nothing to measure: one element
      {1.41, false, false, 1, 10, 1},                     // below sqrt(1 * 2)
      {1.42, false, false, 1, 10, 2},                     // above it
      {2.9, true, false, 1, 10, 4},                       // above sqrt(2 * 4): the next even count
      {2.5, false, true, 1, 10, 3},                       // 2 falls short of 2.5: one more
      {50, false, false, 1, 10, 10},                      // held within the greatest count
      {50, true, false, 1, 9, 10},                        // an odd greatest count still yields even
      {0.2, false, false, 4, 10, 4},                      // raised to the least count
      {inf, false, false, 1, top, top},                   // saturates
      {inf, true, true, 1, top, std::uint64_t{top} + 1},  // the raises pass the largest unsigned
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.total);
    EXPECT_EQ(bounded_element_count(row.total, row.even, row.nmin, row.nmax, row.round_up),
              row.expected);
  }
  EXPECT_EQ(rounded_element_count(0, true), 1u);
  EXPECT_EQ(rounded_element_count(1e-300, false), 1u);
}
