// The shared test support measures what it says: distances against closed
// forms, generated curves reproducible from their seed and well formed.
#include <gtest/gtest.h>

#include <cmath>

#include "common/curve_distance.h"
#include "common/hard_curves.h"

using namespace filum_test;

TEST(CurveDistance, SegmentDistanceClampsToTheEnds) {
  struct Row {
    char const* name;
    Point p, a, b;
    double expected;
  } const rows[] = {
      {"above the middle", {0.5, 2, 0}, {0, 0, 0}, {1, 0, 0}, 2},
      {"beyond the end", {4, 4, 0}, {0, 0, 0}, {1, 0, 0}, 5},
      {"before the start", {-3, 0, 4}, {0, 0, 0}, {1, 0, 0}, 5},
      {"zero-length segment", {3, 4, 0}, {0, 0, 0}, {0, 0, 0}, 5},
      {"on the segment", {0.25, 0.25, 0.25}, {0, 0, 0}, {1, 1, 1}, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(point_segment_distance(row.p, row.a, row.b), row.expected, 1e-14);
  }
}

TEST(CurveDistance, PolylineMeasures) {
  Polyline const square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  EXPECT_NEAR(point_polyline_distance({0.5, 0.4, 0}, square), 0.4, 1e-15);
  // The diagonal's midpoint is half a side away from the square's outline.
  EXPECT_NEAR(max_distance_to_polyline(densify({{0, 0, 0}, {1, 1, 0}}, 0.01), square), 0.5,
              1e-12);
  EXPECT_EQ(max_neighbour_ratio({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}), 3);
  EXPECT_TRUE(std::isinf(max_neighbour_ratio({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}})));
  // Edges 1, 2 and sqrt 5: closing the ring pairs the last with the first.
  Polyline const triangle = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 0, 0}};
  EXPECT_EQ(max_neighbour_ratio(triangle), 2);
  EXPECT_NEAR(max_neighbour_ratio(triangle, true), std::sqrt(5.0), 1e-15);
}

TEST(HardCurves, ReproducibleAndWellFormed) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<HardCurve> const a = hard_curves(seed), b = hard_curves(seed);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      SCOPED_TRACE(a[k].name);
      EXPECT_EQ(a[k].points, b[k].points);
      EXPECT_GE(a[k].size(), 20u);
      EXPECT_GT(a[k].length(), 0);
      for (Point const& p : a[k].points) {
        for (double v : p) EXPECT_TRUE(std::isfinite(v));
      }
      if (a[k].closed) {
        EXPECT_EQ(a[k].points.front(), a[k].points.back());
      }
      auto const ids = a[k].indices();
      EXPECT_EQ(a[k].pos().cols(), a[k].distinct());
      EXPECT_EQ(ids[ids.size() - 1], a[k].closed ? 0u : ids.size() - 1);
    }
  }
}

TEST(HardCurves, CoastlineExtractLoads) {
  HardCurve const coast = data_curve("norway_coast.csv");
  EXPECT_EQ(coast.size(), 540u);
  EXPECT_GT(coast.length(), 1000);  // kilometres of a fjord coast
}
