/*
 * Checks the two curvature routines against closed-form values: curvatures works from node
 * positions along an index list, parametric_curvatures from parameters, first derivatives and an
 * edge list. Small builders turn flat number lists into inputs, each test calls a routine on an
 * output array, and expect_all compares the entries with one number, so most curves here have
 * constant curvature. The rejection tests pin the status codes and the order of the checks. The
 * allocation tests share a sweep that arms a failure, makes the call and disarms again, leaving
 * the last result in the output for a final value check.
 */
#include <gtest/gtest.h>

#include <filum.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "common/snapshot.h"

using filum_test::ids;
using filum_test::matrix;
using filum_test::vec;
using tavix::filum::curvatures;
using tavix::filum::parametric_curvatures;
namespace testing_alloc = tavix::numera::testing;

namespace {

std::vector<unsigned> iota(unsigned n) {
  std::vector<unsigned> v(n);
  for (unsigned k = 0; k < n; ++k) v[k] = k;
  return v;
}

/// A 2-row edge connectivity from a flat list of (start, end) pairs.
tavix::dense2D<unsigned int> ids_matrix(std::vector<unsigned> const& v) {
  tavix::dense2D<unsigned int> m(2, v.size() / 2);
  // Even positions fill row 0 and odd ones row 1, so {1, 1, 0, 1} becomes the edges (1, 1) and (0,
  // 1).
  for (std::size_t k = 0; k < v.size(); ++k) m(k % 2, k / 2) = v[k];
  return m;
}

void expect_all(tavix::dense1D<double, 8> const& v, std::size_t n, double value,
                double tol) {
  // A wrong size ends this helper before v is indexed, but the calling test carries on after it.
  ASSERT_EQ(v.size(), n);
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(v[k], value, tol) << "at " << k;
}

/// Fails each allocation of `call` in turn until it succeeds: every failure
/// must be reported as -199 with `out` empty.
void expect_allocation_failures_reported(std::function<int()> const& call,
                                         tavix::dense1D<double, 8>& out) {
  int failures = 0;
  for (std::uint64_t k = 1; k < 20; ++k) {
    out.resize(3, 5.0);
    tavix::dense1D<double, 8> fresh;
    out = fresh;  // no storage, so sizing the output must allocate
    // Armed only once the output is prepared, so k counts from the call itself, and disarmed
    // before the checks below.
    testing_alloc::fail_allocation_at(k);
    int const status = call();
    testing_alloc::fail_allocation_at(0);
    // Success means the call made fewer than k allocations. The output keeps that result, which
    // the callers compare after the sweep.
    if (status == 0) break;
    EXPECT_EQ(status, -199) << "allocation " << k;
    EXPECT_EQ(out.size(), 0u);
    ++failures;
  }
  // Without this, a call that never met an armed failure would pass with nothing tested.
  EXPECT_GT(failures, 0);
}

}  // namespace

// The expected numbers equal the difference of the unit tangents of two adjacent edges over their
// mean length. For the corner, the tangents (1, 0) and (0, 1) differ by sqrt(2) and the lengths 2
// and 1 average 1.5, giving 2 * sqrt(2) / 3. End nodes have one edge only, yet must carry the same
// value as the interior.
TEST(Curvatures, LiteralPolylines) {
  struct Row {
    char const* what;
    std::vector<double> xy;
    double expected;
  } const rows[] = {
      {"square in the unit circle", {1, 0, 0, 1, -1, 0, 0, -1}, 1},
      {"right-angle corner", {0, 0, 2, 0, 2, 1}, 2 * std::sqrt(2.0) / 3},
      {"radius 2, angles 0 .. 1.2",
       {2, 0, 2 * std::cos(0.3), 2 * std::sin(0.3), 2 * std::cos(0.6), 2 * std::sin(0.6),
        2 * std::cos(0.9), 2 * std::sin(0.9), 2 * std::cos(1.2), 2 * std::sin(1.2)},
       0.5},
      {"coincident neighbours", {0, 0, 1, 0, 1, 0, 2, 1}, 0},
      {"straight", {0, 0, 1, 1, 3, 3}, 0},
      {"one node", {4, 4}, 0},
      {"two nodes", {0, 0, 1, 5}, 0},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    auto pos = matrix(2, r.xy);
    tavix::dense1D<double, 8> out(7, -1.0);  // previous contents are dropped
    unsigned const n = static_cast<unsigned>(r.xy.size() / 2);
    ASSERT_EQ(curvatures(pos, ids(iota(n)), out), 0);
    expect_all(out, n, r.expected, 1e-12);
  }
}

