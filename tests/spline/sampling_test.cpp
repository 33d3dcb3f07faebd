/*
 * Checks the three steps that prepare a spline for meshing: sampling it finely enough for a
 * chordal error, picking the nodes where the chain turns, and deriving a size limit from the
 * curvature at those nodes. A chain lists a control node, the line nodes and another control node,
 * so n entries describe n - 3 segments; repeating an end index gives a free end. Expected values
 * come from straight lines, from nodes on a unit circle, or from evaluating the segment functions
 * directly.
 */
#include <gtest/gtest.h>

#include <tavix/numera.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "common/snapshot.h"
#include "spline/detail/sampling.h"
#include "spline/detail/spline_segment.h"

using filum_test::ids;
using filum_test::matrix;
using namespace tavix::filum::detail;

namespace {

struct Sampling {
  tavix::dense2D<double> pos;
  tavix::dense1D<double, 8> node_params, params;
  tavix::dense1D<unsigned int, 8> node_samples;
  // Negative start values cannot pass for results, so a test that expects 0 proves that the call
  // wrote it.
  double deviation = -1, total = -1;
};

// The dimension has to be named by the caller, since the row count of pos is only known at run
// time.
template <int dim>
bool sample(tavix::dense2D<double> const& pos, std::vector<unsigned> const& chain, double cs,
            double hs, Sampling& s) {
  return sample_spline<dim>(pos, ids(chain), cs, hs, s.pos, s.node_params, s.params,
                            s.node_samples, s.deviation, s.total);
}

// Nodes on the unit circle at 0, 30, 60, 90 and 120 degrees.
tavix::dense2D<double> circle_nodes() {
  std::vector<double> xy;
  for (int k = 0; k < 5; ++k) {
    xy.push_back(std::cos(k * M_PI / 6));
    xy.push_back(std::sin(k * M_PI / 6));
  }
  return matrix(2, xy);
}

// Sub-intervals per segment, as differences of the sample indices of neighbouring line nodes:
// node_samples 0, 2, 4, 6 gives 2, 2, 2.
std::vector<unsigned> counts(Sampling const& s) {
  std::vector<unsigned> n;
  for (std::size_t k = 1; k < s.node_samples.size(); ++k)
    n.push_back(s.node_samples[k] - s.node_samples[k - 1]);
  return n;
}

}  // namespace

TEST(SampleSpline, CollinearChainWithoutChordalLimit) {
  auto const pos = matrix(2, {0, 0, 1, 0, 2, 0, 3, 0});
  Sampling s;
  // DBL_MAX switches the chordal limit off, which leaves the minimum of two sub-intervals per
  // segment: 3 segments give 3 * 2 + 1 = 7 samples, 0.5 apart.
  ASSERT_TRUE(sample<2>(pos, {0, 0, 1, 2, 3, 3}, DBL_MAX, 0, s));
  ASSERT_EQ(s.pos.cols(), 7u);
  ASSERT_EQ(s.params.size(), 7u);
  for (std::size_t j = 0; j < 7; ++j) {
    EXPECT_NEAR(s.pos(0, j), 0.5 * j, 1e-15);
    EXPECT_EQ(s.pos(1, j), 0);
    EXPECT_NEAR(s.params[j], j / 6.0, 1e-15);
  }
  EXPECT_EQ(s.total, 3);
  EXPECT_EQ(s.deviation, 0);
  ASSERT_EQ(s.node_params.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.node_params[k], k / 3.0, 1e-15);
    EXPECT_EQ(s.node_samples[k], 2 * k);
  }
}

