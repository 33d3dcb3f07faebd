#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/snapshot.h"
#include "line/detail/curvature_limit.h"

using filum_test::matrix;
using tavix::filum::detail::limit_sizes_by_curvature;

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
    EXPECT_EQ(limit_sizes_by_curvature<2>(pos, chain_of(50), sizes, -0.001, r.min_size), 0);
    for (std::size_t k = 0; k < 50; ++k) EXPECT_NEAR(sizes[k], r.expected, 1e-9) << k;
  }
}

TEST(CurvatureLimitIso, StraightLinesAndZeroCurvatureAreNotLimited) {
  // A straight 3D line, and a line with a bend only at its middle node: the
  // nodes whose curvature is 0 keep their size.
  auto straight = matrix(3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
  tavix::dense1D<double, 8> sizes(4, 1e30);
  EXPECT_EQ(limit_sizes_by_curvature<2>(straight, chain_of(4), sizes, -0.01, 0), 0);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(sizes[k], 1e30);

  auto bend = matrix(2, {0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 2, 3});
  tavix::dense1D<double, 8> s(6, 1e30);
  EXPECT_EQ(limit_sizes_by_curvature<2>(bend, chain_of(6), s, -0.125, 0), 0);
  // Only the corner node turns, with K = sqrt(2): h = sqrt(8 * 0.125) / K.
  std::vector<double> const expected = {1e30, 1e30, 1 / std::sqrt(2.0), 1e30, 1e30, 1e30};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(s[k], expected[k], 1e-12) << k;
}

TEST(CurvatureLimitIso, FailedCurvaturesChangeNothing) {
  auto const pos = arc(10, 1, 2);
  tavix::dense1D<double, 8> sizes(10, 5.0);
  filum_test::Outputs snap(sizes);
  auto const four_rows = matrix(4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3});
  EXPECT_EQ(limit_sizes_by_curvature<2>(four_rows, chain_of(3), sizes, -0.01, 0), -1);
  EXPECT_TRUE(snap.unchanged());
  auto const chain = chain_of(10);
  tavix::numera::testing::fail_allocation_at(1, true);
  int const status = limit_sizes_by_curvature<2>(pos, chain, sizes, -0.01, 0);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_EQ(status, -199);
  EXPECT_TRUE(snap.unchanged());
}

namespace {

using Dir = std::vector<double>;

/// The packed metric with sizes h[i] along the orthonormal directions d[i]
/// (lower triangle row by row: m11, m12, m22[, m13, m23, m33]).
std::vector<double> metric_of(std::vector<Dir> const& d, std::vector<double> const& h) {
  std::size_t const dim = d.size();
  std::vector<double> M;
  for (std::size_t i = 0; i < dim; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      double m = 0;
      for (std::size_t k = 0; k < dim; ++k) m += d[k][i] * d[k][j] / (h[k] * h[k]);
      M.push_back(m);
    }
  return M;
}

/// u^T M v for a packed column of `metrics`.
double form(tavix::dense2D<double> const& metrics, std::size_t col, Dir const& u,
            Dir const& v) {
  std::size_t const dim = u.size();
  double s = 0;
  for (std::size_t i = 0; i < dim; ++i)
    for (std::size_t j = 0; j < dim; ++j) {
      std::size_t const a = i > j ? i : j, b = i > j ? j : i;
      s += u[i] * metrics(a * (a + 1) / 2 + b, col) * v[j];
    }
  return s;
}

/// Along an arc of radius 10 (in the plane z = 0 in 3D), each node gets a metric of size `along` on
/// the tangent, `across` on the normal (and `third` on the binormal in 3D).
struct ArcMetrics {
  ArcMetrics(int dim, double along, double across, double third) : pos(arc(n, 10, dim)) {
    metrics = tavix::dense2D<double>(dim == 2 ? 3 : 6, n);
    for (std::size_t k = 0; k < n; ++k) {
      double const a = 0.01 * static_cast<double>(k);
      tangent.push_back(dim == 2 ? Dir{-std::sin(a), std::cos(a)}
                                 : Dir{-std::sin(a), std::cos(a), 0});
      normal.push_back(dim == 2 ? Dir{std::cos(a), std::sin(a)}
                                : Dir{std::cos(a), std::sin(a), 0});
      std::vector<Dir> d = {tangent[k], normal[k]};
      std::vector<double> h = {along, across};
      if (dim == 3) {
        d.push_back({0, 0, 1});
        h.push_back(third);
      }
      auto const M = metric_of(d, h);
      for (std::size_t r = 0; r < M.size(); ++r) metrics(r, k) = M[r];
    }
  }
  static constexpr std::size_t n = 50;
  tavix::dense2D<double> pos, metrics;
  std::vector<Dir> tangent, normal;
};

}  // namespace

