/*
 * Checks the routines that turn node index lists into edge connectivity, split three-node elements
 * into edges, and insert inner nodes into edges. Connectivity is stored with one element per
 * column, and the conversions append columns after those already in the output. Expected results
 * are flat lists read column by column through one helper. Rejected and failed calls are compared
 * with snapshots, with allocation failures injected through a hook that has to be disarmed
 * afterwards.
 */
#include <filum.h>
#include <gtest/gtest.h>

#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

namespace {

using filum_test::ids;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::columns;
using tavix::dense2D;

::testing::AssertionResult holds(dense2D<unsigned int> const& c, std::size_t rows,
                                 std::vector<unsigned int> const& flat) {
  // The shape is compared first because the loop derives its row and column from positions in
  // flat. Entry k belongs to row k % rows and column k / rows, so with 3 rows entry 4 is c(1, 1).
  if (c.rows() != rows || c.cols() * rows != flat.size())
    return ::testing::AssertionFailure() << "shape " << c.rows() << " x " << c.cols();
  for (std::size_t k = 0; k < flat.size(); ++k)
    if (c(k % rows, k / rows) != flat[k])
      return ::testing::AssertionFailure() << "entry " << k << " is " << c(k % rows, k / rows);
  return ::testing::AssertionSuccess();
}

// Disarms the allocation hook on scope exit, so a fatal assertion that returns early from a test
// cannot leave failures armed for the next one.
struct alloc_guard {
  ~alloc_guard() { tavix::numera::testing::fail_allocation_at(0); }
};

TEST(IndicesToConnectE2, AppendsConsecutiveEdgesAfterExistingColumns) {
  dense2D<unsigned int> c;
  // Neighbouring indices share a node, so n indices give n - 1 edges: 7, 3, 9 becomes (7, 3) and
  // (3, 9).
  ASSERT_EQ(tavix::filum::indices_to_connectE2(ids({7, 3, 9}), c), 0);
  EXPECT_TRUE(holds(c, 2, {7, 3, 3, 9}));
  ASSERT_EQ(tavix::filum::indices_to_connectE2(ids({1, 2}), c), 0);
  EXPECT_TRUE(holds(c, 2, {7, 3, 3, 9, 1, 2}));
  // The index vector may be a view into a larger vector.
  auto const all = ids({0, 5, 6, 8});
  ASSERT_EQ(tavix::filum::indices_to_connectE2(all.sub_vector(1, 2), c), 0);
  EXPECT_TRUE(holds(c, 2, {7, 3, 3, 9, 1, 2, 5, 6}));
}

TEST(IndicesToConnectE3, EndNodesThenMiddleNode) {
  dense2D<unsigned int> c = columns(3, {9, 9, 9});
  // Elements overlap in their end nodes, so five indices give two elements. Along the line the
  // first is 1, 2, 3, but its column holds the ends before the middle: 1, 3, 2. This is why an
  // even number of indices is rejected below.
  ASSERT_EQ(tavix::filum::indices_to_connectE3(ids({1, 2, 3, 4, 5}), c), 0);
  EXPECT_TRUE(holds(c, 3, {9, 9, 9, 1, 3, 2, 3, 5, 4}));
}

TEST(E3To2E2, SplitsAtTheMiddleNode) {
  dense2D<unsigned int> c2 = columns(2, {0, 1});
  // The middle node is the third entry, so column (4, 6, 5) yields the edges (4, 5) and (5, 6), in
  // line order.
  ASSERT_EQ(tavix::filum::E3_to_2E2(columns(3, {4, 6, 5, 6, 8, 7}), c2), 0);
  EXPECT_TRUE(holds(c2, 2, {0, 1, 4, 5, 5, 6, 6, 7, 7, 8}));
}

TEST(Conversions, RejectionsAndNothingToDoLeaveTheOutput) {
  struct Row {
    char const* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    int (*call)(dense2D<unsigned int>&);
    int status;
  };
  Row const rows[] = {
      {"E2 empty indices",
       [](dense2D<unsigned int>& o) { return tavix::filum::indices_to_connectE2(ids({}), o); }, 0},
      {"E2 one index",
       [](dense2D<unsigned int>& o) { return tavix::filum::indices_to_connectE2(ids({4}), o); },
       -1},
      {"E2 into 3 rows",
       [](dense2D<unsigned int>& o) {
         return tavix::filum::indices_to_connectE2(ids({1, 2}), o);
       },
       -2},
      {"E3 empty indices",
       [](dense2D<unsigned int>& o) { return tavix::filum::indices_to_connectE3(ids({}), o); }, 0},
      {"E3 two indices",
       [](dense2D<unsigned int>& o) {
         return tavix::filum::indices_to_connectE3(ids({1, 2}), o);
       },
       -1},
      {"E3 four indices",
       [](dense2D<unsigned int>& o) {
         return tavix::filum::indices_to_connectE3(ids({1, 2, 3, 4}), o);
       },
       -1},
      {"E3toE2 no columns",
       [](dense2D<unsigned int>& o) {
         // This input also has the wrong row count, yet the status is 0: having no columns is
         // settled before the rows are checked.
         return tavix::filum::E3_to_2E2(dense2D<unsigned int>(2, 0), o);
       },
       0},
      {"E3toE2 2-row input",
       [](dense2D<unsigned int>& o) {
         return tavix::filum::E3_to_2E2(columns(2, {1, 2}), o);
       },
       -1},
      {"E3toE2 into 3 rows",
       [](dense2D<unsigned int>& o) {
         return tavix::filum::E3_to_2E2(columns(3, {1, 2, 3}), o);
       },
       -2},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    // Three rows suit the E3 output but not the E2 output. The E2 rows expecting 0 or -1 therefore
    // also show that the input is judged before the output's shape, which gives -2.
    dense2D<unsigned int> out = columns(3, {1, 2, 3});
    Outputs snap(out);
    EXPECT_EQ(r.call(out), r.status);
    EXPECT_TRUE(snap.unchanged());
  }
}

TEST(Conversions, AllocationFailureLeavesOutputs) {
  alloc_guard guard;
  auto const line = ids({1, 2, 3, 4, 5});
  dense2D<unsigned int> const e3 = columns(3, {4, 6, 5});
  dense2D<unsigned int> c2 = columns(2, {0, 1}), c3 = columns(3, {0, 1, 2});
  Outputs snap(c2, c3);
  // The persistent form is needed because one arming has to cover all three calls.
  tavix::numera::testing::fail_allocation_at(1, true);
  EXPECT_EQ(tavix::filum::indices_to_connectE2(line, c2), -199);
  EXPECT_EQ(tavix::filum::indices_to_connectE3(line, c3), -199);
  EXPECT_EQ(tavix::filum::E3_to_2E2(e3, c2), -199);
  EXPECT_TRUE(snap.unchanged());
}

TEST(ConvertE2, InsertsEvenlySpacedNodesPerEdge) {
  // p = 3 nodes; edges (0, 1) and (2, 1); 2 inner nodes each.
  dense2D<double> pos = matrix(2, {0, 0, 3, 0, 3, 6});
  dense2D<unsigned int> c = columns(2, {0, 1, 2, 1});
  // New nodes are numbered from the old node count, edge by edge, and run from an edge's first
  // node to its second. Edge (0, 1) gets nodes 3 and 4 at (1, 0) and (2, 0); edge (2, 1) starts at
  // (3, 6) and gets nodes 5 and 6 at (3, 4) and (3, 2). The end nodes stay in the first two rows
  // of c.
  ASSERT_EQ(tavix::filum::convert_E2(pos, c, 2), 0);
  EXPECT_TRUE(holds(c, 4, {0, 1, 3, 4, 2, 1, 5, 6}));
  std::vector<double> const expect = {0, 0, 3, 0, 3, 6, 1, 0, 2, 0, 3, 4, 3, 2};
  ASSERT_EQ(pos.cols(), 7u);
  for (std::size_t k = 0; k < expect.size(); ++k)
    EXPECT_DOUBLE_EQ(pos(k % 2, k / 2), expect[k]) << k;

  dense2D<double> pos3 = matrix(3, {0, 0, 0, 2, 4, 6});
  dense2D<unsigned int> c3 = columns(2, {0, 1});
  ASSERT_EQ(tavix::filum::convert_E2(pos3, c3, 1), 0);
  EXPECT_TRUE(holds(c3, 3, {0, 1, 2}));
  EXPECT_EQ(pos3(0, 2), 1);
  EXPECT_EQ(pos3(1, 2), 2);
  EXPECT_EQ(pos3(2, 2), 3);
}

TEST(ConvertE2, WritesThroughAViewWithLargerLeadingDimension) {
  // Coordinates as rows 1-2 of a 3-row block.
  dense2D<double> block = matrix(3, {9, 0, 0, 9, 4, 8});
  dense2D<double> pos = block.sub_matrix(1, 0, 2, 2);
  dense2D<unsigned int> c = columns(2, {0, 1});
  ASSERT_EQ(tavix::filum::convert_E2(pos, c, 3), 0);
  EXPECT_TRUE(holds(c, 5, {0, 1, 2, 3, 4}));
  ASSERT_EQ(pos.cols(), 5u);
  // Growing the view keeps the block's column stride of 3. The edge from (0, 0) to (4, 8) is cut
  // into four parts, so successive inner nodes differ by (1, 2).
  EXPECT_EQ(pos.ld(), 3u);
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(pos(0, 2 + k), k + 1.0);
    EXPECT_DOUBLE_EQ(pos(1, 2 + k), 2.0 * (k + 1));
  }
}

