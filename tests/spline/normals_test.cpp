/*
 * Checks how per-node normals are built from the edges of small 2D polylines whose answers can be
 * worked out by hand. An edge contributes its direction turned a quarter turn left, weighted by
 * its length to the power p, and the mean can then be scaled to unit length. The remaining tests
 * fix what degenerate nodes receive, which status wins when several inputs are bad, and that a
 * failed call hands back an empty matrix.
 */
#include <gtest/gtest.h>

#include <filum.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::columns;
using filum_test::matrix;
using tavix::filum::normals;

namespace {

// As the exponent, this value and its negative replace the weighted mean by the choice of a single
// edge.
double const big = std::numeric_limits<double>::max();

void expect_normal(tavix::dense2D<double> const& n, std::size_t k, double x, double y) {
  EXPECT_NEAR(n(0, k), x, 1e-7) << "node " << k;
  EXPECT_NEAR(n(1, k), y, 1e-7) << "node " << k;
}

}  // namespace

TEST(Normals, CombinationRulesAtACorner) {
  // Edges (0,0)-(2,0) and (2,0)-(2,1); the middle node is node 1. A third
  // connectivity row is ignored.
  auto const pos = matrix(2, {0, 0, 2, 0, 2, 1});
  // Node 77 does not exist in pos, so status 0 also shows that the third row is not range-checked.
  auto const connect = columns(3, {0, 1, 77, 1, 2, 77});
  // The edge normals are (0,1) with length 2 and (-1,0) with length 1. For p = 1 the weights are 2
  // and 1, giving (-1,2)/3; for p = -1 they are 1/2 and 1, giving (-2/3,1/3).
  struct Row { double p; bool unit; double x, y; } const rows[] = {
      {1, false, -1.0 / 3, 2.0 / 3},  {1, true, -0.4472136, 0.8944272},
      {-1, false, -2.0 / 3, 1.0 / 3}, {0, false, -0.5, 0.5},
      {0, true, -0.7071068, 0.7071068},
      {big, false, 0, 1},   {big, true, 0, 1},     // the longer edge
      {-big, false, -1, 0}, {-big, true, -1, 0},   // the shorter edge
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.p);
    SCOPED_TRACE(r.unit);
    tavix::dense2D<double> out(2, 1, 5.0);  // previous contents are dropped
    ASSERT_EQ(normals(pos, connect, r.p, r.unit, out), 0);
    ASSERT_EQ(out.rows(), 2u);
    ASSERT_EQ(out.cols(), 3u);
    expect_normal(out, 1, r.x, r.y);
    expect_normal(out, 0, 0, 1);   // end nodes have one edge each
    expect_normal(out, 2, -1, 0);
  }
}

TEST(Normals, FirstEdgeWinsTiesInTheSelectionModes) {
  // Node 1 between two unit edges: both selection modes keep the first.
  auto const pos = matrix(2, {0, 0, 1, 0, 1, 1});
  for (double p : {big, -big}) {
    tavix::dense2D<double> out;
    ASSERT_EQ(normals(pos, columns(2, {0, 1, 1, 2}), p, false, out), 0);
    expect_normal(out, 1, 0, 1);
  }
}

TEST(Normals, CancellingZeroLengthAndUntouchedNodesGiveZero) {
  // Node 1 joins two collinear edges of opposite orientation; node 3 is
  // touched only by a zero-length edge (3, 4) with node 4 at the same point;
  // node 5 is untouched.
  auto const pos = matrix(2, {0, 0, 1, 0, 2, 0, 5, 5, 5, 5, 7, 7});
  auto const connect = columns(2, {0, 1, 2, 1, 3, 4});
  for (double p : {0.0, 1.0, big, -big}) {
    for (bool unit : {false, true}) {
      SCOPED_TRACE(p);
      tavix::dense2D<double> out;
      ASSERT_EQ(normals(pos, connect, p, unit, out), 0);
      ASSERT_EQ(out.cols(), 6u);
      // Opposite normals (0,1) and (0,-1) cancel only when they are averaged; the selection modes
      // keep one of them, so node 1 is not zero there.
      if (p != big && p != -big) expect_normal(out, 1, 0, 0);
      for (std::size_t k : {3, 4, 5}) expect_normal(out, k, 0, 0);
    }
  }
}

TEST(Normals, RejectionsInCheckOrderLeaveTheOutputEmpty) {
  auto const pos2 = matrix(2, {0, 0, 1, 0, 1, 1});
  auto const pos3 = matrix(3, {0, 0, 0, 1, 0, 0});
  tavix::dense2D<double> empty3(3, 0);
  tavix::dense2D<unsigned int> none, one_row = columns(1, {0, 1});
  // Empty input is tested before any shape, so a 3-row pos without edges still succeeds with
  // status 0.
  struct Row {
    char const* what;
    tavix::dense2D<double> const* pos;
    tavix::dense2D<unsigned int> connect;
    int expected;
  } const rows[] = {
      {"no edges before rows", &pos3, none, 0},
      {"empty pos before rows", &empty3, columns(2, {0, 1}), 0},
      {"3-row pos", &pos3, columns(2, {0, 1}), -1},
      {"rows before edge rows", &pos3, one_row, -1},
      {"1-row connectivity", &pos2, one_row, -2},
      {"end node outside pos", &pos2, columns(2, {0, 1, 1, 3}), -2},
      {"start node outside pos", &pos2, columns(2, {4000000000u, 1}), -2},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    // Starts filled, so the empty shape below must come from the call, including in the rows that
    // return 0.
    tavix::dense2D<double> out(2, 4, 1.0);
    EXPECT_EQ(normals(*r.pos, r.connect, 0, true, out), r.expected);
    EXPECT_EQ(out.rows(), 0u);
    EXPECT_EQ(out.cols(), 0u);
    EXPECT_EQ(out.ld(), 0u);
  }
}

TEST(Normals, AllocationFailureIsReported) {
  auto const pos = matrix(2, {0, 0, 1, 0, 1, 1});
  auto const connect = columns(2, {0, 1, 1, 2});
  int failures = 0;
  // Fails the first allocation, then the second, and so on, until k exceeds what the call needs
  // and it succeeds.
  for (std::uint64_t k = 1; k < 20; ++k) {
    tavix::dense2D<double> out;
    tavix::numera::testing::fail_allocation_at(k);
    int const status = normals(pos, connect, 0, false, out);
    // Disarms the failure before the result is checked.
    tavix::numera::testing::fail_allocation_at(0);
    if (status == 0) {
      expect_normal(out, 1, -0.5, 0.5);
      break;
    }
    EXPECT_EQ(status, -199) << "allocation " << k;
    EXPECT_EQ(out.cols(), 0u);
    ++failures;
  }
  EXPECT_GT(failures, 0);
}
