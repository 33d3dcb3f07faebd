#include "line/detail/placement.h"

#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/snapshot.h"

using namespace tavix::filum::detail;
using filum_test::ids;
using filum_test::matrix;
using filum_test::vec;

namespace {

struct Placed {
  double total;
  int status;
  tavix::dense2D<double> pos;
  tavix::dense1D<double, 8> sizes, params;
};

Placed place2d(tavix::dense2D<double> const& pos, std::vector<unsigned> const& chain,
               std::vector<double> const& params, std::vector<double> const& sizes,
               bool force_even = false, unsigned nmin = 1, unsigned nmax = 1000000) {
  Placed r;
  r.status = 12345;
  r.total = place_line_nodes<2>(pos, ids(chain), vec(params), vec(sizes), force_even, nmin, nmax,
                                   r.pos, r.sizes, r.params, r.status);
  return r;
}

tavix::dense2D<double> segment10() { return matrix(2, {0, 0, 10, 0}); }

}  // namespace

TEST(PlacementCore, UniformSizesGiveEqualSteps) {
  Placed r = place2d(segment10(), {0, 1}, {0, 1}, {1, 1});
  EXPECT_EQ(r.status, placement_ok);
  EXPECT_DOUBLE_EQ(r.total, 10);
  ASSERT_EQ(r.pos.cols(), 9u);
  ASSERT_EQ(r.pos.rows(), 2u);
  for (unsigned j = 0; j < 9; ++j) {
    EXPECT_NEAR(r.pos(0, j), j + 1.0, 1e-12);
    EXPECT_EQ(r.pos(1, j), 0);
    EXPECT_DOUBLE_EQ(r.sizes[j], 1);
    EXPECT_NEAR(r.params[j], (j + 1) / 10.0, 1e-12);
  }
}

TEST(PlacementCore, GradedSizesFollowTheGeometricLaw) {
  Placed r = place2d(segment10(), {0, 1}, {}, {1, 3});
  EXPECT_NEAR(r.total, 5.49306, 1e-5);
  double const at[] = {1.0047, 2.2112, 3.6603, 5.4004, 7.4902};
  ASSERT_EQ(r.pos.cols(), 5u);
  EXPECT_TRUE(r.params.empty());
  for (unsigned j = 0; j < 5; ++j) {
    EXPECT_NEAR(r.pos(0, j), at[j], 1e-4);
    EXPECT_NEAR(r.sizes[j], std::pow(3.0, (j + 1) / 6.0), 1e-12);
  }
}

TEST(PlacementCore, CountRoundingAndBounds) {
  // A straight chain of length 4.6 under size 1 has a size-measured length of 4.6.
  auto const pos = matrix(2, {0, 0, 4.6, 0});
  struct Row {
    char const* name;
    bool even;
    unsigned nmin, nmax, nodes;
  } const rows[] = {
      {"plain rounding", false, 1, 100, 4},    // 21.16 is below 4 * 5
      {"even rounding", true, 1, 100, 3},      // 21.16 is not above 4 * 6: 4 elements
      {"odd bound made even", true, 1, 3, 3},  // 4 -> 3 -> 4
      {"least count raises", false, 7, 100, 6},
      {"greatest count lowers", false, 1, 2, 1},
      {"single element places nothing", false, 1, 1, 0},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    Placed r = place2d(pos, {0, 1}, {0, 1}, {1, 1}, row.even, row.nmin, row.nmax);
    EXPECT_EQ(r.status, placement_ok);
    EXPECT_EQ(r.pos.cols(), row.nodes);
    EXPECT_EQ(r.sizes.size(), row.nodes);
    EXPECT_EQ(r.params.size(), row.nodes);
    EXPECT_DOUBLE_EQ(r.total, 4.6);
  }
}

