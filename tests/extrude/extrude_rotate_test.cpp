/*
 * Checks extrude_rotate, which appends nodes along a circular arc in 2D or about an axis in 3D,
 * and the rotation matrix helpers in the detail namespace. The arc starts either at a given point,
 * which is appended too, or at an existing node, and is divided by a count or by first and last
 * cell sizes. Positions are compared with hand-worked points and with a rotation built here
 * independently. A return of 0 means success, and negative codes tell which argument was refused.
 */
#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/extrude_rejections.h"
#include "common/fixtures.h"
#include "common/snapshot.h"
#include "extrude/detail/rotation_matrix.h"

using tavix::dense1D;
using tavix::dense2D;
using tavix::vector_fixed;
using tavix::filum::extrude_rotate;
using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;
using Ids = dense1D<unsigned int, 8>;

using filum_test::values;
using filum_test::kNaN;
using filum_test::kPi;

namespace {

// Takes the squared length of the offset from C and removes its part along W, which leaves the
// squared distance to the axis. Dividing by w2 means W need not be a unit vector, but it must not
// be zero.
double distance_to_axis(dense2D<double> const& pos, unsigned j, V3 const& C, V3 const& W) {
  double d[3], w2 = 0, dw = 0, d2 = 0;
  for (int k = 0; k < 3; ++k) {
    d[k] = pos(k, j) - C[k];
    w2 += W[k] * W[k];
    dw += d[k] * W[k];
    d2 += d[k] * d[k];
  }
  return std::sqrt(d2 - dw * dw / w2);
}

// Rotation by |w| about w from sin and cos alone, with 1 - cos(theta)
// written as 2 sin^2(theta/2) so that it does not cancel at small angles.
tavix::filum::detail::matrix3 reference_rotation(V3 const& w) {
  // Divides by theta, so w must not be zero; the zero vector is checked separately against the
  // identity.
  double const theta = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  double const n[3] = {w[0] / theta, w[1] / theta, w[2] / theta};
  double const c = std::cos(theta), s = std::sin(theta);
  double const h = std::sin(theta / 2), one_minus_c = 2 * h * h;
  // K times a vector is the cross product of n with that vector. The matrix is then cos(theta) I +
  // sin(theta) K + (1 - cos(theta)) n n^T, stored row by row as 3 * i + j.
  double const K[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
  tavix::filum::detail::matrix3 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R[3 * i + j] = (i == j ? c : 0) + s * K[i][j] + one_minus_c * n[i] * n[j];
  return R;
}

}  // namespace

TEST(ExtrudeRotate, QuarterArc2D) {
  dense2D<double> pos;
  Ids indices;
  ASSERT_EQ(extrude_rotate(pos, V2(1, 0), V2(0, 0), kPi / 2, 2u, indices), 0);
  // The start point becomes column 0 and the two parts add two more. Each part turns by 45
  // degrees, so the middle node is at (sqrt(0.5), sqrt(0.5)) and the last at (0, 1).
  ASSERT_EQ(pos.cols(), 3u);
  EXPECT_NEAR(pos(0, 1), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(pos(1, 1), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(pos(0, 2), 0, 1e-15);
  EXPECT_NEAR(pos(1, 2), 1, 1e-15);
  EXPECT_EQ(values(indices), (std::vector<unsigned>{0, 1, 2}));
}

TEST(ExtrudeRotate, NegativeAngleTurnsClockwiseAndMeasuresItsAbsoluteValue) {
  dense2D<double> pos = tavix::dense2D<double>(2, 1, 0.0);
  pos(0, 0) = 3;  // radius 2 about (1, 0)
  Ids indices;
  // The arc length is 2 * pi, the radius times the absolute angle, so cells of pi / 2 give four
  // parts of 45 degrees. The existing node 0 serves as the start and heads the index list.
  ASSERT_EQ(extrude_rotate(pos, 0u, V2(1, 0), -kPi, kPi / 2, kPi / 2, false, indices), 0);
  ASSERT_EQ(values(indices), (std::vector<unsigned>{0, 1, 2, 3, 4}));
  EXPECT_NEAR(pos(0, 2), 1, 1e-14);
  EXPECT_NEAR(pos(1, 2), -2, 1e-14);  // clockwise: through the lower half
  EXPECT_NEAR(pos(0, 4), -1, 1e-14);
  EXPECT_NEAR(pos(1, 4), 0, 1e-14);
}

TEST(ExtrudeRotate, FullTurnEndsOnANewNodeAtTheStart) {
  dense2D<double> pos;
  Ids indices;
  ASSERT_EQ(extrude_rotate(pos, V2(2, 1), V2(1, 1), 2 * kPi, 4u, indices), 0);
  // The last index is 4 and not 0: the ring is not closed onto its first node, although both have
  // the same position.
  EXPECT_EQ(values(indices), (std::vector<unsigned>{0, 1, 2, 3, 4}));
  EXPECT_NEAR(pos(0, 4), 2, 1e-15);
  EXPECT_NEAR(pos(1, 4), 1, 1e-15);

  dense2D<double> pos3 = filum_test::matrix(3, {0, 1, 5});
  Ids indices3;
  // The length of the rotation vector is the angle and its direction the axis, so this is one full
  // turn about x.
  ASSERT_EQ(extrude_rotate(pos3, 0u, V3(0, 0, 0), V3(2 * kPi, 0, 0), 4u, indices3), 0);
  EXPECT_EQ(values(indices3), (std::vector<unsigned>{0, 1, 2, 3, 4}));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(pos3(k, 4), pos3(k, 0), 1e-14);
}

// An arc of no length (the start on the centre, or a zero rotation vector)
// would stack every new node on the start: the count forms reject it as the
// sized forms do, and append nothing.
TEST(ExtrudeRotate, CountFormsRejectAnArcOfNoLength) {
  dense2D<double> pos;
  Ids indices;
  EXPECT_EQ(extrude_rotate(pos, V2(1, 1), V2(1, 1), kPi, 3u, indices), -3);
  // The start must not be left behind either, so the matrix still has no columns.
  EXPECT_EQ(pos.cols(), 0u);
  dense2D<double> pos3;
  EXPECT_EQ(extrude_rotate(pos3, V3(1, 2, 3), V3(0, 0, 0), V3(0, 0, 0), 2u, indices), -3);
  EXPECT_EQ(pos3.cols(), 0u);
  EXPECT_TRUE(indices.empty());
}

// For any arc, every new node lies at the start's distance from the centre
// or axis, and the last one is the start turned by the whole angle. A
// rotation vector along z reproduces the 2D arc in its plane.
TEST(ExtrudeRotate, NewNodesStayOnTheCircle) {
  // The third row turns by only about 0.037 in total at a radius of about 2.45. Its arc of some
  // 0.092 is cut into cells of 0.001, so each step is a very small angle.
  struct Row {
    V3 start, C, W;
    double h0, h1;
  } const rows[] = {
      {V3(1, 0, 0.5), V3(0, 0, 0), V3(0, 0, 1.3), 0.1, 0.3},
      {V3(2, -1, 4), V3(0.5, 0.5, 0.5), V3(-1, 2, 0.5), 0.2, 0.05},
      {V3(0, 3, 0), V3(1, 1, 1), V3(0.01, 0.02, 0.03), 0.001, 0.001},  // series steps
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.h0);
    dense2D<double> pos;
    Ids indices;
    ASSERT_EQ(extrude_rotate(pos, r.start, r.C, r.W, r.h0, r.h1, false, indices), 0);
    ASSERT_GT(indices.size(), 2u);
    // Measured on the stored start in column 0, so the later nodes are held to the radius that was
    // actually written.
    double const radius = distance_to_axis(pos, 0, r.C, r.W);
    for (std::size_t k = 1; k < indices.size(); ++k)
      EXPECT_NEAR(distance_to_axis(pos, indices[k], r.C, r.W), radius, 1e-13);
    // Rotating once by the whole of W must give the last node, whatever the spacing of the nodes
    // in between. The expected point is C + R (start - C).
    tavix::filum::detail::matrix3 const R = reference_rotation(r.W);
    unsigned const last = indices[indices.size() - 1];
    for (int i = 0; i < 3; ++i) {
      double p = r.C[i];
      for (int j = 0; j < 3; ++j) p += R[3 * i + j] * (r.start[j] - r.C[j]);
      EXPECT_NEAR(pos(i, last), p, 1e-13);
    }
  }

  // The same turn of 2 radians is made in the plane and about z. The 3D centre has z = 3 and the
  // start z = 7; as the axis is parallel to z, the height must stay 7 and the height of the centre
  // must not matter.
  dense2D<double> flat, space;
  Ids a, b;
  ASSERT_EQ(extrude_rotate(flat, V2(2, 1), V2(0.5, -1), 2.0, 0.2, 0.4, true, a), 0);
  ASSERT_EQ(extrude_rotate(space, V3(2, 1, 7), V3(0.5, -1, 3), V3(0, 0, 2.0), 0.2, 0.4,
                           true, b),
            0);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(space(0, b[k]), flat(0, a[k]), 1e-14);
    EXPECT_NEAR(space(1, b[k]), flat(1, a[k]), 1e-14);
    EXPECT_NEAR(space(2, b[k]), 7, 1e-14);
    double const rad = std::hypot(flat(0, a[k]) - 0.5, flat(1, a[k]) + 1);
    // The start is offset by (1.5, 2) from the centre, so the radius is 2.5.
    EXPECT_NEAR(rad, std::hypot(1.5, 2.0), 1e-14);
  }
}

// Both branches of the rotation coefficients agree with sin(theta)/theta and
// (1 - cos(theta))/theta^2 to rounding across the switch at 0.1, and the
// series keeps b at 1/2 where the closed form has cancelled to nothing.
TEST(RotationMatrix, SeriesBranchAgreesWithTheClosedForm) {
  // The values close in on 0.1 from both sides, where a mismatch of the branches would show as a
  // jump. At 1e-8, 1 - cos(theta) is 0 in double because cos(theta) is 1 - 5e-17 and rounds to 1.
  for (double theta : {1e-8, 0.01, 0.05, 0.0999999, 0.1, 0.1000001, 0.3, 2.0}) {
    SCOPED_TRACE(theta);
    double a, b;
    tavix::filum::detail::rotation_coefficients(theta, a, b);
    // Since 1 - cos(theta) = 2 sin^2(theta/2), the product 2 * h * h is the wanted coefficient
    // with no subtraction that could cancel.
    double const h = std::sin(theta / 2) / theta;
    // Above 0.1 the closed form itself loses about eps / theta^2 to the
    // cancellation in 1 - cos(theta); below it the series is exact to eps.
    double const tol = theta <= 0.1 ? 4e-16 : 4e-16 / (theta * theta);
    EXPECT_NEAR(a, std::sin(theta) / theta, 2e-16);
    EXPECT_NEAR(b, 2 * h * h, tol);
  }
  // The lengths are 0.1, right at the switch, about 0.09994, just below it, and about 2.02, well
  // inside the closed form.
  for (V3 const& w : {V3(0.06, -0.08, 0.0), V3(0.0577, 0.0577, 0.0577), V3(0.3, 0.1, -2)}) {
    tavix::filum::detail::matrix3 const R = tavix::filum::detail::rotation_matrix(w);
    tavix::filum::detail::matrix3 const ref = reference_rotation(w);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(R[k], ref[k], 1e-15) << k;
  }
  // A zero vector is the identity.
  tavix::filum::detail::matrix3 const I = tavix::filum::detail::rotation_matrix(V3(0, 0, 0));
  // In a 3 by 3 matrix stored row by row the diagonal is at 0, 4 and 8, the multiples of 4. The
  // comparison is exact, as no rounding is allowed for a zero rotation.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(I[k], k % 4 == 0 ? 1 : 0);
}

TEST(ExtrudeRotate, RejectedCallsChangeNothing) {
  V3 const axis(0, 0, 1);
  // Each row gives a name, the number of rows of the position matrix, the expected return value
  // and the call. A count of 0 is expected to return 0 in the first three rows, but -5 when a 3D
  // arc starts from a node, even if the matrix has the wrong number of rows.
  std::vector<filum_test::ExtrudeRow> const rows = {
      {"2D node count 0", 2, 0,
       [](auto& p, auto& i) { return extrude_rotate(p, 0u, V2(0, 0), 1.0, 0u, i); }},
      {"2D point count 0", 2, 0,
       [](auto& p, auto& i) { return extrude_rotate(p, V2(1, 0), V2(0, 0), 1.0, 0u, i); }},
      {"3D point count 0", 3, 0,
       [&](auto& p, auto& i) {
         return extrude_rotate(p, V3(1, 0, 0), V3(0, 0, 0), axis, 0u, i);
       }},
      {"3D node count 0", 3, -5,
       [&](auto& p, auto& i) { return extrude_rotate(p, 0u, V3(0, 0, 0), axis, 0u, i); }},
      {"3D node count 0 before rows", 2, -5,
       [&](auto& p, auto& i) { return extrude_rotate(p, 0u, V3(0, 0, 0), axis, 0u, i); }},
      {"2D point on 3 rows", 3, -1,
       [](auto& p, auto& i) { return extrude_rotate(p, V2(1, 0), V2(0, 0), 1.0, 2u, i); }},
      {"3D node on 2 rows", 2, -1,
       [&](auto& p, auto& i) {
         // A 3D rotation cannot be stored in a matrix of 2 rows, which gives -1.
         return extrude_rotate(p, 0u, V3(0, 0, 0), axis, 1., 1., false, i);
       }},
      {"2D node N0 = cols", 2, -2,
       [](auto& p, auto& i) { return extrude_rotate(p, 2u, V2(0, 0), 1.0, 1., 1., false, i); }},
      {"2D start at the centre", 2, -3,
       [](auto& p, auto& i) {
         // With radius 0 the arc has no length at any angle.
         return extrude_rotate(p, V2(1, 1), V2(1, 1), 1.0, 1., 1., false, i);
       }},
      {"2D zero angle", 2, -3,
       [](auto& p, auto& i) { return extrude_rotate(p, V2(1, 0), V2(0, 0), 0.0, 1., 1., false, i); }},
      {"2D NaN angle", 2, -3,
       [](auto& p, auto& i) { return extrude_rotate(p, V2(1, 0), V2(0, 0), kNaN, 1., 1., false, i); }},
      {"3D start on the axis", 3, -3,
       [](auto& p, auto& i) {
         // The start is 5 away from C but lies on the line through C along W. What counts is the
         // distance to the axis, not to the centre.
         return extrude_rotate(p, V3(1, 1, 5), V3(1, 1, 0), V3(0, 0, 2), 1., 1., false, i);
       }},
      {"3D zero W", 3, -3,
       [](auto& p, auto& i) {
         // A zero W gives neither a direction for the axis nor an angle.
         return extrude_rotate(p, V3(1, 0, 0), V3(0, 0, 0), V3(0, 0, 0), 1., 1., false, i);
       }},
      {"2D h0 0", 2, -5,
       [](auto& p, auto& i) { return extrude_rotate(p, V2(1, 0), V2(0, 0), 1.0, 0., 1., false, i); }},
      {"3D h0 NaN", 3, -5,
       [&](auto& p, auto& i) {
         // NaN compares false with every number, so a test such as h0 <= 0 alone would let it
         // through.
         return extrude_rotate(p, V3(1, 0, 0), V3(0, 0, 0), axis, kNaN, 1., false, i);
       }},
      {"2D node h1 0", 2, -6,
       [](auto& p, auto& i) { return extrude_rotate(p, 0u, V2(0, 0), 1.0, 1., 0., true, i); }},
      {"3D node h1 NaN", 3, -6,
       [&](auto& p, auto& i) {
         // The first size is valid here, so the code moves on from -5 to -6, the one for the last
         // size.
         return extrude_rotate(p, 1u, V3(0, 0, 0), axis, 1., kNaN, false, i);
       }},
      {"2D point count beyond 32 bits", 2, -199,
       [](auto& p, auto& i) {
         // An arc of length 1 in cells of 1e-300 needs about 1e300 nodes, while a 32-bit index
         // ends at 4294967295.
         return extrude_rotate(p, V2(1, 0), V2(0, 0), 1.0, 1e-300, 1e-300, false, i);
       }},
      {"3D node count beyond 32 bits", 3, -199,
       [&](auto& p, auto& i) {
         // Reaches the same limit from an existing node and with unequal end sizes.
         return extrude_rotate(p, 0u, V3(0, 0, 0), axis, 1e-300, 3e-300, false, i);
       }},
  };
  filum_test::expect_extrude_rows(rows);
}