TEST(SampleSpline, CircleCountsFollowTheChordalError) {
  auto const pos = circle_nodes();
  std::vector<unsigned> const chain = {0, 0, 1, 2, 3, 4, 4};
  // On a unit circle the relative error, given as a negative value, asks for the same sizes as the
  // distance. In the last row the least size 0.1 takes over: spans of 0.518 and 0.552 divided by
  // 0.1 round up to 6.
  struct Row {
    char const* what;
    double cs, hs;
    std::vector<unsigned> counts;
  } const rows[] = {
      {"distance", 0.0001, 0, {19, 20, 20, 19}},
      {"relative", -0.0001, 0, {19, 20, 20, 19}},
      {"no limit", DBL_MAX, 0, {2, 2, 2, 2}},
      {"least size", 0.0001, 0.1, {6, 6, 6, 6}},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    Sampling s;
    ASSERT_TRUE(sample<2>(pos, chain, r.cs, r.hs, s));
    EXPECT_EQ(counts(s), r.counts);
    // Neighbouring segments share the sample at their common node, so there is one sample more
    // than there are sub-intervals: 19 + 20 + 20 + 19 + 1 = 79.
    unsigned M = 1;
    for (unsigned n : r.counts) M += n;
    EXPECT_EQ(s.pos.cols(), M);
    EXPECT_EQ(s.params.size(), M);
    // The free-start first segment spans |C1| = 0.5517878, longer than its
    // chord 0.5176381; the others span their chords.
    EXPECT_NEAR(s.total, 2.1047021, 5e-8);
    // Cumulative spans divided by the total; the first interior value is 0.5517878 / 2.1047021 =
    // 0.2621691.
    std::vector<double> const node_params = {0, 0.2621691, 0.5081127, 0.7540564, 1};
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_NEAR(s.node_params[k], node_params[k], 5e-8);
      // Every line node is a sample, with the node's parameter.
      EXPECT_EQ(s.params[s.node_samples[k]], s.node_params[k]);
      EXPECT_NEAR(s.pos(0, s.node_samples[k]), pos(0, k), 1e-15);
      EXPECT_NEAR(s.pos(1, s.node_samples[k]), pos(1, k), 1e-15);
    }
    // The circle itself rises 1 - cos(15 deg) = 0.0340742 above a chord; the spline stays slightly
    // below that. The value must not depend on the sample count, which runs from 2 to 20 across
    // the rows.
    EXPECT_NEAR(s.deviation, 0.0334936, 5e-7);
    for (std::size_t j = 1; j < M; ++j) EXPECT_LE(s.params[j - 1], s.params[j]);
  }
}

TEST(SampleSpline, SamplesAreTheSplineAtEvenSteps) {
  // A 3D chain: every sample of segment k is the segment's point at j / n.
  auto const pos = matrix(3, {0, 0, 0, 1, 0, 0.5, 2, 1, 0, 3, 1, 1, 4, 3, 1});
  // Nodes 0 and 4 act only as control nodes, leaving two segments, 1-2 and 2-3.
  std::vector<unsigned> const chain = {0, 1, 2, 3, 4};
  Sampling s;
  ASSERT_TRUE(sample<3>(pos, chain, 0.001, 0, s));
  auto const n = counts(s);
  ASSERT_EQ(n.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    auto const seg = spline_segment_coefficients<3>(pos, chain[k], chain[k + 1],
                                                    chain[k + 2], chain[k + 3]);
    // Stops before j = n because that point is stored as the first sample of the next segment.
    for (unsigned j = 0; j < n[k]; ++j) {
      auto const P = spline_segment_point(seg, double(j) / n[k]);
      // Compared exactly, so the sampler has to evaluate the same coefficients at the same j / n.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(s.pos(i, s.node_samples[k] + j), P[i]);
    }
  }
  EXPECT_GT(s.deviation, 0);
}

TEST(SampleSpline, ZeroLengthChainKeepsTwoSubIntervalsPerSegment) {
  auto const pos = matrix(2, {1, 1, 1, 1, 1, 1});
  Sampling s;
  ASSERT_TRUE(sample<2>(pos, {0, 1, 2, 1, 0}, -0.001, 0, s));
  EXPECT_EQ(counts(s), (std::vector<unsigned>{2, 2}));
  EXPECT_EQ(s.total, 0);
  EXPECT_EQ(s.deviation, 0);
  // With a total of 0 there is no length to divide by: parameters stay 0 and only the last one is
  // set to 1, so the range still ends at 1.
  for (std::size_t j = 0; j + 1 < s.params.size(); ++j) EXPECT_EQ(s.params[j], 0);
  EXPECT_EQ(s.params[s.params.size() - 1], 1);
  EXPECT_EQ(s.node_params[0], 0);
  EXPECT_EQ(s.node_params[1], 0);
  EXPECT_EQ(s.node_params[2], 1);
}

