#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "common/snapshot.h"
#include "spline/detail/spline_segment.h"

using filum_test::matrix;
using tavix::vector_fixed;
using namespace tavix::filum::detail;

namespace {

using V2 = vector_fixed<double, 2>;

constexpr double kTol = 5e-8;  // the literal values below carry 7 decimals

void expect_near(V2 const& v, double x, double y) {
  EXPECT_NEAR(v[0], x, kTol);
  EXPECT_NEAR(v[1], y, kTol);
}

// The middle segment (columns 1 to 2) of four nodes given as a flat list.
spline_segment<2> middle(std::vector<double> const& xy, bool free_start = false) {
  return spline_segment_coefficients<2>(matrix(2, xy), free_start ? 1 : 0, 1, 2, 3);
}

V2 derivative_at(spline_segment<2> const& s, double t) {
  V2 d;
  for (int i = 0; i < 2; ++i) d[i] = (3 * s.C3[i] * t + 2 * s.C2[i]) * t + s.C1[i];
  return d;
}

double point_radius(V2 const& p) { return std::hypot(p[0], p[1]); }

}  // namespace

TEST(SplineSegment, StraightCasesStayOnTheChord) {
  // Equal spacing: both tangents are the chord.
  auto s = middle({0, 0, 1, 0, 2, 0, 3, 0});
  expect_near(s.C1, 1, 0);
  expect_near(s.C2, 0, 0);
  expect_near(s.C3, 0, 0);
  expect_near(spline_segment_point(s, 0.25), 1.25, 0);
  EXPECT_NEAR(spline_segment_length(s.C1, s.C2, s.C3, 0, 1), 1, 1e-12);

  // The node before lies beyond the segment's end: the tangent would point
  // backwards, so the start is free and the segment is the straight chord.
  s = middle({3, 0, 0, 0, 1, 0, 2, 0});
  expect_near(s.C1, 1, 0);
  expect_near(s.C2, 0, 0);
  expect_near(s.C3, 0, 0);

  // Unequal spacing: both tangents rescaled to the chord length 2.
  s = middle({0, 0, 1, 0, 3, 0, 4, 0});
  expect_near(s.C1, 2, 0);
  expect_near(spline_segment_point(s, 0.5), 2, 0);
}

TEST(SplineSegment, FreeStartIsTheQuadraticWithTheEndTangent) {
  auto const s = middle({0, 0, 0, 0, 1, 0, 2, 1}, /*free_start=*/true);
  expect_near(s.C1, 1.1055728, -0.4472136);
  expect_near(s.C2, -0.1055728, 0.4472136);
  expect_near(s.C3, 0, 0);
  expect_near(spline_segment_point(s, 0.5), 0.5263932, -0.1118034);
  expect_near(spline_segment_point(s, 1), 1, 0);
  expect_near(derivative_at(s, 1), 2 / std::sqrt(5.0), 1 / std::sqrt(5.0));
}

TEST(SplineSegment, SymmetricCubicLengthAndCurvature) {
  auto const s = middle({-1, 1, 0, 0, 1, 0, 2, 1});
  expect_near(s.C1, 0.8944272, -0.4472136);
  expect_near(s.C2, 0.3167184, 0.4472136);
  expect_near(s.C3, -0.2111456, 0);
  EXPECT_DOUBLE_EQ(s.L2, 1);
  expect_near(spline_segment_point(s, 0.5), 0.5, -0.1118034);
  EXPECT_NEAR(spline_segment_length(s.C1, s.C2, s.C3, 0, 1), 1.0337469, kTol);
  EXPECT_NEAR(spline_segment_curvature(s.C1, s.C2, s.C3, 0.0), 1.0832816, kTol);
  EXPECT_NEAR(spline_segment_curvature(s.C1, s.C2, s.C3, 0.5), 0.8069831, kTol);
  // Reversed bounds measure the same length; equal bounds none.
  EXPECT_NEAR(spline_segment_length(s.C1, s.C2, s.C3, 1, 0), 1.0337469, kTol);
  EXPECT_EQ(spline_segment_length(s.C1, s.C2, s.C3, 0.3, 0.3), 0);
}

TEST(SplineSegment, CircleArcAndItsThreeDimensionalCopy) {
  std::vector<double> xy;
  for (double deg : {0, 30, 60, 90}) {
    xy.push_back(std::cos(deg * M_PI / 180));
    xy.push_back(std::sin(deg * M_PI / 180));
  }
  auto const s = middle(xy);
  EXPECT_NEAR(spline_segment_length(s.C1, s.C2, s.C3, 0, 1), 0.5234381, kTol);
  EXPECT_NEAR(spline_segment_curvature(s.C1, s.C2, s.C3, 0.5), 0.9667772, kTol);
  EXPECT_NEAR(point_radius(spline_segment_point(s, 0.5)), 0.9994195, kTol);

  // The same nodes in a tilted plane of 3D space: a rotation changes neither
  // length nor curvature, and the points rotate with the nodes.
  double const c = std::cos(0.7), sn = std::sin(0.7);
  std::vector<double> xyz;
  for (std::size_t k = 0; k < 4; ++k) {
    double const x = xy[2 * k], y = xy[2 * k + 1];
    xyz.insert(xyz.end(), {x, c * y, sn * y});
  }
  auto const r = spline_segment_coefficients<3>(matrix(3, xyz), 0, 1, 2, 3);
  EXPECT_NEAR(spline_segment_length(r.C1, r.C2, r.C3, 0, 1), 0.5234381, kTol);
  EXPECT_NEAR(spline_segment_curvature(r.C1, r.C2, r.C3, 0.5), 0.9667772, kTol);
  auto const p2 = spline_segment_point(s, 0.3);
  auto const p3 = spline_segment_point(r, 0.3);
  EXPECT_NEAR(p3[0], p2[0], 1e-14);
  EXPECT_NEAR(p3[1], c * p2[1], 1e-14);
  EXPECT_NEAR(p3[2], sn * p2[1], 1e-14);
}