TEST(Curvatures, ValuesFollowPositionsNotNodeIndices) {
  // The corner listed through out-of-order columns, with an unused column.
  auto pos = matrix(2, {2, 1, 9, 9, 0, 0, 2, 0});
  // Columns 2, 3, 0 hold (0, 0), (2, 0), (2, 1). The result has one entry per listed index, 3, not
  // one per column, 4.
  tavix::dense1D<double, 8> out;
  ASSERT_EQ(curvatures(pos, ids({2, 3, 0}), out), 0);
  expect_all(out, 3, 2 * std::sqrt(2.0) / 3, 1e-12);
}

TEST(Curvatures, IrregularSamplesOfATiltedCircleGiveInverseRadius) {
  // Radius 3 in a plane tilted in 3D, angle steps jittered by +-40 %.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> jitter(0.6, 1.4);
  double const R = 3, step = 0.01;
  std::vector<double> xyz;
  double a = 0;
  for (int k = 0; k < 300; ++k, a += step * jitter(rng)) {
    double const x = R * std::cos(a), y = R * std::sin(a);
    // 0.6^2 + 0.8^2 = 1, so the tilt keeps every point at distance R from the origin.
    xyz.insert(xyz.end(), {x, y * 0.6, y * 0.8});
  }
  auto pos = matrix(3, xyz);
  tavix::dense1D<double, 8> out;
  ASSERT_EQ(curvatures(pos, ids(iota(300)), out), 0);
  expect_all(out, 300, 1 / R, 1e-4);
}

TEST(Curvatures, RejectionsInCheckOrderLeaveTheOutputEmpty) {
  auto pos2 = matrix(2, {0, 0, 1, 0, 1, 1});
  auto pos4 = matrix(4, {0, 0, 0, 0, 1, 1, 1, 1});
  struct Row {
    char const* what;
    tavix::dense2D<double> const* pos;
    std::vector<unsigned> indices;
    int expected;
  } const rows[] = {
      {"nothing to do comes first", &pos4, {}, 0},
      {"rows before indices", &pos4, {0, 7}, -1},
      {"index outside", &pos2, {0, 1, 3}, -2},
  };
  // Each row that tests precedence breaks two rules at once: index 7 is also outside the 2 columns
  // of pos4, yet -1 must win. Index 3 is the first one past the 3 columns of pos2.
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    tavix::dense1D<double, 8> out(4, 2.0);
    EXPECT_EQ(curvatures(*r.pos, ids(r.indices), out), r.expected);
    EXPECT_EQ(out.size(), 0u);
  }
}

TEST(Curvatures, AllocationFailureIsReported) {
  auto pos = matrix(2, {0, 0, 2, 0, 2, 1});
  auto indices = ids({0, 1, 2});
  tavix::dense1D<double, 8> out;
  expect_allocation_failures_reported([&] { return curvatures(pos, indices, out); }, out);
  expect_all(out, 3, 2 * std::sqrt(2.0) / 3, 1e-12);
}

namespace {

/// Nodes on the unit circle at the given angles, parametrised by angle: the
/// derivative at angle t is (-sin t, cos t).
struct CircleCurve {
  explicit CircleCurve(std::vector<double> const& angles) : params(vec(angles)) {
    derivatives = tavix::dense2D<double>(2, angles.size());
    for (std::size_t k = 0; k < angles.size(); ++k) {
      derivatives(0, k) = -std::sin(angles[k]);
      derivatives(1, k) = std::cos(angles[k]);
    }
  }
  /// The chain of edges (0, 1), (1, 2), ...
  tavix::dense2D<unsigned int> chain() const {
    // Needs at least one angle, since the unsigned size minus 1 would wrap for none.
    tavix::dense2D<unsigned int> c(2, params.size() - 1);
    for (std::size_t e = 0; e + 1 < params.size(); ++e) {
      c(0, e) = static_cast<unsigned>(e);
      c(1, e) = static_cast<unsigned>(e + 1);
    }
    return c;
  }
  tavix::dense1D<double, 8> params;
  tavix::dense2D<double> derivatives;
};

}  // namespace

// With angle step h, the expected numbers equal (2 sin(h/2) / h) / cos^2(h/2): the divided
// difference of the end derivatives over the squared length of their mean. For h = pi/2 that is
// 0.9003 / 0.5 = 1.8006, and it tends to the true curvature 1 as h shrinks. Interior nodes touch
// two edges and must still match the ends, so edge values are averaged, not summed.
TEST(ParametricCurvatures, LiteralUnitCircles) {
  double const pi = std::acos(-1.0);
  struct Row {
    std::vector<double> angles;
    double expected;
  } const rows[] = {
      {{0, pi / 2}, 1.8006326},
      {{0, pi / 4, pi / 2}, 1.1416923},
      {{0, 0.1, 0.2, 0.3, 0.4}, 1.0020865},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.angles.size());
    CircleCurve const c(r.angles);
    tavix::dense1D<double, 8> out(2, -1.0);
    ASSERT_EQ(parametric_curvatures(c.params, c.chain(), c.derivatives, out), 0);
    expect_all(out, r.angles.size(), r.expected, 5e-8);
  }
}