TEST(PlacementCore, DegenerateChains) {
  // All segments of zero length: every new node sits on the first node.
  auto const same = matrix(2, {2, 3, 2, 3, 2, 3});
  Placed r = place2d(same, {0, 1, 2}, {0, 0.5, 1}, {1, 1, 1}, false, 4, 10);
  EXPECT_EQ(r.total, 0);
  ASSERT_EQ(r.pos.cols(), 3u);
  for (unsigned j = 0; j < 3; ++j) {
    EXPECT_EQ(r.pos(0, j), 2);
    EXPECT_EQ(r.pos(1, j), 3);
    EXPECT_EQ(r.params[j], 0);
  }
  // A chain that folds back is measured along the chain.
  auto const fold = matrix(2, {0, 0, 3, 0});
  Placed f = place2d(fold, {0, 1, 0}, {0, 0.5, 1}, {1, 1, 1});
  EXPECT_DOUBLE_EQ(f.total, 6);
  ASSERT_EQ(f.pos.cols(), 5u);
  EXPECT_NEAR(f.pos(0, 3), 2, 1e-12);  // on the way back
  EXPECT_NEAR(f.params[3], 2.0 / 3, 1e-12);
}

TEST(PlacementCore, OutputsAreEmptiedAndRowsSet) {
  Placed r;
  r.pos = matrix(3, {9, 9, 9});
  r.sizes = vec<double>({7, 7});
  r.params = vec<double>({5});
  tavix::dense1D<double, 8> none;
  r.total = place_line_nodes<3>(matrix(3, {0, 0, 0, 0, 0, 3}), ids({0, 1}), none,
                                   vec<double>({1, 1}), false, 1, 100, r.pos, r.sizes, r.params);
  EXPECT_DOUBLE_EQ(r.total, 3);
  ASSERT_EQ(r.pos.rows(), 3u);
  ASSERT_EQ(r.pos.cols(), 2u);
  EXPECT_NEAR(r.pos(2, 0), 1, 1e-12);
  EXPECT_EQ(r.pos(0, 1), 0);
  EXPECT_EQ(r.sizes.size(), 2u);
  EXPECT_TRUE(r.params.empty());
}

TEST(PlacementCore, FailuresAreReportedWithEmptyOutputs) {
  // A count that cannot be allocated, one whose length overflowed, and NaN
  // coordinates with no finite greatest count: status, no partial line.
  unsigned const top = std::numeric_limits<unsigned>::max();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    char const* name;
    std::vector<double> coords, sizes;
  } const rows[] = {
      {"tiny sizes", {0, 0, 1, 0}, {1e-300, 1e-300}},
      {"overflowing length", {-1e308, 0, 1e308, 0}, {1e-300, 1e-300}},
      {"NaN coordinate", {0, 0, nan, 0}, {1, 1}},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    Placed r = place2d(matrix(2, row.coords), {0, 1}, {0, 1}, row.sizes, false, 1, top);
    EXPECT_EQ(r.status, placement_no_storage);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.pos.cols(), 0u);
    EXPECT_TRUE(r.sizes.empty());
    EXPECT_TRUE(r.params.empty());
  }
  // An even count above the largest unsigned value does not wrap to 0.
  Placed odd = place2d(segment10(), {0, 1}, {0, 1}, {1, 1}, true, top, top);
  EXPECT_EQ(odd.status, placement_no_storage);
}

TEST(PlacementCore, UnboundedCountBeyondUnsignedIsNoCount) {
  // Sizes of 1e-300 on a unit segment ask for 1e300 elements. With no finite
  // greatest count that is no count at all: refused before any storage for
  // nodes is sought (four billion nodes would fit in some machines' memory),
  // on any machine. A finite greatest count still brings it down.
  unsigned const top = std::numeric_limits<unsigned>::max();
  for (bool even : {false, true}) {
    SCOPED_TRACE(even);
    auto const pos = matrix(2, {0, 0, 1, 0});
    auto const chain = ids({0, 1});
    auto const params = vec<double>({0, 1});
    auto const sizes = vec<double>({1e-300, 1e-300});
    // What a call that places no node takes: the working abscissae.
    Placed none, r;
    tavix::numera::testing::reset_allocation_counters();
    place_line_nodes<2>(pos, chain, params, sizes, false, 1, 1, none.pos, none.sizes,
                           none.params, none.status);
    std::uint64_t const working = tavix::numera::testing::allocation_count();
    tavix::numera::testing::reset_allocation_counters();
    r.total = place_line_nodes<2>(pos, chain, params, sizes, even, 1, top, r.pos, r.sizes,
                                     r.params, r.status);
    EXPECT_EQ(tavix::numera::testing::allocation_count(), working) << "no storage for nodes";
    EXPECT_EQ(r.status, placement_no_storage);
    EXPECT_EQ(r.pos.cols(), 0u);
    Placed bounded =
        place2d(matrix(2, {0, 0, 1, 0}), {0, 1}, {0, 1}, {1e-300, 1e-300}, even, 1, 1000);
    EXPECT_EQ(bounded.status, placement_ok);
    EXPECT_EQ(bounded.pos.cols(), 999u);
  }
}

