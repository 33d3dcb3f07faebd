#include <gtest/gtest.h>
#include <tavix/numera.h>
#include <tavix/retis.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using tavix::symmetric_fixed;
using namespace tavix::retis;
using filum_test::edges;
using filum_test::matrix;
using filum_test::vec;

namespace {

template <int N>
symmetric_fixed<double, N> sym(std::vector<double> const& v) {
  symmetric_fixed<double, N> m;
  for (std::size_t k = 0; k < v.size(); ++k) m[k] = v[k];
  return m;
}

template <int N>
void expect_metric(symmetric_fixed<double, N> const& M, std::vector<double> const& v,
                   double tol = 1e-13) {
  for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(M[k], v[k], tol) << "entry " << k;
}

// u^T M u of a packed 2D metric.
double form(symmetric_fixed<double, 2> const& M, double x, double y) {
  return M[0] * x * x + 2 * M[1] * x * y + M[2] * y * y;
}

}  // namespace

TEST(MinimumMetric, ZeroMetricsStandForNoPrescription) {
  auto const A = sym<2>({3, 1, 2}), Z = sym<2>({0, 0, 0});
  symmetric_fixed<double, 2> C;
  EXPECT_TRUE(minimum_metric(A, Z, C));
  EXPECT_EQ(C[0], 3); EXPECT_EQ(C[1], 1); EXPECT_EQ(C[2], 2);
  C = 9;
  EXPECT_TRUE(minimum_metric(Z, A, C));
  EXPECT_EQ(C[0], 3); EXPECT_EQ(C[1], 1); EXPECT_EQ(C[2], 2);
}

TEST(MinimumMetric, KeepsTheSmallerSizeInEveryDirection) {
  symmetric_fixed<double, 2> C;
  ASSERT_TRUE(minimum_metric(sym<2>({4, 0, 1}), sym<2>({1, 0, 4}), C));
  expect_metric(C, {4, 0, 4});
  ASSERT_TRUE(minimum_metric(sym<2>({1, 0, 1}), sym<2>({4, 0, 0.25}), C));
  expect_metric(C, {4, 0, 1});

  // General pair: C dominates both and touches each along a common direction.
  auto const A = sym<2>({3, 1, 2}), B = sym<2>({1, -0.5, 4});
  ASSERT_TRUE(minimum_metric(A, B, C));
  for (int k = 0; k < 16; ++k) {
    double const x = std::cos(k * 0.4), y = std::sin(k * 0.4);
    EXPECT_GE(form(C, x, y), std::fmax(form(A, x, y), form(B, x, y)) * (1 - 1e-12));
  }

  symmetric_fixed<double, 3> C3;
  ASSERT_TRUE(minimum_metric(sym<3>({4, 0, 1, 0, 0, 9}), sym<3>({1, 0, 16, 0, 0, 1}), C3));
  expect_metric(C3, {4, 0, 16, 0, 0, 9}, 1e-12);

  // C may be one of its inputs.
  auto D = sym<2>({1, 0, 4});
  ASSERT_TRUE(minimum_metric(sym<2>({4, 0, 1}), D, D));
  expect_metric(D, {4, 0, 4});
}

TEST(MinimumMetric, SemiDefiniteOrInvalidInputs) {
  symmetric_fixed<double, 2> C;
  // A semi-definite first metric is reduced on the second.
  ASSERT_TRUE(minimum_metric(sym<2>({9, 0, 0}), sym<2>({1, 0, 1}), C));
  expect_metric(C, {9, 0, 1});
  // Neither can be factored: C = A and false.
  auto const N = sym<2>({NAN, 0, 1});
  EXPECT_FALSE(minimum_metric(sym<2>({-1, 0, 1}), N, C));
  EXPECT_EQ(C[0], -1); EXPECT_EQ(C[2], 1);
}

