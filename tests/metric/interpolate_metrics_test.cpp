/*
 * Checks interpolation between known nodes on a line, for scalar sizes and for packed metrics of 3
 * or 6 rows with one column per node. Parameters, node values and targets go in; the output
 * receives one entry or column per target, and the status is 0 on success or negative on refusal.
 * Tests of refusals and failed allocations snapshot the output first and then require it
 * unchanged, so each snapshot must precede the calls it guards.
 */
#include <filum.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cmath>
#include <vector>

#include "common/snapshot.h"

using tavix::filum::interpolate_metrics;
using filum_test::matrix;
using filum_test::vec;

namespace {
tavix::dense1D<double, 8> dvec(std::vector<double> const& v) { return vec<double>(v); }
}  // namespace

// Sizes vary linearly between nodes: with 1 and 3 on [0, 1], target 0.25 gives 1 + 0.25 * 2 = 1.5.
// In the last row 1.5 gives 10 + 0.5 * 30 = 25, then 0.5 gives 10 - 0.5 * 30 = -5. Descending
// targets are thus accepted here, while the metric form refuses them with -3.
TEST(InterpolateSizes, SearchAndFractions) {
  struct Row {
    std::vector<double> params, sizes, targets, expected;
  } const rows[] = {
      {{0, 1}, {1, 3}, {0, 0.25, 1}, {1, 1.5, 3}},
      {{0, 1}, {1, 3}, {-1, 2}, {1, 3}},                   // below the first, above the last
      {{0, 0, 1}, {5, 7, 9}, {0, 0.5}, {5, 8}},            // repeated: the first of them
      {{0, 0.5, 0.5, 1}, {1, 2, 4, 6}, {0.5, 0.75}, {2, 5}},
      {{0, 1e-13, 1}, {1, 2, 3}, {1e-13}, {1}},           // closer than 1e-12: one point
      {{0, 1, 2}, {0, 10, 40}, {1.5, 0.5}, {25, -5}},      // searched from the predecessor:
  };                                                       // 0.5 extrapolates on [1, 2]
  for (auto const& r : rows) {
    SCOPED_TRACE(r.targets[0]);
    // Starts empty for each row, so the size checked below comes from the call alone.
    tavix::dense1D<double, 8> out;
    ASSERT_EQ(interpolate_metrics(dvec(r.params), dvec(r.sizes), dvec(r.targets), out), 0);
    ASSERT_EQ(out.size(), r.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], r.expected[i]) << i;
  }
  // A longer output keeps its extra entries.
  auto out = dvec({9, 9, 9});
  ASSERT_EQ(interpolate_metrics(dvec({0, 1}), dvec({1, 3}), dvec({0.5}), out), 0);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 9);
}

TEST(InterpolateSizes, Rejections) {
  // One entry is fewer than the targets of the failing calls below, so growing the output before
  // refusing would show in the snapshot.
  auto out = dvec({4});
  filum_test::Outputs snap(out);
  EXPECT_EQ(interpolate_metrics(dvec({0, 1}), dvec({1}), dvec({0.5}), out), -1);
  EXPECT_EQ(interpolate_metrics(dvec({}), dvec({}), dvec({0.5, 0.7}), out), -1);
  EXPECT_TRUE(snap.unchanged());
  // Having no known nodes is an error only when there are targets to serve.
  EXPECT_EQ(interpolate_metrics(dvec({}), dvec({}), dvec({}), out), 0);
  EXPECT_TRUE(snap.unchanged());

  // Built before the failure is armed, so that the first allocation to fail is one made inside the
  // call. The output has to grow from 1 to 3 entries.
  auto const p = dvec({0, 1}), s = dvec({1, 3}), t = dvec({0.1, 0.2, 0.3});
  tavix::numera::testing::fail_allocation_at(1);
  EXPECT_EQ(interpolate_metrics(p, s, t, out), -199);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(snap.unchanged());
}

TEST(InterpolateMetrics, AlongCommonDirections) {
  auto const params = dvec({0, 1});
  // Along x the sizes are 1 and 4, so halfway the size is 2.5 and the metric entry 1 / 6.25 =
  // 0.16. Averaging the entries themselves would give about 0.53.
  auto const metrics = matrix(3, {1, 0, 1, 1.0 / 16, 0, 1});
  tavix::dense2D<double> out;
  ASSERT_EQ(interpolate_metrics(params, metrics, dvec({0.5}), out), 0);
  ASSERT_EQ(out.rows(), 3u);
  ASSERT_EQ(out.cols(), 1u);
  EXPECT_DOUBLE_EQ(out(0, 0), 0.16);
  EXPECT_NEAR(out(1, 0), 0, 1e-17);
  EXPECT_DOUBLE_EQ(out(2, 0), 1);

  // Ends copy the node columns bit for bit; beyond the ends too.
  auto const general = matrix(6, {4, 1, 3, 0.5, -1, 2, 1, 0.2, 5, 0, 0.3, 0.5});
  tavix::dense2D<double> out3;
  // 1e-13 is close enough to 0 to count as the first node, so three targets copy column 0 and two
  // copy column 1.
  ASSERT_EQ(interpolate_metrics(params, general, dvec({-1, 0, 1e-13, 1, 5}), out3), 0);
  ASSERT_EQ(out3.rows(), 6u);
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_EQ(out3(r, 0), general(r, 0));
    EXPECT_EQ(out3(r, 1), general(r, 0));
    EXPECT_EQ(out3(r, 2), general(r, 0));
    EXPECT_EQ(out3(r, 3), general(r, 1));
    EXPECT_EQ(out3(r, 4), general(r, 1));
  }

  // Several targets in one interval and then the next give what each gives
  // alone.
  auto const three = dvec({0, 1, 2});
  auto const fields = matrix(3, {1, 0, 1, 2, 0.5, 1, 0.25, 0, 4});
  auto const targets = dvec({0.2, 0.7, 1.5});
  tavix::dense2D<double> all;
  // 0.2 and 0.7 share the interval [0, 1] and 1.5 lies in the next. The comparison is exact, so
  // nothing carried from one target to the next may alter a result.
  ASSERT_EQ(interpolate_metrics(three, fields, targets, all), 0);
  for (std::size_t i = 0; i < 3; ++i) {
    tavix::dense2D<double> one;
    ASSERT_EQ(interpolate_metrics(three, fields, dvec({targets[i]}), one), 0);
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(all(r, i), one(r, 0)) << i;
  }

  // A pair that cannot be interpolated gives the zero metric; a wider output
  // keeps its extra columns.
  auto const bad = matrix(3, {1, 0, 1, 1, 0, -1});
  tavix::dense2D<double> wide(3, 3, 7.0);
  // The second metric is indefinite, yet the status stays 0: a caller can recognise the failed
  // pair only by its zero column.
  ASSERT_EQ(interpolate_metrics(params, bad, dvec({0.5}), wide), 0);
  EXPECT_EQ(wide.cols(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(wide(r, 0), 0);
    EXPECT_EQ(wide(r, 2), 7);
  }
}

