#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/snapshot.h"
#include "line/detail/curvature_limit.h"

using filum_test::matrix;
using tavix::filum::detail::limit_sizes_by_curvature_iso;

namespace {

/// n nodes on an arc of radius R, 0.01 rad apart, in 2 or 3 rows.
tavix::dense2D<double> arc(std::size_t n, double R, int rows) {
  std::vector<double> v;
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 0.01 * static_cast<double>(k);
    v.push_back(R * std::cos(a));
    v.push_back(R * std::sin(a));
    if (rows == 3) v.push_back(0);
  }
  return matrix(static_cast<std::size_t>(rows), v);
}

tavix::dense1D<unsigned int, 8> chain_of(std::size_t n) {
  tavix::dense1D<unsigned int, 8> c(n);
  for (std::size_t k = 0; k < n; ++k) c[k] = static_cast<unsigned>(k);
  return c;
}

}  // namespace

TEST(CurvatureLimitIso, LowersOnlySizesAboveTheSagLimit) {
  // Radius 10, relative sag 0.001: the limit is 10 sqrt(0.008) = 0.8944...
  // (the discrete curvature of a regular polygon is exactly 1/R); with a
  // least size of 1 it is 1.
  double const limit = 10 * std::sqrt(0.008);
  struct Row { double min_size, size, expected; } const rows[] = {
      {0, 2.0, limit}, {0, 0.5, 0.5}, {0, limit * 0.999, limit * 0.999},
      {1, 2.0, 1.0}, {1, 0.5, 0.5},
  };
  auto const pos = arc(50, 10, 2);
  for (Row const& r : rows) {
    SCOPED_TRACE(r.size);
    SCOPED_TRACE(r.min_size);
    tavix::dense1D<double, 8> sizes(50, r.size);
    EXPECT_EQ(limit_sizes_by_curvature_iso(pos, chain_of(50), sizes, -0.001, r.min_size), 0);
    for (std::size_t k = 0; k < 50; ++k) EXPECT_NEAR(sizes[k], r.expected, 1e-9) << k;
  }
}

TEST(CurvatureLimitIso, StraightLinesAndZeroCurvatureAreNotLimited) {
  // A straight 3D line, and a line with a bend only at its middle node: the
  // nodes whose curvature is 0 keep their size.
  auto straight = matrix(3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
  tavix::dense1D<double, 8> sizes(4, 1e30);
  EXPECT_EQ(limit_sizes_by_curvature_iso(straight, chain_of(4), sizes, -0.01, 0), 0);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(sizes[k], 1e30);

  auto bend = matrix(2, {0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 2, 3});
  tavix::dense1D<double, 8> s(6, 1e30);
  EXPECT_EQ(limit_sizes_by_curvature_iso(bend, chain_of(6), s, -0.125, 0), 0);
  // Only the corner node turns, with K = sqrt(2): h = sqrt(8 * 0.125) / K.
  std::vector<double> const expected = {1e30, 1e30, 1 / std::sqrt(2.0), 1e30, 1e30, 1e30};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(s[k], expected[k], 1e-12) << k;
}

TEST(CurvatureLimitIso, FailedCurvaturesChangeNothing) {
  auto const pos = arc(10, 1, 2);
  tavix::dense1D<double, 8> sizes(10, 5.0);
  filum_test::Outputs snap(sizes);
  auto const four_rows = matrix(4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3});
  EXPECT_EQ(limit_sizes_by_curvature_iso(four_rows, chain_of(3), sizes, -0.01, 0), -1);
  EXPECT_TRUE(snap.unchanged());
  auto const chain = chain_of(10);
  tavix::numera::testing::fail_allocation_at(1, true);
  int const status = limit_sizes_by_curvature_iso(pos, chain, sizes, -0.01, 0);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_EQ(status, -199);
  EXPECT_TRUE(snap.unchanged());
}