TEST(BoundMetric, BoundsSizes) {
  auto M = sym<2>({100, 0, 0.0001});
  EXPECT_EQ(bound_metric(M, 0.5, 10), 0);
  expect_metric(M, {4, 0, 0.01});
  auto Free = sym<2>({1e6, 0, 1e-6});
  EXPECT_EQ(bound_metric(Free, 0, DBL_MAX), 0);  // no least size, greatest size DBL_MAX
  expect_metric(Free, {1e6, 0, 1e-6});
  auto M3 = sym<3>({100, 0, 1, 0, 0, 0.0001});
  EXPECT_EQ(bound_metric(M3, 0.5, 10), 0);
  expect_metric(M3, {4, 0, 1, 0, 0, 0.01});
  auto Bad = sym<3>({NAN, 0, 1, 0, 0, 1});
  EXPECT_EQ(bound_metric(Bad, 0.5, 10), -1);
  EXPECT_TRUE(std::isnan(Bad[0]));
  EXPECT_EQ(Bad[2], 1);
}

namespace {

// Four nodes on the x axis at 0, 1, 2, 3.
tavix::dense2D<double> axis_nodes(std::size_t rows) {
  tavix::dense2D<double> pos(rows, 4, 0.0);
  for (std::size_t j = 0; j < 4; ++j) pos(0, j) = static_cast<double>(j);
  return pos;
}

}  // namespace

TEST(BoundGradations, SizesGrowAtMostLinearly) {
  auto const pos = axis_nodes(2);
  tavix::dense1D<unsigned int, 8> none;
  struct Row { std::vector<unsigned int> connect; int passes; std::vector<double> expected; };
  Row const rows[] = {
      {{0, 1, 1, 2, 2, 3}, 0, {0.1, 1.1, 2.1, 3.1}},
      {{3, 2, 2, 1, 1, 0}, 1, {0.1, 1.1, 2.1, 3.1}},  // reversed chain: one pass suffices
      {{1, 2, 2, 3, 0, 1}, 1, {0.1, 1.1, 2.1, 10}},   // out of order: one pass is not enough
      {{1, 2, 2, 3, 0, 1}, 0, {0.1, 1.1, 2.1, 3.1}},  // ... but passes repeat until stable
  };
  for (auto const& r : rows) {
    auto sizes = vec<double>({0.1, 10, 10, 10});
    EXPECT_EQ(bound_metric_gradations(pos, edges(r.connect), EDGE2, none, true, r.passes, 1.0,
                                      sizes), 0);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(sizes[k], r.expected[k]) << k;
  }
  // A limit travelling against the edge order is carried by the backward
  // sweep of the same pass.
  auto sizes = vec<double>({10, 10, 10, 0.1});
  EXPECT_EQ(bound_metric_gradations(pos, edges({0, 1, 1, 2, 2, 3}), EDGE2, none, true, 1, 1.0,
                                    sizes), 0);
  EXPECT_DOUBLE_EQ(sizes[0], 3.1);  // the backward sweep carried it through
  // Fixed nodes keep their sizes but still limit their neighbours.
  auto fixed_sizes = vec<double>({0.1, 10, 0.5, 10});
  auto const fixed = filum_test::ids({1});
  EXPECT_EQ(bound_metric_gradations(pos, edges({0, 1, 1, 2, 2, 3}), EDGE2, fixed, true, 0, 1.0,
                                    fixed_sizes), 0);
  EXPECT_EQ(fixed_sizes[1], 10);
  EXPECT_EQ(fixed_sizes[2], 0.5);
  EXPECT_DOUBLE_EQ(fixed_sizes[3], 1.5);
  // With the bool false the list is not read.
  auto loose = vec<double>({0.1, 10, 10, 10});
  EXPECT_EQ(bound_metric_gradations(pos, edges({0, 1, 1, 2, 2, 3}), EDGE2, filum_test::ids({99}),
                                    false, 0, 1.0, loose), 0);
  EXPECT_DOUBLE_EQ(loose[1], 1.1);
}

