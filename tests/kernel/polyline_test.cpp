// Where a parameter falls on a parametrised polyline, checked against the
// point that the parameter names, found by a linear scan.
#include "kernel/polyline.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace tavix::filum::detail;

TEST(PolylineLookup, SpanBracketsTheParameter) {
  // A run of equal parameters (1, 1, 1) and a long segment after it.
  std::vector<double> const params = {0, 0.5, 1, 1, 1, 4};
  struct Row {
    double u;
    std::size_t lower, upper;
    double w;
  } const rows[] = {
      {-1, 0, 0, 0},  // before the first parameter: the first node
      {0, 0, 0, 0},     {0.25, 0, 1, 0.5},
      {0.5, 0, 1, 1},   {1, 1, 2, 1},  // the first node of the run ends the segment before it
      {2.5, 4, 5, 0.5}, {4, 4, 5, 1},
      {9, 5, 5, 0},  // beyond the last parameter: the last node
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.u);
    polyline_span const s = locate_parameter(params.data(), params.size(), row.u);
    EXPECT_EQ(s.lower, row.lower);
    EXPECT_EQ(s.upper, row.upper);
    EXPECT_DOUBLE_EQ(s.w, row.w);
  }
}

TEST(PolylineLookup, SearchFromACursorMatchesAScan) {
  std::vector<double> const params = {0, 0, 1, 2, 2, 2, 3.5, 7};
  std::size_t from = 0;
  for (double u = -0.5; u <= 7.5; u += 0.25) {
    std::size_t scan = 0;
    while (scan < params.size() && params[scan] < u) ++scan;
    std::size_t const found = first_not_below(params.data(), from, params.size(), u);
    EXPECT_EQ(found, scan) << u;
    from = found;
  }
}

TEST(PolylineLookup, InterpolatedPointMayOverwriteAnEnd) {
  double lo[3] = {1, 2, 3};
  double const up[3] = {3, 2, -1};
  interpolate_point(lo, up, 0.25, 3, lo);
  EXPECT_DOUBLE_EQ(lo[0], 1.5);
  EXPECT_DOUBLE_EQ(lo[1], 2);
  EXPECT_DOUBLE_EQ(lo[2], 2);
}