TEST(SampleSpline, RefusesMoreSamplesThanTheCapAndFailedStorage) {
  // A relative error this tight on a turning chain asks for about 2e8
  // samples per segment.
  auto const pos = circle_nodes();
  Sampling s;
  // For a small error c the size on a unit circle is about 2 sqrt(2c), here 2.8e-9, and 0.518 /
  // 2.8e-9 is about 1.8e8.
  EXPECT_FALSE(sample<2>(pos, {0, 0, 1, 2, 3, 4, 4}, -1e-18, 0, s));
  // A tight but bounded error (about 1900 samples a segment) is sampled.
  EXPECT_TRUE(sample<2>(pos, {0, 0, 1, 2, 3, 4, 4}, -1e-8, 0, s));
  EXPECT_LT(s.pos.cols(), kMaxSplineSamples);

  // Every allocation of the call, one at a time: a block and its storage
  // for each of the four outputs and the scratch sizes.
  auto const chain = ids({0, 0, 1, 2, 3, 4, 4});
  for (std::uint64_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // Fresh outputs own no storage that could be reused, so all ten allocations really take place.
    Sampling f;
    tavix::numera::testing::fail_allocation_at(k);
    // Calls the function directly because the sample helper would build the chain while the
    // failure is armed and shift the count.
    bool const ok = sample_spline<2>(pos, chain, 0.0001, 0, f.pos, f.node_params, f.params,
                                     f.node_samples, f.deviation, f.total);
    tavix::numera::testing::fail_allocation_at(0);
    EXPECT_FALSE(ok);
  }
}

TEST(SampleSpline, NonFiniteCoordinatesGiveTwoSubIntervals) {
  for (double bad : {NAN, INFINITY}) {
    SCOPED_TRACE(bad);
    // Node 1 is among the four chain entries of all three segments, so none of them has finite
    // coefficients. The call still succeeds, with the minimum count.
    auto const pos = matrix(2, {0, 0, 1, bad, 2, 0, 3, 1});
    Sampling s;
    ASSERT_TRUE(sample<2>(pos, {0, 0, 1, 2, 3, 3}, 0.001, 0, s));
    EXPECT_EQ(counts(s), (std::vector<unsigned>{2, 2, 2}));
  }
}

TEST(SelectBendNodes, KeepsTheEndsAndTheTurningNodes) {
  // The result is a chain again: both control nodes and both line ends are kept, with parameters
  // 0, 0 and 1, 1 around the bends. In the first row the bend lies after a length of 1 out of 1 +
  // sqrt(2), which is 0.4142136.
  struct Row {
    char const* what;
    std::vector<double> xy;
    std::vector<unsigned> bends;
    std::vector<double> params;
  } const rows[] = {
      {"one bend", {0, 0, 1, 0, 2, 0, 3, 1, 4, 1}, {0, 1, 2, 3, 4}, {0, 0, 0.4142136, 1, 1}},
      {"straight", {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, {0, 1, 4, 5}, {0, 0, 1, 1}},
      // The first line node is never examined, whatever the control node.
      {"control node off line", {0, 5, 1, 0, 2, 0, 3, 0}, {0, 1, 2, 3}, {0, 0, 1, 1}},
      // A reversal is collinear: not a bend.
      {"fold back", {0, 0, 1, 0, 2, 0, 1, 0, 0, 0}, {0, 1, 3, 4}, {0, 0, 1, 1}},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.what);
    auto const pos = matrix(2, r.xy);
    std::vector<unsigned> chain;
    for (unsigned k = 0; k < pos.cols(); ++k) chain.push_back(k);
    // Prefilled with three entries to show that old contents are replaced, not appended to.
    tavix::dense1D<unsigned int, 8> nodes(3, 9u);
    tavix::dense1D<double, 8> params(3, 9.0);
    ASSERT_TRUE(select_bend_nodes<2>(pos, ids(chain), nodes, params));
    EXPECT_EQ(std::vector<unsigned>(nodes.begin(), nodes.end()), r.bends);
    ASSERT_EQ(params.size(), r.params.size());
    for (std::size_t k = 0; k < params.size(); ++k) EXPECT_NEAR(params[k], r.params[k], 5e-8);
  }
}

