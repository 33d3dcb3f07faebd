/*
 * Checks spline_point, which takes four node indices and a parameter t, writes a point of the
 * curve between the two middle nodes and returns 0, or returns a negative code. Hand-computed
 * values in 2D and 3D come first, then the order of the argument checks. Last, random chains are
 * walked in overlapping windows of four indices to show that the segments join at their shared
 * nodes.
 */
#include <gtest/gtest.h>

#include <filum.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/snapshot.h"

using filum_test::matrix;
using tavix::vector_fixed;
using tavix::filum::spline_point;

TEST(SplinePoint, EvaluatesTheSegmentInsideAndBeyondItsEnds) {
  // One column per node. The start tangent runs from (-1, 1) to (1, 0), which is (2, -1), scaled
  // to the chord length 1: C1 = (0.8944272, -0.4472136).
  auto const pos = matrix(2, {-1, 1, 0, 0, 1, 0, 2, 1});
  vector_fixed<double, 2> p;
  ASSERT_EQ(spline_point(pos, 0, 1, 2, 3, 0.5, p), 0);
  EXPECT_NEAR(p[0], 0.5, 1e-12);
  // -0.4472136 * 0.5 + 0.4472136 * 0.25 = -0.1118034.
  EXPECT_NEAR(p[1], -0.1118034, 5e-8);
  for (double t : {0.0, 1.0}) {
    ASSERT_EQ(spline_point(pos, 0, 1, 2, 3, t, p), 0);
    EXPECT_NEAR(p[0], t, 1e-15);  // passes through both end nodes
    EXPECT_NEAR(p[1], 0, 1e-15);
  }
  // Beyond the end: the same cubic, C1 t + C2 t^2 + C3 t^3 at t = 2.
  ASSERT_EQ(spline_point(pos, 0, 1, 2, 3, 2, p), 0);
  // The coefficients carry 7 decimals and are multiplied by up to 8, hence the looser 1e-6.
  EXPECT_NEAR(p[0], 0.8944272 * 2 + 0.3167184 * 4 - 0.2111456 * 8, 1e-6);
  EXPECT_NEAR(p[1], -0.4472136 * 2 + 0.4472136 * 4, 1e-6);
}

TEST(SplinePoint, ThreeDimensionalOverloadAndFreeEnds) {
  // The free-start quadratic of the plane z = 0 lifted to z = 2.
  auto const pos = matrix(3, {0, 0, 2, 1, 0, 2, 2, 1, 2});
  vector_fixed<double, 3> p;
  // Repeating the start index (i0 == i1) frees that end, so only the end tangent, along (2, 1),
  // bends the curve.
  ASSERT_EQ(spline_point(pos, 0, 0, 1, 2, 0.5, p), 0);
  EXPECT_NEAR(p[0], 0.5263932, 5e-8);
  EXPECT_NEAR(p[1], -0.1118034, 5e-8);
  EXPECT_EQ(p[2], 2);
  // Both ends free: the straight chord.
  ASSERT_EQ(spline_point(pos, 1, 1, 2, 2, 0.25, p), 0);
  EXPECT_DOUBLE_EQ(p[0], 1.25);
  EXPECT_DOUBLE_EQ(p[1], 0.25);
}

TEST(SplinePoint, RejectsInCheckOrderWithPointUntouched) {
  auto const pos2 = matrix(2, {0, 0, 1, 0, 2, 0, 3, 0});
  auto const pos3 = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  struct Row {
    char const* what;
    bool three_rows;
    unsigned i0, i1, i2, i3;
    // The first failing check decides the code: -1 for the row count, then -2 to -5 for i0 to i3.
    // With four columns, 4 is the smallest invalid index.
    int expected;
  } const rows[] = {
      {"3 rows to the 2D overload", true, 0, 1, 2, 3, -1},
      {"rows before indices", true, 9, 9, 9, 9, -1},
      {"i0", false, 4, 1, 2, 3, -2},
      {"i1", false, 0, 4, 2, 3, -3},
      {"i2 before i3", false, 0, 1, 4, 7, -4},
      {"i3", false, 0, 1, 2, 4, -5},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    // Sentinel values that a rejected call must leave in place.
    vector_fixed<double, 2> p(7.0, 8.0);
    EXPECT_EQ(spline_point(r.three_rows ? pos3 : pos2, r.i0, r.i1, r.i2, r.i3, 0.5, p),
              r.expected);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1], 8);
  }
  vector_fixed<double, 3> q(7.0, 8.0, 9.0);
  EXPECT_EQ(spline_point(pos2, 0, 1, 2, 3, 0.5, q), -1);
  EXPECT_EQ(spline_point(pos3, 0, 1, 2, 4, 0.5, q), -5);
  EXPECT_EQ(q[2], 9);
}

TEST(SplinePoint, PassesThroughEveryChainNode) {
  // Random chains in 2D and 3D, with free or steered ends and some coincident
  // neighbours: every segment starts on its start node and ends on its end
  // node, so the spline interpolates the chain.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-3, 3);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int dim : {2, 3}) {
    for (int trial = 0; trial < 50; ++trial) {
      SCOPED_TRACE(testing::Message() << dim << "D trial " << trial);
      std::size_t const n = 8;
      tavix::dense2D<double> pos(dim, n);
      // The coin is drawn per coordinate, so neighbours often share one coordinate but coincide
      // fully only about once in 16 in 2D.
      for (std::size_t k = 0; k < n; ++k)
        for (int r = 0; r < dim; ++r)
          pos(r, k) = k > 0 && coin(rng) == 0 ? pos(r, k - 1) : u(rng);
      std::vector<unsigned> chain = {0};
      for (unsigned k = 0; k < n; ++k) chain.push_back(k);
      chain.push_back(n - 1);
      if (coin(rng) == 0) chain.front() = 1;  // a steered start
      // The chain has 10 entries, 0, 0..7, 7, giving 7 segments.
      for (std::size_t k = 0; k + 3 < chain.size(); ++k) {
        for (double t : {0.0, 1.0}) {
          // The comparison adds 1 at t = 1, selecting the segment's end node.
          unsigned const node = chain[k + 1 + (t == 1.0)];
          double got[3];
          if (dim == 2) {
            vector_fixed<double, 2> p;
            ASSERT_EQ(spline_point(pos, chain[k], chain[k + 1], chain[k + 2], chain[k + 3], t, p), 0);
            got[0] = p[0], got[1] = p[1];
          } else {
            vector_fixed<double, 3> p;
            ASSERT_EQ(spline_point(pos, chain[k], chain[k + 1], chain[k + 2], chain[k + 3], t, p), 0);
            got[0] = p[0], got[1] = p[1], got[2] = p[2];
          }
          for (int r = 0; r < dim; ++r) EXPECT_NEAR(got[r], pos(r, node), 1e-12);
        }
      }
    }
  }
}
