#include <filum.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cmath>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"
#include "metric/detail/metric_generation.h"

using namespace tavix::filum;
using filum_test::edges;
using filum_test::matrix;

namespace {

void expect_column(tavix::dense2D<double> const& m, std::size_t j, std::vector<double> const& v,
                   double tol = 1e-14) {
  for (std::size_t r = 0; r < v.size(); ++r)
    EXPECT_NEAR(m(r, j), v[r], tol * (1 + std::fabs(v[r]))) << "row " << r;
}

// Size that the packed 3D metric M asks for along the unit vector u.
double size_along(tavix::dense2D<double> const& M, std::size_t j, double x, double y, double z) {
  double const* m = M.col(j);
  double const q = m[0] * x * x + 2 * m[1] * x * y + m[2] * y * y + 2 * m[3] * x * z +
                   2 * m[4] * y * z + m[5] * z * z;
  return 1 / std::sqrt(q);
}

}  // namespace

TEST(OrthonormalFrame, AxisRuleAndHint) {
  double t[3] = {0, 0, 2}, a[3] = {0, 0, 0}, b[3];
  detail::orthonormal_frame(t, a, b);
  EXPECT_EQ(t[2], 1);
  EXPECT_EQ(a[0], 1); EXPECT_EQ(a[1], 0); EXPECT_EQ(a[2], 0);
  EXPECT_EQ(b[0], 0); EXPECT_EQ(b[1], 1); EXPECT_EQ(b[2], 0);
  // A hint is kept in the plane it spans with t, made perpendicular to t.
  double t2[3] = {1, 0, 0}, a2[3] = {1, 1, 0}, b2[3];
  detail::orthonormal_frame(t2, a2, b2);
  EXPECT_NEAR(a2[0], 0, 1e-16); EXPECT_NEAR(a2[1], 1, 1e-16); EXPECT_NEAR(a2[2], 0, 1e-16);
  EXPECT_NEAR(b2[2], 1, 1e-16);
  // A zero direction becomes the x axis.
  double t3[3] = {0, 0, 0}, a3[3] = {0, 0, 0}, b3[3];
  detail::orthonormal_frame(t3, a3, b3);
  EXPECT_EQ(t3[0], 1);
  EXPECT_EQ(a3[1], 1);
  EXPECT_EQ(b3[2], 1);

  tavix::dense2D<unsigned int> c(2, 3, 1u);
  c(1, 1) = 8;
  EXPECT_EQ(detail::max_node_id(c), 8u);
  EXPECT_EQ(detail::max_node_id(c.sub_matrix(0, 2, 2, 1)), 1u);  // the view only
}

TEST(MetricsGenDirections, BuildsAndMerges) {
  auto const dirs = matrix(2, {1, 0, 0, 2});
  tavix::dense2D<double> metrics;
  ASSERT_EQ(metrics_gen_aniso2d(dirs, filum_test::ids({0}), 2, 0.5, metrics), 0);
  ASSERT_EQ(metrics.rows(), 3u);
  ASSERT_EQ(metrics.cols(), 1u);
  expect_column(metrics, 0, {0.25, 0, 4});
  // Node 1 gets its column; a longer direction divides both sizes by its
  // length. A second call on node 0 keeps the smaller size in each direction.
  ASSERT_EQ(metrics_gen_aniso2d(dirs, filum_test::ids({1, 0}), 1, 1, metrics), 0);
  ASSERT_EQ(metrics.cols(), 2u);
  expect_column(metrics, 1, {4, 0, 4});
  expect_column(metrics, 0, {1, 0, 4});
}

