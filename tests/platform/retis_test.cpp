/*
 * Checks index validation, metric validation, size clamping, the expansion of sizes into packed
 * metrics and the edge neighbour search, largely through tables of named rows. Flat lists fill the
 * matrices column by column, so an edge list reads as consecutive node pairs. The failure parts
 * first snapshot an output that already has contents, then arm the allocation switch, and finally
 * compare. That switch outlives a single call, so a guard object has to disarm it before the next
 * test starts.
 */
#include <gtest/gtest.h>
#include <tavix/retis.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::edges;
using filum_test::kInf;
using filum_test::kNaN;
using filum_test::kNone;

namespace {

using filum_test::ids;
using filum_test::matrix;
using filum_test::vec;
using tavix::dense2D;
using tavix::retis::EDGE2;

// The destructor also runs when a failed ASSERT returns early, so an armed sticky failure cannot
// leak into later tests.
struct alloc_guard {
  ~alloc_guard() { tavix::numera::testing::fail_allocation_at(0); }
};

TEST(CheckIDs, IndexVectorAndConnectivity) {
  // The bound is exclusive: with 3 nodes index 2 passes and 3 does not, while an empty list is
  // valid even for zero nodes.
  EXPECT_TRUE(tavix::retis::check_IDs(ids({}), 0));
  EXPECT_TRUE(tavix::retis::check_IDs(ids({0, 2}), 3));
  EXPECT_FALSE(tavix::retis::check_IDs(ids({0, 3}), 3));

  EXPECT_TRUE(tavix::retis::check_IDs(dense2D<unsigned int>(2, 0), EDGE2, 0));
  EXPECT_TRUE(tavix::retis::check_IDs(edges({0, 1, 1, 2}), EDGE2, 3));
  EXPECT_FALSE(tavix::retis::check_IDs(edges({0, 1, 1, 3}), EDGE2, 3));
  // Both indices are below 3, so only the element type can cause the rejection.
  EXPECT_FALSE(
      tavix::retis::check_IDs(edges({0, 1}), static_cast<tavix::retis::element_type>(4), 3));
  // Columns without two node rows cannot be edges.
  EXPECT_FALSE(tavix::retis::check_IDs(dense2D<unsigned int>(1, 2), EDGE2, 3));
  EXPECT_FALSE(tavix::retis::check_IDs(dense2D<unsigned int>(0, 2), EDGE2, 3));
  // Every entry is an index, inner-node rows included.
  dense2D<unsigned int> e3(3, 1, 0);
  EXPECT_TRUE(tavix::retis::check_IDs(e3, EDGE2, 1));
  e3(2, 0) = 99;
  EXPECT_FALSE(tavix::retis::check_IDs(e3, EDGE2, 1));
}

TEST(AreValidMetrics, Sizes) {
  struct Row {
    char const* name;
    double h;
    bool valid;
  };
  // A valid size is finite and strictly positive. DBL_MAX and the smallest subnormal therefore
  // pass, while -0.0 fails because it compares equal to zero.
  Row const rows[] = {{"one", 1.0, true},          {"no limit", DBL_MAX, true},
                      {"subnormal", 5e-324, true}, {"zero", 0.0, false},
                      {"minus zero", -0.0, false}, {"negative", -1.0, false},
                      {"NaN", kNaN, false},        {"+inf", kInf, false}};
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    // The size under test sits between two valid ones, so looking at just the first or last entry
    // would miss it.
    EXPECT_EQ(tavix::retis::are_valid_metrics(vec<double>({2.0, r.h, 3.0})), r.valid);
  }
  EXPECT_TRUE(tavix::retis::are_valid_metrics(vec<double>({})));
}

TEST(AreValidMetrics, Metrics) {
  struct Row {
    char const* name;
    std::size_t rows;
    std::vector<double> m;
    bool valid;
  };
  // Entries are packed as (m11, m12, m22, m13, m23, m33). The 2D indefinite row has determinant
  // 1*1 - 2*2 = -3. In the huge and tiny rows the plain products overflow or underflow (1e600,
  // 1e-400), so a determinant computed without scaling would misjudge them.
  Row const rows[] = {
      {"2d identity", 3, {1, 0, 1}, true},
      {"2d anisotropic", 3, {4, 1, 1}, true},
      {"2d indefinite", 3, {1, 2, 1}, false},
      {"2d singular", 3, {1, 1, 1}, false},
      {"2d negative", 3, {-1, 0, -1}, false},
      {"2d zero", 3, {0, 0, 0}, false},
      {"2d huge", 3, {1e300, 1e299, 1e300}, true},
      {"2d tiny", 3, {1e-200, 0, 1e-200}, true},
      {"2d NaN", 3, {1, kNaN, 1}, false},
      {"2d inf", 3, {kInf, 0, 1}, false},
      {"3d identity", 6, {1, 0, 1, 0, 0, 1}, true},
      // Both 2x2 leading minors positive, determinant negative.
      {"3d indefinite", 6, {2, 1, 2, 0, 2, 1}, false},
      {"3d negative corner", 6, {1, 0, 1, 0, 0, -1}, false},
      {"four rows", 4, {1, 0, 0, 1}, false},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<double> flat = r.m;
    // A valid first column makes sure that later columns are examined too.
    if (r.rows == 3) flat.insert(flat.begin(), {1, 0, 1});
    if (r.rows == 6) flat.insert(flat.begin(), {1, 0, 1, 0, 0, 1});
    EXPECT_EQ(tavix::retis::are_valid_metrics(matrix(r.rows, flat)), r.valid);
  }
  EXPECT_TRUE(tavix::retis::are_valid_metrics(dense2D<double>()));
}

