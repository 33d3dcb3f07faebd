#include <filum.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using tavix::dense1D;
using tavix::filum::subdivide;
using filum_test::values;
using filum_test::ids;
using Reals = dense1D<double, 8>;
using Ids = dense1D<unsigned int, 8>;
namespace alloc = tavix::numera::testing;

namespace {

Reals reals(std::vector<double> const& v) { return filum_test::vec<double>(v); }
std::vector<double> tail(Reals const& v, std::size_t from) {
  return {v.begin() + from, v.end()};
}

void expect_near(std::vector<double> const& got, std::vector<double> const& want,
                 double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
}

}  // namespace

TEST(Subdivide, EvenLineAppendsNewPointsAfterTheSet) {
  Reals params = reals({0, 1}), sizes = reals({0.25, 0.25});
  Ids out = ids({9});
  ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), false, false, 1, 100, out), 0);
  expect_near(tail(params, 2), {0.25, 0.5, 0.75}, 1e-15);
  expect_near(tail(sizes, 2), {0.25, 0.25, 0.25}, 0);
  EXPECT_EQ(values(out), (std::vector<unsigned>{9, 0, 2, 3, 4, 1}));
}

TEST(Subdivide, InteriorPointsOfTheInputAreLeftOut) {
  // Point 5 lies between points 0 and 1; points 2 to 4 are not on the line.
  Reals params = reals({0, 1, 7, 7, 7, 0.5}), sizes(6, 0.25);
  Ids out;
  ASSERT_EQ(subdivide(params, sizes, ids({0, 5, 1}), false, false, 1, 100, out), 0);
  expect_near(tail(params, 6), {0.25, 0.5, 0.75}, 1e-15);
  EXPECT_EQ(values(out), (std::vector<unsigned>{0, 6, 7, 8, 1}));
}

// The element count: rounded at the geometric mean, bounded, then raised by
// round_up and by the parity step, which may pass nefs_max.
TEST(Subdivide, ElementCount) {
  struct Row {
    double T;  // size-measured length of a line of length T and size 1
    bool round_up, force_even;
    unsigned nefs_min, nefs_max, elements;
  } const rows[] = {
      {4.4, false, false, 1, 100, 4},  // 19.36 is not above 20
      {4.5, false, false, 1, 100, 5},  // 20.25 is
      {4.4, true, false, 1, 100, 5},
      {4.4, true, true, 1, 100, 6},
      {4.4, false, true, 1, 100, 4},
      {3, false, true, 1, 100, 4},
      {0.01, false, false, 1, 100, 1},  // no new points
      {10, false, false, 1, 4, 4},
      {10, true, false, 1, 4, 5},
      {3, false, true, 1, 3, 4},
      {0, false, false, 2, 100, 2},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.T);
    Reals params = reals({0, r.T}), sizes = reals({1, 1});
    Ids out;
    ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), r.round_up, r.force_even, r.nefs_min,
                        r.nefs_max, out),
              0);
    EXPECT_EQ(params.size(), 2 + r.elements - 1);
    EXPECT_EQ(sizes.size(), params.size());
    ASSERT_EQ(out.size(), r.elements + 1);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[out.size() - 1], 1u);
  }
}

TEST(Subdivide, MinimumCountOnAShortLineSplitsItsMeasure) {
  Reals params = reals({0, 0.01}), sizes = reals({1, 1});
  Ids out;
  ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), false, false, 3, 10, out), 0);
  expect_near(tail(params, 2), {0.01 / 3, 0.02 / 3}, 1e-17);
  EXPECT_EQ(values(out), (std::vector<unsigned>{0, 2, 3, 1}));
}

// Steps of equal measure across several segments, a segment of no length
// and decreasing parameters.
TEST(Subdivide, SweepsAcrossSegments) {
  Reals params = reals({0, 0.3, 0.3, 1}), sizes(4, 0.1);
  Ids out;
  ASSERT_EQ(subdivide(params, sizes, ids({0, 1, 2, 3}), false, false, 1, 100, out), 0);
  expect_near(tail(params, 4), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}, 1e-14);

  Reals down = reals({1, 0.5, 0}), down_sizes(3, 0.25);
  Ids out2;
  ASSERT_EQ(subdivide(down, down_sizes, ids({0, 1, 2}), false, false, 1, 100, out2), 0);
  expect_near(tail(down, 3), {0.75, 0.5, 0.25}, 1e-15);
}

