// No call reports an element of length 0 as success: coincident nodes,
// zero angles and zero vectors are rejected by the count forms as by the
// sized ones, and mesh_straight passes over the zero-length segments of a
// polyline.
#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "common/curve_distance.h"
#include "common/snapshot.h"

using namespace filum_test;
using namespace tavix::filum;
using tavix::dense1D;
using tavix::dense2D;
using tavix::vector_fixed;

namespace {

using Ids = dense1D<unsigned, 8>;
using Vec = dense1D<double, 8>;
using Mat = dense2D<double>;
using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;

::testing::AssertionResult no_zero_edge(Mat const& pos, Ids const& line) {
  for (std::size_t k = 0; k + 1 < line.size(); ++k)
    if (distance(column(pos, line[k]), column(pos, line[k + 1])) == 0)
      return ::testing::AssertionFailure() << "edge " << k << " has length 0";
  return ::testing::AssertionSuccess();
}

}  // namespace

// A zero vector or a zero arc in a count form gets the status the sized form
// gives the same path, and changes nothing.
TEST(ZeroLength, ExtrusionCountFormsRejectAPathOfNoLength) {
  Mat const base2 = matrix(2, {1, 2});
  Mat const base3 = matrix(3, {1, 2, 3});
  V2 const P2(1, 2), Z2(0, 0), C2(0, 0);
  V3 const P3(1, 2, 3), Z3(0, 0, 0), C3(0, 0, 0), axis(0, 0, 1), on_axis(0, 0, 5);
  struct Row {
    char const* name;
    bool three_d;
    std::function<int(Mat&, Ids&)> call;
    int expected;
  } const rows[] = {
      {"translate point 2D", false, [&](Mat& p, Ids& o) { return extrude_translate(p, P2, Z2, 3u, o); }, -3},
      {"translate point 3D", true, [&](Mat& p, Ids& o) { return extrude_translate(p, P3, Z3, 3u, o); }, -3},
      {"translate node 2D", false, [&](Mat& p, Ids& o) { return extrude_translate(p, 0u, Z2, 3u, o); }, -3},
      {"translate node 3D", true, [&](Mat& p, Ids& o) { return extrude_translate(p, 0u, Z3, 3u, o); }, -3},
      {"rotate point 2D, angle 0", false, [&](Mat& p, Ids& o) { return extrude_rotate(p, P2, C2, 0.0, 3u, o); }, -3},
      {"rotate point 2D, on the centre", false, [&](Mat& p, Ids& o) { return extrude_rotate(p, P2, P2, 1.0, 3u, o); }, -3},
      {"rotate point 3D, zero vector", true, [&](Mat& p, Ids& o) { return extrude_rotate(p, P3, C3, Z3, 3u, o); }, -3},
      {"rotate point 3D, on the axis", true, [&](Mat& p, Ids& o) { return extrude_rotate(p, on_axis, C3, axis, 3u, o); }, -3},
      {"rotate node 2D, angle 0", false, [&](Mat& p, Ids& o) { return extrude_rotate(p, 0u, C2, 0.0, 3u, o); }, -3},
      {"rotate node 3D, zero vector", true, [&](Mat& p, Ids& o) { return extrude_rotate(p, 0u, C3, Z3, 3u, o); }, -3},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    Mat pos = row.three_d ? base3 : base2;
    Ids out = ids({7});
    Outputs snap(pos, out);
    EXPECT_EQ(row.call(pos, out), row.expected);
    EXPECT_TRUE(snap.unchanged());
  }
}

// A polyline with repeated points, as coastlines often have: every form of
// mesh_straight gives a line without zero-length edges through the distinct
// points, in order.
TEST(ZeroLength, MeshStraightPassesOverCoincidentNodes) {
  // Nodes 1 and 2 coincide, node 4 is node 3 again, and node 5 repeats 0's
  // position at the far end of a closed square.
  Mat const base = matrix(2, {0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0});
  Ids const line = ids({0, 1, 2, 3, 4, 5, 6});
  Vec const sizes(7, 0.3);
  Mat metrics(3, 7, 0.0);
  for (std::size_t j = 0; j < 7; ++j) metrics(0, j) = metrics(2, j) = 1 / 0.09;
  struct Row {
    char const* name;
    std::function<int(Mat&, Ids&)> call;
  } const rows[] = {
      {"sizes", [&](Mat& p, Ids& o) { return mesh_straight(p, line, sizes, false, o); }},
      {"metrics", [&](Mat& p, Ids& o) { return mesh_straight(p, line, metrics, false, o); }},
      {"count", [&](Mat& p, Ids& o) { return mesh_straight(p, line, 12u, false, o); }},
      {"three nodes", [&](Mat& p, Ids& o) { return mesh_straight(p, 0u, 1u, 2u, 4u, o); }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    Mat pos = base;
    Ids out;
    ASSERT_EQ(row.call(pos, out), 0);
    EXPECT_GE(out.size(), 3u);
    EXPECT_TRUE(no_zero_edge(pos, out));
    EXPECT_EQ(out[0], 0u);
  }
  // The two-node sized form on one point has no segment to mesh.
  Mat pos = base;
  Ids out;
  int const status = mesh_straight(pos, 1u, 2u, 0.1, 0.1, false, out);
  EXPECT_TRUE(status != 0 || no_zero_edge(pos, out));
}

// A spline whose chain nodes all lie on one point has no length to mesh.
TEST(ZeroLength, MeshSplineOnOnePointIsRejected) {
  for (std::size_t dim : {2u, 3u}) {
    SCOPED_TRACE(::testing::Message() << "dim " << dim);
    Mat pos(dim, 5, 0.5);
    Ids out = ids({9});
    Vec params, sizes;
    double dev = 1;
    Outputs snap(pos, out, sizes);
    EXPECT_EQ(mesh_spline(pos, ids({0, 1, 2, 3, 4}), Vec(5, 0.1), false, 3, 10, 0.0, 0.0, 0.0,
                          -1.0, out, params, sizes, dev),
              -2);
    EXPECT_TRUE(snap.unchanged());
  }
}