TEST(CurvatureLimitAniso, ShortensOnlyDirectionsLongerThanTheLimit) {
  // Size 5 along the arc exceeds the limit 10 sqrt(0.008) and is lowered to
  // it; 0.1 across the arc (and 0.3 on the binormal in 3D) stays.
  double const limit = 10 * std::sqrt(0.008);
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    ArcMetrics m(dim, 5, 0.1, 0.3);
    auto const chain = chain_of(ArcMetrics::n);
    int const status =
        dim == 2 ? limit_sizes_by_curvature<2>(m.pos, chain, m.metrics, -0.001, 0)
                 : limit_sizes_by_curvature<3>(m.pos, chain, m.metrics, -0.001, 0);
    ASSERT_EQ(status, 0);
    for (std::size_t k = 0; k < ArcMetrics::n; ++k) {
      SCOPED_TRACE(k);
      Dir const& t = m.tangent[k];
      Dir const& nn = m.normal[k];
      EXPECT_NEAR(form(m.metrics, k, t, t), 1 / (limit * limit), 1e-9);
      EXPECT_NEAR(form(m.metrics, k, nn, nn), 100, 1e-9);
      EXPECT_NEAR(form(m.metrics, k, t, nn), 0, 1e-9);
      if (dim == 3) {
        Dir const b = {0, 0, 1};
        EXPECT_NEAR(form(m.metrics, k, b, b), 1 / 0.09, 1e-9);
        EXPECT_NEAR(form(m.metrics, k, t, b), 0, 1e-9);
      }
    }
  }
}

TEST(CurvatureLimitAniso, MetricsWithinTheLimitAndStraightLinesAreUntouched) {
  // Sizes 0.5, 0.2 (0.4) are all below the limit 0.894 on the arc; on a
  // straight line even sizes of 5 stay.
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    ArcMetrics within(dim, 0.5, 0.2, 0.4);
    ArcMetrics straight(dim, 5, 5, 5);
    straight.pos = arc(ArcMetrics::n, 10, dim);
    for (std::size_t k = 0; k < ArcMetrics::n; ++k) {
      straight.pos(0, k) = static_cast<double>(k);
      straight.pos(1, k) = 0;
    }
    auto const chain = chain_of(ArcMetrics::n);
    for (ArcMetrics* m : {&within, &straight}) {
      filum_test::Outputs snap(m->metrics);
      int const status =
          dim == 2 ? limit_sizes_by_curvature<2>(m->pos, chain, m->metrics, -0.001, 0)
                   : limit_sizes_by_curvature<3>(m->pos, chain, m->metrics, -0.001, 0);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(snap.unchanged());
    }
  }
}

TEST(CurvatureLimitAniso, LeastSizeAndFailedCurvatures) {
  // min_size 1 lifts the limit above 0.894: the tangent size becomes 1.
  ArcMetrics m(2, 5, 0.1, 0);
  auto const chain = chain_of(ArcMetrics::n);
  ASSERT_EQ(limit_sizes_by_curvature<2>(m.pos, chain, m.metrics, -0.001, 1), 0);
  EXPECT_NEAR(form(m.metrics, 7, m.tangent[7], m.tangent[7]), 1, 1e-9);

  ArcMetrics f(3, 5, 0.1, 0.3);
  filum_test::Outputs snap(f.metrics);
  auto const four_rows = matrix(4, std::vector<double>(4 * ArcMetrics::n, 1.0));
  EXPECT_EQ(limit_sizes_by_curvature<3>(four_rows, chain, f.metrics, -0.001, 0), -1);
  tavix::numera::testing::fail_allocation_at(1, true);
  int const status = limit_sizes_by_curvature<3>(f.pos, chain, f.metrics, -0.001, 0);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_EQ(status, -199);
  EXPECT_TRUE(snap.unchanged());
}
