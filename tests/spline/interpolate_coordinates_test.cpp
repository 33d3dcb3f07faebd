#include <gtest/gtest.h>

#include <filum.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/snapshot.h"

using filum_test::ids;
using filum_test::matrix;
using filum_test::vec;
using tavix::filum::interpolate_coordinates;

namespace {

// Polyline (0,0), (1,0), (1,1) with parameters 0, 0.5, 1, and two spare
// columns 3 and 4 to place nodes into.
tavix::dense2D<double> corner() { return matrix(2, {0, 0, 1, 0, 1, 1, 9, 9, 9, 9}); }

}  // namespace

TEST(InterpolateCoordinates, PlacesByParameterOnTheContainingSegment) {
  struct Row { double u, x, y; } const rows[] = {
      {0.75, 1, 0.5}, {0.5, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0.25, 0.5, 0},
      {1, 1, 1}, {1.5, 1, 1},  // above the last parameter: the last node
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.u);
    auto pos = corner();
    ASSERT_EQ(interpolate_coordinates(pos, ids({0, 1, 2}), vec<double>({0, 0.5, 1}),
                                      ids({3}), vec<double>({r.u})),
              0);
    EXPECT_DOUBLE_EQ(pos(0, 3), r.x);
    EXPECT_DOUBLE_EQ(pos(1, 3), r.y);
    EXPECT_EQ(pos(0, 4), 9);  // nothing else written
  }
}

TEST(InterpolateCoordinates, RunOfEqualParametersGivesItsFirstNode) {
  // Nodes (0,0), (1,0), (2,0) with parameters 0, 0.5, 0.5: the parameter 0.5
  // lands on node 1, not on node 2.
  auto pos = matrix(2, {0, 0, 1, 0, 2, 0, 9, 9});
  ASSERT_EQ(interpolate_coordinates(pos, ids({0, 1, 2}), vec<double>({0, 0.5, 0.5}),
                                    ids({3}), vec<double>({0.5})),
            0);
  EXPECT_EQ(pos(0, 3), 1);
}

TEST(InterpolateCoordinates, WritesEveryRowAndLaterPlacementsSeeMovedNodes) {
  // 3 rows; placing node 1 (a polyline node) first moves it, and the second
  // placement interpolates on the moved node.
  auto pos = matrix(3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 7, 7, 7});
  ASSERT_EQ(interpolate_coordinates(pos, ids({0, 1, 2}), vec<double>({0, 1, 2}),
                                    ids({1, 3}), vec<double>({0.5, 1.5})),
            0);
  for (int r = 0; r < 3; ++r) {
    EXPECT_DOUBLE_EQ(pos(r, 1), 0.5);
    EXPECT_DOUBLE_EQ(pos(r, 3), 1.25);  // halfway between moved 1 and node 2
  }
}

TEST(InterpolateCoordinates, NodesLieOnThePolylineAtTheirArcLengthParameter) {
  // A random 3D polyline parametrised by arc length: every placed node is at
  // the arc length of its parameter from the first node, on the polyline.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-1, 1);
  std::size_t const n = 40, m = 200;
  tavix::dense2D<double> pos(3, n + m);
  tavix::dense1D<unsigned int, 8> poly(n), fresh(m);
  tavix::dense1D<double, 8> t(n), u(m);
  for (std::size_t k = 0; k < n; ++k) {
    poly[k] = static_cast<unsigned>(k);
    for (int r = 0; r < 3; ++r) pos(r, k) = d(rng);
    t[k] = k == 0 ? 0 : t[k - 1] + std::hypot(pos(0, k) - pos(0, k - 1),
                                              pos(1, k) - pos(1, k - 1),
                                              pos(2, k) - pos(2, k - 1));
  }
  for (std::size_t k = 0; k < m; ++k) {
    fresh[k] = static_cast<unsigned>(n + k);
    u[k] = t[n - 1] * static_cast<double>(k) / (m - 1);
  }
  ASSERT_EQ(interpolate_coordinates(pos, poly, t, fresh, u), 0);
  for (std::size_t k = 0; k < m; ++k) {
    SCOPED_TRACE(k);
    std::size_t s = 1;
    while (s < n - 1 && t[s] < u[k]) ++s;
    // Distances to the segment's ends add up to its length, and the distance
    // to its start is the parameter's offset within it.
    auto dist = [&](std::size_t a) {
      return std::hypot(pos(0, n + k) - pos(0, a), pos(1, n + k) - pos(1, a),
                        pos(2, n + k) - pos(2, a));
    };
    EXPECT_NEAR(dist(s - 1) + dist(s), t[s] - t[s - 1], 1e-12);
    EXPECT_NEAR(dist(s - 1), u[k] - t[s - 1], 1e-12);
  }
}

TEST(InterpolateCoordinates, RejectsInCheckOrderAndLeavesPosUntouched) {
  struct Row {
    char const* what;
    std::vector<unsigned> indices;
    std::vector<double> params;
    std::vector<unsigned> new_indices;
    std::vector<double> new_params;
    int expected;
  } const rows[] = {
      {"params size", {0, 1, 2}, {0, 1}, {3}, {0.5}, -2},
      {"params order", {0, 1, 2}, {0, 1, 0.5}, {3}, {0.5}, -3},
      {"new size", {0, 1, 2}, {0, 0.5, 1}, {3, 4}, {0.5}, -4},
      {"new order", {0, 1, 2}, {0, 0.5, 1}, {3, 4}, {0.6, 0.2}, -5},
      {"size before order", {0, 1}, {1, 0, 2}, {3}, {0.5}, -2},
      {"order before new size", {0, 1, 2}, {0, 1, 0.5}, {3, 4}, {0.5}, -3},
      {"new order before ids", {0, 9, 2}, {0, 0.5, 1}, {3, 4}, {0.6, 0.2}, -5},
      {"empty polyline", {}, {}, {3}, {0.5}, -2},
      {"polyline id outside", {0, 5, 2}, {0, 0.5, 1}, {3}, {0.5}, -2},
      {"new id outside", {0, 1, 2}, {0, 0.5, 1}, {3, 5}, {0.2, 0.6}, -4},
      {"polyline id before new id", {0, 5, 2}, {0, 0.5, 1}, {7}, {0.5}, -2},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    auto pos = corner();
    filum_test::Outputs snap(pos);
    EXPECT_EQ(interpolate_coordinates(pos, ids(r.indices), vec(r.params),
                                      ids(r.new_indices), vec(r.new_params)),
              r.expected);
    EXPECT_TRUE(snap.unchanged());
  }
}

TEST(InterpolateCoordinates, NothingToPlaceSucceedsWithoutReadingThePolyline) {
  // Even an index outside pos is not examined when nothing is placed.
  for (auto poly : {std::vector<unsigned>{0, 1, 2}, std::vector<unsigned>{0, 99, 2}}) {
    auto pos = corner();
    filum_test::Outputs snap(pos);
    EXPECT_EQ(interpolate_coordinates(pos, ids(poly), vec<double>({0, 0.5, 1}), ids({}),
                                      vec<double>({})),
              0);
    EXPECT_TRUE(snap.unchanged());
  }
}