TEST(MetricsGenEdges, SizesAcrossEdges) {
  auto const pos = matrix(2, {0, 0, 2, 0});
  struct Row { double normal_size; double across; } const rows[] = {
      {0, 0.25}, {-0.5, 1}, {0.1, 100}};
  for (auto const& r : rows) {
    SCOPED_TRACE(r.normal_size);
    tavix::dense2D<double> metrics;
    ASSERT_EQ(metrics_gen_aniso2d(pos, edges({0, 1}), r.normal_size, metrics), 0);
    ASSERT_EQ(metrics.cols(), 2u);
    expect_column(metrics, 0, {0.25, 0, r.across});
    expect_column(metrics, 1, {0.25, 0, r.across});
  }
  // 3D: every normal direction gets the size across; a zero-length edge adds
  // nothing and existing columns beyond the nodes stay.
  auto const pos3 = matrix(3, {0, 0, 0, 0, 0, 2, 0, 0, 2});
  tavix::dense2D<double> m3(6, 4, 0.0);
  m3(0, 3) = 9;
  ASSERT_EQ(metrics_gen_aniso3d(pos3, edges({0, 1, 1, 2}), -0.5, m3), 0);
  ASSERT_EQ(m3.cols(), 4u);
  expect_column(m3, 0, {1, 0, 1, 0, 0, 0.25});
  expect_column(m3, 1, {1, 0, 1, 0, 0, 0.25});
  expect_column(m3, 2, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(m3(0, 3), 9);
}

TEST(MetricsGenEdges, BendingPlane) {
  // Corner at node 1: the bending plane is z = 0.
  auto const pos = matrix(3, {0, 0, 0, 1, 0, 0, 1, 1, 0});
  tavix::dense2D<double> metrics;
  ASSERT_EQ(metrics_gen_aniso3d(pos, edges({0, 1, 1, 2}), 0.1, 0.3, metrics), 0);
  ASSERT_EQ(metrics.cols(), 3u);
  // Node 1 merges both edges: along x and y the smaller of 1 (edge length)
  // and 0.1 (normal size in the plane), along z the binormal size.
  EXPECT_NEAR(size_along(metrics, 1, 1, 0, 0), 0.1, 1e-12);
  EXPECT_NEAR(size_along(metrics, 1, 0, 1, 0), 0.1, 1e-12);
  EXPECT_NEAR(size_along(metrics, 1, 0, 0, 1), 0.3, 1e-12);
  // The ends of the line have no neighbour: the normal size all around.
  EXPECT_NEAR(size_along(metrics, 0, 1, 0, 0), 1, 1e-12);
  EXPECT_NEAR(size_along(metrics, 0, 0, 1, 0), 0.1, 1e-12);
  EXPECT_NEAR(size_along(metrics, 0, 0, 0, 1), 0.1, 1e-12);

  // A straight line of equal edges: no bend, the binormal size has no effect.
  auto const straight = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0});
  tavix::dense2D<double> a, b;
  ASSERT_EQ(metrics_gen_aniso3d(straight, edges({0, 1, 1, 2}), 0.1, 0.3, a), 0);
  ASSERT_EQ(metrics_gen_aniso3d(straight, edges({0, 1, 1, 2}), 0.1, b), 0);
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t r = 0; r < 6; ++r) EXPECT_NEAR(a(r, j), b(r, j), 1e-12);

  // Collinear edges of unequal length count as a bend, with the frame of the
  // axis rule: normal size along y, binormal size along z at node 1.
  auto const uneven = matrix(3, {0, 0, 0, 1, 0, 0, 3, 0, 0});
  tavix::dense2D<double> c;
  ASSERT_EQ(metrics_gen_aniso3d(uneven, edges({0, 1, 1, 2}), 0.1, 0.3, c), 0);
  EXPECT_NEAR(size_along(c, 1, 0, 1, 0), 0.1, 1e-12);
  EXPECT_NEAR(size_along(c, 1, 0, 0, 1), 0.3, 1e-12);

  // Relative readings: the sign of normal_size selects them for the binormal.
  tavix::dense2D<double> d;
  ASSERT_EQ(metrics_gen_aniso3d(pos, edges({0, 1, 1, 2}), -0.5, -0.25, d), 0);
  EXPECT_NEAR(size_along(d, 1, 0, 0, 1), 0.25, 1e-12);
  tavix::dense2D<double> e;
  ASSERT_EQ(metrics_gen_aniso3d(pos, edges({0, 1, 1, 2}), 0.5, -0.25, e), 0);
  EXPECT_NEAR(size_along(e, 1, 0, 0, 1), 0.25, 1e-12);  // absolute |s2|
  tavix::dense2D<double> f;
  ASSERT_EQ(metrics_gen_aniso3d(pos, edges({0, 1, 1, 2}), 0.5, 0, f), 0);
  EXPECT_NEAR(size_along(f, 1, 0, 0, 1), 1, 1e-12);  // the edge length
}