TEST(PlacementCore, AllocationFailureAtEachStep) {
  auto const pos = segment10();
  auto const chain = ids({0, 1});
  auto const params = vec<double>({0, 1});
  auto const sizes = vec<double>({1, 1});
  for (std::uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    tavix::dense2D<double> new_pos;
    tavix::dense1D<double, 8> new_sizes, new_params;
    int status = 1;
    tavix::numera::testing::fail_allocation_at(k);
    double const total = place_line_nodes<2>(pos, chain, params, sizes, false, 1, 100, new_pos,
                                                new_sizes, new_params, status);
    bool const reached = tavix::numera::testing::allocation_count() >= k;
    tavix::numera::testing::fail_allocation_at(0);
    if (!reached) {
      EXPECT_EQ(status, placement_ok);
      EXPECT_EQ(new_pos.cols(), 9u);
      break;
    }
    EXPECT_EQ(status, placement_no_storage);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(new_pos.cols(), 0u);
    EXPECT_TRUE(new_sizes.empty());
    EXPECT_TRUE(new_params.empty());
  }
}

TEST(PlacementCore, AllocatesOnlyUpFront) {
  // Storage is taken once per output and once for the abscissae, whatever the
  // number of nodes.
  auto const chain = ids({0, 1});
  auto const params = vec<double>({0, 1});
  auto const sizes = vec<double>({1, 1});
  std::uint64_t counts[2];
  double const lengths[] = {10, 100000};
  for (int i = 0; i < 2; ++i) {
    auto const pos = matrix(2, {0, 0, lengths[i], 0});
    tavix::dense2D<double> new_pos;
    tavix::dense1D<double, 8> new_sizes, new_params;
    tavix::numera::testing::reset_allocation_counters();
    place_line_nodes<2>(pos, chain, params, sizes, false, 1, 1000000, new_pos, new_sizes,
                           new_params);
    counts[i] = tavix::numera::testing::allocation_count();
  }
  EXPECT_EQ(counts[0], counts[1]);
}

TEST(PlacementCore, IsotropicMetricsReproduceSizes) {
  // Metrics (1/h^2) I give the nodes of sizes h, and the metric of each new
  // node is the isotropic metric of its size.
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    std::size_t const rows = dim == 2 ? 3 : 6;
    tavix::dense2D<double> metrics(rows, 2, 0.0);
    for (int c = 0; c < 2; ++c) {
      double const h = c == 0 ? 1 : 3;
      metrics(0, c) = metrics(2, c) = 1 / (h * h);
      if (dim == 3) metrics(5, c) = 1 / (h * h);
    }
    tavix::dense2D<double> pos(dim, 2, 0.0);
    pos(dim - 1, 1) = 10;  // along y in 2D, along z in 3D
    tavix::dense2D<double> new_pos, new_metrics;
    tavix::dense1D<double, 8> new_params;
    int status = 1;
    double const total =
        dim == 2 ? place_line_nodes<2>(pos, ids({0, 1}), vec<double>({0, 1}), metrics, false,
                                            1, 100, new_pos, new_metrics, new_params, status)
                 : place_line_nodes<3>(pos, ids({0, 1}), vec<double>({0, 1}), metrics, false,
                                            1, 100, new_pos, new_metrics, new_params, status);
    EXPECT_EQ(status, placement_ok);
    EXPECT_NEAR(total, 5.49306, 1e-5);
    double const at[] = {1.0047, 2.2112, 3.6603, 5.4004, 7.4902};
    ASSERT_EQ(new_pos.cols(), 5u);
    ASSERT_EQ(new_metrics.rows(), rows);
    ASSERT_EQ(new_metrics.cols(), 5u);
    for (unsigned j = 0; j < 5; ++j) {
      EXPECT_NEAR(new_pos(dim - 1, j), at[j], 1e-4);
      double const h = std::pow(3.0, (j + 1) / 6.0);
      EXPECT_NEAR(new_metrics(0, j), 1 / (h * h), 1e-9);
      EXPECT_NEAR(new_metrics(1, j), 0, 1e-12);
      EXPECT_NEAR(new_params[j], at[j] / 10, 1e-5);
    }
  }
}