TEST(BoundMetrics, ClampsIntoRange) {
  // DBL_MAX, a size without limit, is clamped to the upper bound like any larger value, and 1.0
  // lies inside the range and stays exact.
  auto h = vec<double>({0.1, 1.0, 5.0, DBL_MAX});
  EXPECT_EQ(tavix::retis::bound_metrics(h, 0.5, 2.0), 0);
  EXPECT_EQ(h[0], 0.5);
  EXPECT_EQ(h[1], 1.0);
  EXPECT_EQ(h[2], 2.0);
  EXPECT_EQ(h[3], 2.0);
}

TEST(MetricsIsoToAniso, DiagonalOfInverseSquares) {
  dense2D<double> m2, m3;
  auto h = vec<double>({0.5, 2.0});
  ASSERT_EQ(tavix::retis::metrics_iso_to_aniso2d(h, m2), 0);
  ASSERT_EQ(m2.rows(), 3u);
  ASSERT_EQ(m2.cols(), 2u);
  // A size h becomes 1/(h*h) on the diagonal: 0.5 gives 4 and 2.0 gives 0.25.
  EXPECT_EQ(m2(0, 0), 4.0);
  EXPECT_EQ(m2(1, 0), 0.0);
  EXPECT_EQ(m2(2, 1), 0.25);
  ASSERT_EQ(tavix::retis::metrics_iso_to_aniso3d(h, m3), 0);
  ASSERT_EQ(m3.rows(), 6u);
  std::vector<double> const expect = {0.25, 0, 0.25, 0, 0, 0.25};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(m3(k, 1), expect[k]) << k;

  alloc_guard guard;
  dense2D<double> out(1, 1, 7.0);
  filum_test::Outputs snap(out);
  tavix::numera::testing::fail_allocation_at(1, true);
  EXPECT_EQ(tavix::retis::metrics_iso_to_aniso2d(h, out), -199);
  EXPECT_TRUE(snap.unchanged());
}

// Entry k of the flat list belongs to edge k / 2: row 0 is the neighbour across its end node, row
// 1 the one across its start node.
void expect_neighbors(dense2D<unsigned int> const& nb, std::vector<unsigned int> const& expect) {
  ASSERT_EQ(nb.rows(), 2u);
  ASSERT_EQ(nb.cols(), expect.size() / 2);
  for (std::size_t k = 0; k < expect.size(); ++k)
    EXPECT_EQ(nb(k % 2, k / 2), expect[k]) << "edge " << k / 2 << " row " << k % 2;
}

TEST(GetNeighbors, ChainsBranchesAndLoops) {
  struct Row {
    char const* name;
    std::vector<unsigned> edges, expect;
  };
  // Close to the top of the 32-bit range: single precision would merge this value with its
  // successor, and a table indexed directly by node would be enormous.
  unsigned const big = 4000000000u;
  Row const rows[] = {
      {"mixed chain", {0, 1, 2, 1, 2, 3}, {1, kNone, 0, 2, kNone, 1}},
      {"node values above 2^24", {big, 7, 7, big + 1}, {1, kNone, kNone, 0}},
      // Node 1 is shared by four edges: across an end node the first edge
      // starting there, across a start node the first edge ending there.
      {"branch", {0, 1, 1, 2, 3, 1, 1, 4}, {1, kNone, kNone, 0, 1, kNone, kNone, 0}},
      // Only edges ending at node 1: fall back to the first other one.
      {"converging", {0, 1, 2, 1, 3, 1}, {1, kNone, 0, kNone, 0, kNone}},
      {"self loop", {5, 5}, {kNone, kNone}},
      {"closed triangle", {0, 1, 1, 2, 2, 0}, {1, 2, 2, 0, 0, 1}},
      {"empty", {}, {}},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    dense2D<unsigned int> nb;
    ASSERT_EQ(tavix::retis::get_neighbors(edges(r.edges), EDGE2, false, nb), 0);
    expect_neighbors(nb, r.expect);
  }
}

TEST(GetNeighbors, ReadsViewsAndKeepsOutputOnFailure) {
  // Edges as rows 1-2 of a 4-row block: ld larger than the row count.
  dense2D<unsigned int> block(4, 3, 0);
  unsigned const flat[] = {0, 1, 2, 1, 2, 3};
  // Rows 0 and 3 keep their zeros, so code that ignored the leading dimension would read them as
  // nodes.
  for (int k = 0; k < 6; ++k) block(1 + k % 2, k / 2) = flat[k];
  dense2D<unsigned int> nb;
  ASSERT_EQ(tavix::retis::get_neighbors(block.sub_matrix(1, 0, 2, 3), EDGE2, false, nb), 0);
  expect_neighbors(nb, {1, kNone, 0, 2, kNone, 1});

  dense2D<unsigned int> out(2, 1, 9u);
  filum_test::Outputs snap(out);
  EXPECT_EQ(tavix::retis::get_neighbors(dense2D<unsigned int>(1, 2), EDGE2, false, out), -1);
  EXPECT_TRUE(snap.unchanged());
  alloc_guard guard;
  dense2D<unsigned int> const chain = edges({0, 1, 1, 2});
  // Fail each allocation of the call in turn until it gets through.
  int k = 1;
  // Once k exceeds the number of allocations the call makes, nothing fails and the loop ends.
  // Leaving with k above 1 proves that at least one failure was really exercised.
  for (;; ++k) {
    SCOPED_TRACE(k);
    tavix::numera::testing::fail_allocation_at(k);
    int const status = tavix::retis::get_neighbors(chain, EDGE2, false, out);
    if (status == 0) break;
    ASSERT_EQ(status, -199);
    ASSERT_TRUE(snap.unchanged());
  }
  EXPECT_GT(k, 1);
  expect_neighbors(out, {1, kNone, kNone, 0});
}

}  // namespace