// For a graded size the steps follow the geometric progression of the size
// law and the new sizes interpolate linearly in the parameter.
TEST(Subdivide, GradedSizesFollowTheSizeLaw) {
  struct Row { double p0, p1, s0, s1; } const rows[] = {
      {0, 1, 0.05, 0.2}, {2, -1, 0.4, 0.03}, {0, 1, 0.1, 0.10005}};
  for (Row const& r : rows) {
    SCOPED_TRACE(r.s1);
    Reals params = reals({r.p0, r.p1}), sizes = reals({r.s0, r.s1});
    Ids out;
    ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), false, false, 1, 1000, out), 0);
    std::vector<double> p{r.p0};
    for (std::size_t k = 2; k < params.size(); ++k) p.push_back(params[k]);
    p.push_back(r.p1);
    double const n = static_cast<double>(p.size() - 1);
    double const ratio = std::pow(r.s1 / r.s0, 1 / n);
    for (std::size_t k = 2; k < p.size(); ++k)
      EXPECT_NEAR((p[k] - p[k - 1]) / (p[k - 1] - p[k - 2]), ratio, 1e-9);
    for (std::size_t k = 2; k < params.size(); ++k) {
      double const u = (params[k] - r.p0) / (r.p1 - r.p0);
      EXPECT_NEAR(sizes[k], r.s0 + (r.s1 - r.s0) * u, 1e-15);
    }
  }
}

// End sizes far apart: the sizes of the new points stay sizes (within the
// end sizes, never 0) and the parameters stay on the line, in order. A size
// law written out as a + (b - a) t loses b in the difference and gives 0.
TEST(Subdivide, NewSizesStayBetweenEndSizesFarApart) {
  struct Row { double s0, s1; } const rows[] = {
      {1e300, 0.5}, {0.5, 1e300}, {1e-300, 1e300}, {DBL_MAX, 1e-10}, {1, 2}};
  for (Row const& r : rows) {
    SCOPED_TRACE(r.s0);
    SCOPED_TRACE(r.s1);
    Reals params = reals({0, 1}), sizes = reals({r.s0, r.s1});
    Ids out;
    ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), false, false, 4, 4, out), 0);
    ASSERT_EQ(params.size(), 5u);
    double const lo = std::min(r.s0, r.s1), hi = std::max(r.s0, r.s1);
    for (std::size_t k = 2; k < params.size(); ++k) {
      EXPECT_GE(sizes[k], lo) << k;
      EXPECT_LE(sizes[k], hi) << k;
      EXPECT_GE(params[k], params[k - 1 == 1 ? 0 : k - 1]) << k;
      EXPECT_LE(params[k], 1.0) << k;
    }
  }
}

TEST(Subdivide, RejectedCallsChangeNothing) {
  unsigned const most = std::numeric_limits<unsigned>::max();
  struct Row {
    char const* what;
    std::vector<unsigned> indices;
    std::size_t sizes;
    unsigned nefs_min, nefs_max;
    double size;
    int status;
  } const rows[] = {
      {"single index", {0}, 3, 1, 10, 0.1, -2},
      {"single index before bounds", {1}, 3, 0, 10, 0.1, -2},
      {"index = size of params", {0, 3}, 3, 1, 10, 0.1, -2},
      {"sizes shorter than params", {0, 1}, 2, 1, 10, 0.1, -2},
      {"count bounds before short sizes", {0, 1}, 2, 0, 10, 0.1, -6},
      {"nefs_min 0", {0, 2}, 3, 0, 10, 0.1, -6},
      {"nefs_min above nefs_max", {0, 2}, 3, 5, 4, 0.1, -6},
      {"new entries beyond 32 bits", {0, 2}, 3, 1, most, 1e-300, -199},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    Reals params = reals({0, 0.5, 1}), sizes(r.sizes, r.size);
    Ids out = ids({8});
    filum_test::Outputs snap(params, sizes, out);
    EXPECT_EQ(subdivide(params, sizes, ids(r.indices), true, true, r.nefs_min,
                        r.nefs_max, out),
              r.status);
    EXPECT_TRUE(snap.unchanged());
  }
}

TEST(Subdivide, AllocationFailuresChangeNothing) {
  struct Guard {
    ~Guard() { alloc::fail_allocation_at(0); }
  } guard;
  // Each allocation in turn fails, until the call needs no more than it gets.
  int failures = 0;
  for (std::uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    Reals params = reals({0, 1}), sizes = reals({0.25, 0.25});
    ASSERT_TRUE(params.reserve(16, 1) && sizes.reserve(16, 1));
    Ids const line = ids({0, 1});
    Ids out;
    filum_test::Outputs snap(params, sizes, out);
    alloc::fail_allocation_at(k);
    int const st = subdivide(params, sizes, line, false, false, 1, 100, out);
    alloc::fail_allocation_at(0);
    if (st == 0) break;
    ASSERT_EQ(st, -199);
    EXPECT_TRUE(snap.unchanged());
    ++failures;
  }
  EXPECT_GT(failures, 0);

  // Full outputs: the first reservation of the new entries fails.
  Reals params = reals({0, 1}), sizes = reals({0.25, 0.25});
  Ids const line = ids({0, 1});
  Ids out = ids({3});
  filum_test::Outputs snap(params, sizes, out);
  alloc::fail_allocation_at(3);  // after the two of the work block
  EXPECT_EQ(subdivide(params, sizes, line, false, false, 1, 100, out), -199);
  EXPECT_TRUE(snap.unchanged());
}