TEST(PlacementCore, AnisotropicMetricReadsTheSegmentDirection) {
  // Size 0.5 along x and 1 along y: a unit segment along x gets 2 elements,
  // one along y gets 1.
  auto const metrics = matrix(3, {4, 0, 1, 4, 0, 1});
  tavix::dense2D<double> new_pos, new_metrics;
  tavix::dense1D<double, 8> new_params;
  EXPECT_DOUBLE_EQ(
      place_line_nodes<2>(matrix(2, {0, 0, 1, 0}), ids({0, 1}), vec<double>({0, 1}), metrics,
                               false, 1, 100, new_pos, new_metrics, new_params),
      2);
  EXPECT_EQ(new_pos.cols(), 1u);
  EXPECT_DOUBLE_EQ(
      place_line_nodes<2>(matrix(2, {0, 0, 0, 1}), ids({0, 1}), vec<double>({0, 1}), metrics,
                               false, 1, 100, new_pos, new_metrics, new_params),
      1);
  EXPECT_EQ(new_pos.cols(), 0u);
}

TEST(PlacementCore, UnpreparableMetricPairDropsTheWholeLine) {
  // The second metric is indefinite: the segment can be measured along x but
  // the pair cannot be interpolated; nodes already placed are dropped.
  auto const metrics = matrix(3, {1, 0, 1, 1, 0, 1, 1, 0, -1});
  tavix::dense2D<double> new_pos, new_metrics;
  tavix::dense1D<double, 8> new_params;
  int status = 0;
  double const total = place_line_nodes<2>(matrix(2, {0, 0, 3, 0, 6, 0}), ids({0, 1, 2}),
                                                vec<double>({0, 0.5, 1}), metrics, false, 1, 100,
                                                new_pos, new_metrics, new_params, status);
  EXPECT_EQ(status, placement_bad_metric_pair);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(new_pos.cols(), 0u);
  EXPECT_EQ(new_metrics.cols(), 0u);
  EXPECT_TRUE(new_params.empty());
}

TEST(PlacementCore, AnisotropicLengthThatCannotBeMeasured) {
  // A metric form that overflows or is NaN is no free segment: the chain has
  // no count, as with sizes. A metric that prescribes nothing along the
  // segment still measures 0 there.
  unsigned const top = std::numeric_limits<unsigned>::max();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    char const* name;
    std::vector<double> coords, metrics;
    int status;
    std::size_t nodes;
  } const rows[] = {
      {"segment longer than a double", {-1e308, 0, 1e308, 0}, {1, 0, 1, 1, 0, 1},
       placement_no_storage, 0},
      {"form overflows", {0, 0, 1e200, 0}, {1, 0, 1, 1, 0, 1}, placement_no_storage, 0},
      {"NaN coordinate", {0, 0, nan, 0}, {1, 0, 1, 1, 0, 1}, placement_no_storage, 0},
      {"nothing prescribed along the segment", {0, 0, 1e200, 0}, {0, 0, 1, 1, 0, 1}, placement_ok,
       0},
      {"plain segment", {0, 0, 3, 0}, {1, 0, 1, 1, 0, 1}, placement_ok, 2},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    tavix::dense2D<double> new_pos, new_metrics;
    tavix::dense1D<double, 8> new_params;
    int status = 12345;
    place_line_nodes<2>(matrix(2, row.coords), ids({0, 1}), vec<double>({0, 1}),
                             matrix(3, row.metrics), false, 1, top, new_pos, new_metrics,
                             new_params, status);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(new_pos.cols(), row.nodes);
    EXPECT_EQ(new_metrics.cols(), row.nodes);
  }
}