TEST(BoundGradations, MetricsGrowInMetricSpace) {
  auto const connect = edges({0, 1, 1, 2, 2, 3});
  tavix::dense1D<unsigned int, 8> none;
  // Isotropic metrics grade exactly as the sizes do.
  auto iso = matrix(3, {100, 0, 100, 0.01, 0, 0.01, 0.01, 0, 0.01, 0.01, 0, 0.01});
  EXPECT_EQ(bound_metric_gradations(axis_nodes(2), connect, EDGE2, none, true, 0, 1.0, iso), 0);
  double const h[4] = {0.1, 1.1, 2.1, 3.1};
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_NEAR(iso(0, j), 1 / (h[j] * h[j]), 1e-12) << j;
    EXPECT_NEAR(iso(1, j), 0, 1e-12) << j;
    EXPECT_NEAR(iso(2, j), 1 / (h[j] * h[j]), 1e-12) << j;
  }
  // Sizes 0.1 along x, 1 along y and 0.5 along z at node 0: the edge
  // measures 10 in that metric, so every size grows elevenfold at node 1,
  // where the y size 11 exceeds the 10 already there. A zero metric receives
  // the grown one.
  auto aniso = matrix(6, {100, 0, 1, 0, 0, 4, 0.01, 0, 0.01, 0, 0, 0.01,
                          0, 0, 0, 0, 0, 0, 0.01, 0, 0.01, 0, 0, 0.01});
  EXPECT_EQ(bound_metric_gradations(axis_nodes(3), edges({0, 1}), EDGE2, none, true, 0, 1.0,
                                    aniso), 0);
  EXPECT_NEAR(aniso(0, 1), 1 / 1.21, 1e-12);
  EXPECT_NEAR(aniso(2, 1), 0.01, 1e-12);
  EXPECT_NEAR(aniso(5, 1), 1 / 30.25, 1e-12);
  EXPECT_EQ(aniso(0, 0), 100);  // node 0 is not limited by the coarser node 1
  for (int k = 0; k < 6; ++k) EXPECT_EQ(aniso(k, 2), 0);  // no edge reaches node 2
}

TEST(BoundGradations, RejectsInOrder) {
  tavix::dense1D<unsigned int, 8> none;
  auto const pos2 = axis_nodes(2);
  tavix::dense2D<unsigned int> one_row(1, 2, 0u);
  struct Row { int expected; tavix::dense2D<double> pos; tavix::dense2D<unsigned int> connect;
               element_type kind; std::vector<unsigned int> fixed; double g; std::size_t rows; };
  Row const rows[] = {
      {-1, pos2, edges({0, 1}), EDGE2, {}, 1, 6},                  // 3D metrics on 2D nodes
      {-2, axis_nodes(3), one_row, EDGE2, {}, 1, 6},
      {-2, axis_nodes(3), edges({0, 4}), EDGE2, {}, 1, 6},         // node 4 of 4
      {-3, axis_nodes(3), edges({0, 1}), element_type(2), {}, 1, 6},
      {-4, axis_nodes(3), edges({0, 1}), EDGE2, {4}, 1, 6},
      {-7, axis_nodes(3), edges({0, 1}), EDGE2, {}, -1, 6},
      {-7, axis_nodes(3), edges({0, 1}), EDGE2, {}, NAN, 6},
      {-8, axis_nodes(3), edges({0, 1}), EDGE2, {}, 1, 4},
  };
  for (auto const& r : rows) {
    SCOPED_TRACE(r.expected);
    tavix::dense2D<double> metrics(r.rows, 4, 1.0);
    filum_test::Outputs snap(metrics);
    EXPECT_EQ(bound_metric_gradations(r.pos, r.connect, r.kind, filum_test::ids(r.fixed), true,
                                      0, r.g, metrics), r.expected);
    EXPECT_TRUE(snap.unchanged());
  }
  // The sizes overload checks the same arguments, a node beyond the field too.
  auto sizes = vec<double>({1, 1, 1});
  filum_test::Outputs snap(sizes);
  EXPECT_EQ(bound_metric_gradations(pos2, edges({2, 3}), EDGE2, none, true, 0, 1.0, sizes), -2);
  EXPECT_EQ(bound_metric_gradations(pos2, edges({0, 1}), EDGE2, filum_test::ids({3}), true, 0,
                                    1.0, sizes), -4);
  EXPECT_TRUE(snap.unchanged());
  // Storage for the fixed nodes is the only allocation.
  auto const connect = edges({0, 1});
  auto const fixed = filum_test::ids({0});
  tavix::numera::testing::fail_allocation_at(1);
  EXPECT_EQ(bound_metric_gradations(pos2, connect, EDGE2, fixed, true, 0, 1.0, sizes), -199);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(snap.unchanged());
}