TEST(InterpolateMetrics, StatusesInCheckOrder) {
  auto const m3 = matrix(3, {1, 0, 1, 1, 0, 1});
  auto const m4 = matrix(4, {1, 0, 1, 0, 1, 0, 1, 0});
  auto const m6 = matrix(6, {1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1});
  struct Row {
    int expected;
    std::vector<double> params;
    // Held by reference, so the matrices must be declared before the table and outlive it.
    tavix::dense2D<double> const& metrics;
    std::vector<double> targets;
    std::size_t out_rows;
  } const rows[] = {
      {-1, {0}, m4, {0.5, 0.2}, 3},        // column count first
      {-1, {1, 0}, m4, {0.5, 0.2}, 3},     // then the order of params
      {-2, {0, 1}, m4, {0.5, 0.2}, 3},
      {-3, {0, 1}, m6, {0.5, 0.2}, 3},
      {-4, {0, 1}, m6, {0.2, 0.5}, 3},     // a non-empty 3-row output for 6-row metrics
      {-4, {0, 1}, m3, {0.2}, 6},
  };
  // Most rows break several rules at once, and the expected status shows which is tested first.
  // The third has 4-row metrics, descending targets and a 3-row output, and gets -2.
  for (auto const& r : rows) {
    SCOPED_TRACE(r.expected);
    tavix::dense2D<double> out(r.out_rows, 2, 5.0);
    filum_test::Outputs snap(out);
    EXPECT_EQ(interpolate_metrics(dvec(r.params), r.metrics, dvec(r.targets), out), r.expected);
    EXPECT_TRUE(snap.unchanged());
  }
  tavix::dense2D<double> out(3, 1, 5.0);
  filum_test::Outputs snap(out);
  // Rows, target order and output all agree here, so this -1 comes from the missing nodes alone.
  // The calls below show that it ranks after -2, -3 and -4.
  EXPECT_EQ(interpolate_metrics(dvec({}), tavix::dense2D<double>(3, 0), dvec({0.5}), out), -1);
  EXPECT_TRUE(snap.unchanged());
  // Without known nodes the listed checks still come first.
  EXPECT_EQ(interpolate_metrics(dvec({}), tavix::dense2D<double>(4, 0), dvec({0.5}), out), -2);
  EXPECT_EQ(interpolate_metrics(dvec({}), tavix::dense2D<double>(3, 0), dvec({0.5, 0.2}), out), -3);
  EXPECT_EQ(interpolate_metrics(dvec({}), tavix::dense2D<double>(6, 0), dvec({0.5}), out), -4);
  EXPECT_EQ(interpolate_metrics(dvec({}), tavix::dense2D<double>(), dvec({0.5}), out), -4);
  EXPECT_TRUE(snap.unchanged());

  // An empty output of other rows takes the rows of the metrics.
  tavix::dense2D<double> empty(3, 0);
  ASSERT_EQ(interpolate_metrics(dvec({0, 1}), m6, dvec({0.5}), empty), 0);
  EXPECT_EQ(empty.rows(), 6u);
  EXPECT_EQ(empty.cols(), 1u);
  EXPECT_NEAR(empty(5, 0), 1, 1e-15);
  // Zero rows also count as empty, even with 4 columns, so the row check does not refuse this
  // output.
  tavix::dense2D<double> no_rows(0, 4);
  ASSERT_EQ(interpolate_metrics(dvec({0, 1}), m3, dvec({0.5, 0.6}), no_rows), 0);
  EXPECT_EQ(no_rows.rows(), 3u);
  EXPECT_NEAR(no_rows(2, 1), 1, 1e-15);

  auto const p = dvec({0, 1}), t = dvec({0.5});
  tavix::dense2D<double> grow(3, 0);
  filum_test::Outputs grow_snap(grow);
  tavix::numera::testing::fail_allocation_at(1);
  EXPECT_EQ(interpolate_metrics(p, m3, t, grow), -199);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(grow_snap.unchanged());
}