TEST(ParametricCurvatures, HelixSampledFinelyGivesItsCurvature) {
  // (a cos t, a sin t, b t) has curvature a / (a^2 + b^2); edges listed in
  // reverse order and orientation, which must not matter.
  double const a = 2, b = 0.5;
  std::size_t const n = 200;
  tavix::dense1D<double, 8> t(n);
  tavix::dense2D<double> d(3, n);
  tavix::dense2D<unsigned int> edges(2, n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    t[k] = 0.01 * static_cast<double>(k);
    d(0, k) = -a * std::sin(t[k]);
    d(1, k) = a * std::cos(t[k]);
    d(2, k) = b;
  }
  for (std::size_t e = 0; e + 1 < n; ++e) {
    // Edge 0 is (199, 198) and the last one is (1, 0).
    edges(0, e) = static_cast<unsigned>(n - 1 - e);
    edges(1, e) = static_cast<unsigned>(n - 2 - e);
  }
  tavix::dense1D<double, 8> out;
  ASSERT_EQ(parametric_curvatures(t, edges, d, out), 0);
  expect_all(out, n, a / (a * a + b * b), 1e-4);
}

TEST(ParametricCurvatures, UntouchedNodesKeepZeroAndSelfEdgesDivideOnce) {
  double const pi = std::acos(-1.0);
  CircleCurve const c({0, pi / 2, pi});
  tavix::dense1D<double, 8> alone;
  // The size follows the three parameters, not the two nodes the edge uses.
  ASSERT_EQ(parametric_curvatures(c.params, ids_matrix({0, 1}), c.derivatives, alone), 0);
  ASSERT_EQ(alone.size(), 3u);
  EXPECT_NEAR(alone[0], 1.8006326, 5e-8);
  EXPECT_EQ(alone[2], 0);  // no edge touches node 2

  // An edge from node 1 to itself, listed before or after (0, 1), adds
  // nothing and must not divide node 1's value a second time.
  for (auto edges : {ids_matrix({1, 1, 0, 1}), ids_matrix({0, 1, 1, 1}),
                     ids_matrix({0, 0, 0, 1, 1, 1})}) {
    tavix::dense1D<double, 8> out;
    ASSERT_EQ(parametric_curvatures(c.params, edges, c.derivatives, out), 0);
    ASSERT_EQ(out.size(), 3u);
    // Counting a self edge as a second contribution would halve node 1 from 1.8006 to 0.9003. A
    // NaN from dividing by its zero parameter step would fail here too.
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(out[k], alone[k]) << k;
  }
}

TEST(ParametricCurvatures, RejectionsInCheckOrderLeaveTheOutputEmpty) {
  CircleCurve const c({0, 0.5, 1});
  tavix::dense2D<double> wide(2, 4, 1.0), tall(4, 3, 1.0);
  tavix::dense2D<unsigned int> one_row(1, 2, 0u), none;
  struct Row {
    char const* what;
    tavix::dense2D<unsigned int> edges;
    // Held by pointer, so the matrices must outlive the table, while the edges are copied into
    // each row.
    tavix::dense2D<double> const* derivatives;
    int expected;
  } const rows[] = {
      {"no edge comes first", none, &tall, 0},
      {"edge node not below n", ids_matrix({0, 3}), &c.derivatives, -2},
      {"edge nodes before derivatives", ids_matrix({3, 0}), &wide, -2},
      {"edges without an end row", one_row, &c.derivatives, -2},
      {"n + 1 derivative columns", ids_matrix({0, 1}), &wide, -3},
      {"4 derivative rows", ids_matrix({0, 1}), &tall, -3},
  };
  // The curve has n = 3 nodes, so 3 is the smallest invalid node, tried at either end of an edge.
  // Pairing it with the 4-column derivatives shows that -2 is decided before -3.
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    tavix::dense1D<double, 8> out(4, 2.0);
    EXPECT_EQ(parametric_curvatures(c.params, r.edges, *r.derivatives, out), r.expected);
    EXPECT_EQ(out.size(), 0u);
  }
}

TEST(ParametricCurvatures, AllocationFailureIsReported) {
  CircleCurve const c({0, 0.1, 0.2, 0.3, 0.4});
  // Built outside the lambda so that its own storage is not requested while a failure is armed.
  auto edges = c.chain();
  tavix::dense1D<double, 8> out;
  expect_allocation_failures_reported(
      [&] { return parametric_curvatures(c.params, edges, c.derivatives, out); }, out);
  expect_all(out, 5, 1.0020865, 5e-8);
}