TEST(SelectBendNodes, ThreeDimensionalTurnOutOfThePlane) {
  // The turn at node 2 goes from the x to the z direction, so a test on x and y alone would miss
  // it.
  auto const pos = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 1, 2, 0, 2});
  tavix::dense1D<unsigned int, 8> nodes;
  tavix::dense1D<double, 8> params;
  ASSERT_TRUE(select_bend_nodes<3>(pos, ids({0, 1, 2, 3, 4}), nodes, params));
  EXPECT_EQ(std::vector<unsigned>(nodes.begin(), nodes.end()),
            (std::vector<unsigned>{0, 1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(params[2], 0.5);
}

TEST(NodeChordalSizes, BlendsAdjacentCurvaturesByChordLength) {
  // Circle nodes at 0 .. 120 degrees as bend nodes with free ends.
  auto const pos = circle_nodes();
  auto const bends = ids({0, 0, 1, 2, 3, 4, 4});
  double const c = 0.001;
  tavix::dense1D<double, 8> sizes(2, 5.0);
  ASSERT_TRUE(node_chordal_sizes<2>(pos, bends, c, sizes));
  ASSERT_EQ(sizes.size(), bends.size());

  // Reference: the rule written out for the segments k = 0 .. 3.
  std::vector<double> expected;
  // A zero previous length gives the first line node the start curvature of its own segment alone.
  double L2prev = 0, kprev = 0;
  for (std::size_t k = 0; k + 3 < bends.size(); ++k) {
    auto const s = spline_segment_coefficients<2>(pos, bends[k], bends[k + 1], bends[k + 2],
                                                  bends[k + 3]);
    double const k0 = spline_segment_curvature(s.C1, s.C2, s.C3, 0.0);
    // An interior node averages the curvature at the end of the segment before it and at the start
    // of the one after it, weighted by their L2.
    double const h = chordal_size(c, (L2prev * kprev + s.L2 * k0) / (L2prev + s.L2));
    expected.push_back(h);
    // The leading control entry repeats the size of the first line node, as the trailing one does
    // with the last, so sizes match the chain entry for entry.
    if (k == 0) expected.push_back(h);
    kprev = spline_segment_curvature(s.C1, s.C2, s.C3, 1.0);
    L2prev = s.L2;
  }
  expected.push_back(chordal_size(c, kprev));
  expected.push_back(chordal_size(c, kprev));
  for (std::size_t k = 0; k < sizes.size(); ++k) EXPECT_DOUBLE_EQ(sizes[k], expected[k]);
  // On a unit circle the curvature is near 1: sizes near 2 sqrt(c (2 - c)).
  for (std::size_t k = 2; k + 2 < sizes.size(); ++k)
    EXPECT_NEAR(sizes[k], 2 * std::sqrt(c * (2 - c)), 0.01);
}

TEST(NodeChordalSizes, StraightBendChainHasNoLimit) {
  auto const pos = matrix(2, {0, 0, 1, 0, 4, 0, 5, 0});
  tavix::dense1D<double, 8> sizes;
  ASSERT_TRUE(node_chordal_sizes<2>(pos, ids({0, 1, 2, 3}), 0.01, sizes));
  ASSERT_EQ(sizes.size(), 4u);
  // Zero curvature yields DBL_MAX, the value that sample_spline takes as no chordal limit.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(sizes[k], DBL_MAX);
}