TEST(ConvertE2, RejectionsInCheckOrder) {
  struct Row {
    char const* name;
    dense2D<double> pos;
    dense2D<unsigned int> c;
    unsigned extra;
    int status;
  };
  // Several rows break more than one condition to fix the order of the checks. An empty pos gives
  // -1 even though there is also nothing to insert, while zero extra nodes gives 0 although index
  // 9 is not among the two nodes.
  Row rows[] = {
      {"4-row pos", dense2D<double>(4, 2), columns(2, {0, 1}), 2, -1},
      {"empty pos first", dense2D<double>(), dense2D<unsigned int>(), 0, -1},
      {"no edges", matrix(2, {0, 0, 1, 0}), dense2D<unsigned int>(2, 0), 2, 0},
      {"no extra nodes", matrix(2, {0, 0, 1, 0}), columns(2, {0, 9}), 0, 0},
      {"node not in pos", matrix(2, {0, 0, 1, 0}), columns(2, {0, 2}), 1, -2},
      {"one-row edges", matrix(2, {0, 0, 1, 0}), columns(1, {0, 1}), 1, -2},
      // Every entry is a node index, an inner-node row too.
      {"inner node not in pos", matrix(2, {0, 0, 1, 0}), columns(3, {0, 1, 5}), 1, -2},
  };
  // The reference is not const because convert_E2 takes both matrices as outputs.
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outputs snap(r.pos, r.c);
    EXPECT_EQ(tavix::filum::convert_E2(r.pos, r.c, r.extra), r.status);
    EXPECT_TRUE(snap.unchanged());
  }
}

TEST(ConvertE2, AllocationFailureKeepsShapesAndValues) {
  alloc_guard guard;
  // Fails the k-th allocation for k = 1, 2, and so on, until a call succeeds because it makes
  // fewer than k allocations. The matrices are rebuilt in each round so that a failed call cannot
  // affect the next.
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    dense2D<double> pos = matrix(2, {0, 0, 3, 0});
    dense2D<unsigned int> c = columns(2, {0, 1});
    // The snapshot covers c alone. For pos the test asks for the same shape and an intact
    // coordinate, and makes no demand on its capacity.
    Outputs snap(c);
    tavix::numera::testing::fail_allocation_at(k);
    int const status = tavix::filum::convert_E2(pos, c, 2);
    // Disarmed before the status is examined, so that the checks themselves can allocate.
    tavix::numera::testing::fail_allocation_at(0);
    if (status == 0) break;
    ASSERT_EQ(status, -199);
    ASSERT_TRUE(snap.unchanged());
    ASSERT_EQ(pos.rows(), 2u);
    ASSERT_EQ(pos.cols(), 2u);
    EXPECT_EQ(pos(0, 1), 3);
  }
}

}  // namespace