TEST(SplineSegment, CoincidentEndNodesCollapseToThePoint) {
  for (bool three_d : {false, true}) {
    SCOPED_TRACE(three_d);
    if (!three_d) {
      auto const s = middle({0, 0, 2, 3, 2, 3, 5, 1});
      for (auto const* C : {&s.C1, &s.C2, &s.C3}) expect_near(*C, 0, 0);
      expect_near(spline_segment_point(s, 0.7), 2, 3);
      EXPECT_EQ(spline_segment_length(s.C1, s.C2, s.C3, 0, 1), 0);
      EXPECT_EQ(spline_segment_curvature(s.C1, s.C2, s.C3, 0.5), DBL_MAX);
    } else {
      auto const s =
          spline_segment_coefficients<3>(matrix(3, {0, 0, 0, 2, 3, 4, 2, 3, 4, 5, 1, 0}), 0,
                                         1, 2, 3);
      EXPECT_EQ(s.L2, 0);
      EXPECT_EQ(spline_segment_curvature(s.C1, s.C2, s.C3, 0.5), DBL_MAX);
      EXPECT_EQ(spline_segment_point(s, 0.7)[2], 4);
    }
  }
}

TEST(SplineSegment, TangentWhoseDotProductEqualsTheThresholdIsFree) {
  // Chord of length 1, so the threshold is 1e-4 exactly; a tangent whose dot
  // product with the chord is exactly 1e-4 frees its end, the next double
  // above keeps it.
  double const eps = 1e-4, above = std::nextafter(1e-4, 1.0);
  auto const free_start = spline_segment_coefficients<2>(
      matrix(2, {0, 0, -1, 0, 0, 0, 1, 0}), 1, 1, 2, 3);
  auto const at_start = spline_segment_coefficients<2>(
      matrix(2, {-eps, 5, -1, 0, 0, 0, 1, 0}), 0, 1, 2, 3);
  auto const past_start = spline_segment_coefficients<2>(
      matrix(2, {-above, 5, -1, 0, 0, 0, 1, 0}), 0, 1, 2, 3);
  EXPECT_EQ(at_start.C1[1], free_start.C1[1]);
  EXPECT_EQ(at_start.C2[1], free_start.C2[1]);
  EXPECT_LT(past_start.C1[1], -0.99);  // the steep tangent is used

  auto const free_end = spline_segment_coefficients<2>(
      matrix(2, {-1, 0, 0, 0, 1, 0, 0, 0}), 0, 1, 2, 2);
  auto const at_end = spline_segment_coefficients<2>(
      matrix(2, {-1, 0, 0, 0, 1, 0, eps, 7}), 0, 1, 2, 3);
  auto const past_end = spline_segment_coefficients<2>(
      matrix(2, {-1, 0, 0, 0, 1, 0, above, 7}), 0, 1, 2, 3);
  EXPECT_EQ(at_end.C2[1], free_end.C2[1]);
  EXPECT_EQ(at_end.C3[1], free_end.C3[1]);
  EXPECT_NE(past_end.C3[1], 0);  // a cubic: both ends carry a tangent
}

TEST(SplineSegment, ChordalSizeOfACurvature) {
  struct Row { double c, k, expected; } const rows[] = {
      {-0.01, 2, 0.1410674}, {0.01, 2, 0.1989975},
      {1, 2, DBL_MAX},       // e = 2: any chord will do
      {0.5, 2, DBL_MAX},     // e = 1 exactly
      {0.01, 0, DBL_MAX},    {0.01, -1, DBL_MAX}, {0.01, NAN, DBL_MAX},
      {-0.01, DBL_MAX, 0},   // a vanishing derivative with a relative error
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(testing::Message() << r.c << " " << r.k);
    if (r.expected == DBL_MAX)
      EXPECT_EQ(chordal_size(r.c, r.k), DBL_MAX);
    else
      EXPECT_NEAR(chordal_size(r.c, r.k), r.expected, kTol);
  }
}

TEST(SplineSegment, CurvatureSizesAtEvenlySpacedParameters) {
  auto const s = middle({-1, 1, 0, 0, 1, 0, 2, 1});
  tavix::dense1D<double, 8> out(9, -1.0);
  ASSERT_TRUE(segment_curvature_sizes(s.C1, s.C2, s.C3, 5, 0.01, out));
  ASSERT_EQ(out.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(out[i], chordal_size(0.01, spline_segment_curvature(s.C1, s.C2, s.C3, i * 0.25)));
  EXPECT_NEAR(out[0], chordal_size(0.01, 1.0832816), 1e-7);

  ASSERT_TRUE(segment_curvature_sizes(s.C1, s.C2, s.C3, 3, DBL_MAX, out));
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i], DBL_MAX);
}