TEST(MetricsGen, StatusesInCheckOrder) {
  auto const dirs = matrix(2, {1, 0, 0, 1});
  auto const dirs3 = matrix(3, {1, 0, 0});
  tavix::dense2D<double> metrics(3, 1, 2.0), metrics6(6, 1, 2.0);
  filum_test::Outputs snap(metrics, metrics6);
  auto const ids = filum_test::ids({0, 1});
  auto const far = filum_test::ids({2});
  EXPECT_EQ(metrics_gen_aniso2d(dirs3, ids, 1, 1, metrics), -1);
  EXPECT_EQ(metrics_gen_aniso2d(dirs, far, 0, 1, metrics), -2);
  EXPECT_EQ(metrics_gen_aniso2d(dirs, ids, 0, 0, metrics), -3);
  EXPECT_EQ(metrics_gen_aniso2d(dirs, ids, NAN, 1, metrics), -3);
  EXPECT_EQ(metrics_gen_aniso2d(dirs, ids, 1, -1, metrics6), -4);
  EXPECT_EQ(metrics_gen_aniso2d(dirs, ids, 1, 1, metrics6), -5);
  EXPECT_EQ(metrics_gen_aniso2d(dirs3, tavix::dense1D<unsigned int, 8>(), 1, 1, metrics), 0);

  auto const pos1 = matrix(1, {0, 1});
  auto const pos2 = matrix(2, {0, 0, 1, 0});
  auto const pos3 = matrix(3, {0, 0, 0, 1, 0, 0});
  tavix::dense2D<unsigned int> three_rows(3, 1, 0u);
  auto const e01 = edges({0, 1}), e02 = edges({0, 2});
  EXPECT_EQ(metrics_gen_aniso2d(pos1, e01, 0, metrics), -1);
  EXPECT_EQ(metrics_gen_aniso2d(pos2, three_rows, 0, metrics), -2);
  EXPECT_EQ(metrics_gen_aniso2d(pos2, e02, 0, metrics), -2);  // node equal to the column count
  EXPECT_EQ(metrics_gen_aniso2d(pos2, e01, 0, metrics6), -4);
  EXPECT_EQ(metrics_gen_aniso3d(pos2, e01, 0, metrics6), -1);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, three_rows, 0, metrics6), -2);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, e02, 0, metrics6), -2);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, e01, 0, metrics), -4);
  EXPECT_EQ(metrics_gen_aniso3d(pos2, e01, 0, 0, metrics6), -1);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, three_rows, 0, 0, metrics6), -2);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, e02, 0, 0, metrics6), -2);
  EXPECT_EQ(metrics_gen_aniso3d(pos3, e01, 0, 0, metrics), -4);
  // Nothing to do comes before every check.
  tavix::dense2D<unsigned int> none(2, 0);
  EXPECT_EQ(metrics_gen_aniso3d(pos1, none, 0, 0, metrics), 0);
  EXPECT_TRUE(snap.unchanged());
}

TEST(MetricsGen, StorageFailures) {
  auto const pos3 = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0});
  auto const e = edges({0, 1, 1, 2});
  // Whichever allocation fails, the call reports it and `metrics` (which
  // must grow) is as it was.
  for (int form = 0; form < 2; ++form) {
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE(k);
      tavix::dense2D<double> metrics(6, 1, 0.0);
      filum_test::Outputs snap(metrics);
      tavix::numera::testing::fail_allocation_at(k);
      int const s = form == 0 ? metrics_gen_aniso3d(pos3, e, 0.1, 0.2, metrics)
                              : metrics_gen_aniso3d(pos3, e, 0.1, metrics);
      tavix::numera::testing::fail_allocation_at(0);
      if (s == 0) break;
      EXPECT_EQ(s, -199) << form;
      EXPECT_TRUE(snap.unchanged());
      ASSERT_LT(k, 20u);
    }
  }
}
