#include <gtest/gtest.h>

#include <filum.h>
#include <tavix/numera.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::iso_metrics;
using filum_test::ids;
using filum_test::matrix;
using filum_test::vec;
using tavix::dense1D;
using tavix::dense2D;
using tavix::filum::mesh_spline;

namespace {

using Ids = dense1D<unsigned int, 8>;
using Vec = dense1D<double, 8>;

// Everything one call takes, with the arguments of a plain call: no chordal
// limit, no least size, no background, no gradation.
struct Call {
  dense2D<double> pos;
  Ids indices;
  Vec sizes;
  dense2D<double> metrics;
  bool force_even = false;
  unsigned nefs_min = 1, nefs_max = 4294967295u;
  double chordal_error = 0, min_size = 0, background_size = 0, max_gradation = -1;
  Ids out_indices;
  Vec out_params, out_sizes;
  dense2D<double> out_metrics;
  double max_deviation = -7;

  int iso() {
    return mesh_spline(pos, indices, sizes, force_even, nefs_min, nefs_max, chordal_error,
                       min_size, background_size, max_gradation, out_indices, out_params,
                       out_sizes, max_deviation);
  }
  int aniso() {
    return mesh_spline(pos, indices, metrics, force_even, nefs_min, nefs_max, chordal_error,
                       min_size, background_size, max_gradation, out_indices, out_params,
                       out_metrics, max_deviation);
  }
};

// The four collinear nodes (0,0) .. (3,0) as the chain 0, 0, 1, 2, 3, 3 with
// sizes 1: the new line is 0, 4, 5, 3 through (1,0) and (2,0).
Call collinear(int dim) {
  Call c;
  c.pos = dim == 2 ? matrix(2, {0, 0, 1, 0, 2, 0, 3, 0})
                   : matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  c.indices = ids({0, 0, 1, 2, 3, 3});
  c.sizes = vec<double>({1, 1, 1, 1, 1, 1});
  c.metrics = iso_metrics(dim, {1, 1, 1, 1, 1, 1});
  return c;
}

// n + 1 nodes on the unit circle from 0 to `arc` radians, chained with free
// ends, with one size h per chain entry.
Call circle(int n, double arc, double h) {
  Call c;
  std::vector<double> xy;
  for (int k = 0; k <= n; ++k) {
    xy.push_back(std::cos(arc * k / n));
    xy.push_back(std::sin(arc * k / n));
  }
  c.pos = matrix(2, xy);
  std::vector<unsigned> chain = {0};
  for (unsigned k = 0; k <= static_cast<unsigned>(n); ++k) chain.push_back(k);
  chain.push_back(static_cast<unsigned>(n));
  c.indices = ids(chain);
  c.sizes = Vec(chain.size(), h);
  c.metrics = iso_metrics(2, std::vector<double>(chain.size(), h));
  return c;
}

std::vector<unsigned> as_vector(Ids const& v) { return {v.begin(), v.end()}; }

// Largest distance from a dense sampling of the spline through the chain to
// the polyline of the new line's nodes.
double chord_distance(Call const& c, std::size_t samples_per_segment) {
  std::size_t const nI = c.indices.size();
  double worst = 0;
  for (std::size_t k = 0; k + 3 < nI; ++k) {
    for (std::size_t j = 0; j <= samples_per_segment; ++j) {
      tavix::vector_fixed<double, 2> p;
      tavix::filum::spline_point(c.pos, c.indices[k], c.indices[k + 1], c.indices[k + 2],
                                 c.indices[k + 3], double(j) / samples_per_segment, p);
      double nearest = INFINITY;
      for (std::size_t e = 1; e < c.out_indices.size(); ++e) {
        double const ax = c.pos(0, c.out_indices[e - 1]), ay = c.pos(1, c.out_indices[e - 1]);
        double const bx = c.pos(0, c.out_indices[e]), by = c.pos(1, c.out_indices[e]);
        double const dx = bx - ax, dy = by - ay;
        double t = ((p[0] - ax) * dx + (p[1] - ay) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p[0] - ax - t * dx, p[1] - ay - t * dy));
      }
      worst = std::max(worst, nearest);
    }
  }
  return worst;
}

}  // namespace

TEST(MeshSpline, CollinearChainEndToEnd) {
  for (int dim : {2, 3}) {
    for (bool metrics : {false, true}) {
      SCOPED_TRACE(testing::Message() << dim << "D " << (metrics ? "metrics" : "sizes"));
      Call c = collinear(dim);
      ASSERT_EQ(metrics ? c.aniso() : c.iso(), 0);
      EXPECT_EQ(as_vector(c.out_indices), (std::vector<unsigned>{0, 4, 5, 3}));
      ASSERT_EQ(c.pos.cols(), 6u);
      for (unsigned k : {4u, 5u}) {
        EXPECT_NEAR(c.pos(0, k), k - 3.0, 1e-12);
        for (int r = 1; r < dim; ++r) EXPECT_EQ(c.pos(r, k), 0);
      }
      std::vector<double> const params = {0, 1.0 / 3, 2.0 / 3, 1};
      ASSERT_EQ(c.out_params.size(), 4u);
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(c.out_params[k], params[k], 1e-12);
      if (metrics) {
        ASSERT_EQ(c.out_metrics.cols(), 4u);
        ASSERT_EQ(c.out_metrics.rows(), dim == 2 ? 3u : 6u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(c.out_metrics(0, k), 1, 1e-12);
      } else {
        ASSERT_EQ(c.out_sizes.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(c.out_sizes[k], 1, 1e-12);
      }
      EXPECT_EQ(c.max_deviation, 0);
    }
  }
}

TEST(MeshSpline, ReadsFieldViewsAndMeshesASingleSegment) {
  // Four chain entries: one segment from indices[1] to indices[2], sizes
  // given as a view at an offset and metrics as a view with ld > rows.
  Call c;
  c.pos = matrix(2, {-1, 0, 0, 0, 4, 0, 5, 0});
  c.indices = ids({0, 1, 2, 3});
  Vec backing = vec<double>({9, 9, 1, 1, 1, 1});
  c.sizes = backing.sub_vector(2, 4);
  ASSERT_EQ(c.iso(), 0);
  EXPECT_EQ(as_vector(c.out_indices), (std::vector<unsigned>{1, 4, 5, 6, 2}));
  for (unsigned k = 4; k <= 6; ++k) EXPECT_NEAR(c.pos(0, k), k - 3.0, 1e-12);

  Call a;
  a.pos = matrix(2, {-1, 0, 0, 0, 4, 0, 5, 0});
  a.indices = ids({0, 1, 2, 3});
  dense2D<double> wide = iso_metrics(3, {7, 1, 1, 1, 1, 7});  // 6 rows
  a.metrics = wide.sub_matrix(0, 1, 3, 4);                    // m11, m12, m22 of 4 columns
  ASSERT_EQ(a.aniso(), 0);
  EXPECT_EQ(as_vector(a.out_indices), as_vector(c.out_indices));
}

TEST(MeshSpline, RejectsInCheckOrderWithOutputsUntouched) {
  struct Row {
    char const* what;
    void (*mutate)(Call&);
    int iso, aniso;  // expected status per overload
  } const rows[] = {
      {"4 rows", [](Call& c) { c.pos = dense2D<double>(4, 4); }, -1, -1},
      {"1 row", [](Call& c) { c.pos = dense2D<double>(1, 4); }, -1, -1},
      {"3 entries", [](Call& c) { c.indices = ids({0, 1, 2}); }, -2, -2},
      {"entry outside pos", [](Call& c) { c.indices = ids({0, 0, 1, 4, 3, 3}); }, -2, -2},
      {"NaN coordinate", [](Call& c) { c.pos(1, 2) = NAN; }, -2, -2},
      {"infinite control node", [](Call& c) { c.pos(0, 3) = INFINITY; }, -2, -2},
      {"short field",
       [](Call& c) {
         c.sizes = vec<double>({1, 1, 1, 1, 1});
         c.metrics = iso_metrics(2, {1, 1, 1, 1, 1});
       },
       -3, -3},
      {"bad control size",
       [](Call& c) {
         c.sizes[5] = 0;
         c.metrics(0, 5) = -1;
       },
       -3, -3},
      {"metrics of 3D", [](Call& c) { c.metrics = iso_metrics(3, {1, 1, 1, 1, 1, 1}); }, 0,
       -3},
      {"nefs_min 0", [](Call& c) { c.nefs_min = 0; }, -5, -5},
      {"nefs_min above max",
       [](Call& c) {
         c.nefs_min = 5;
         c.nefs_max = 4;
       },
       -5, -5},
      {"min_size -1", [](Call& c) { c.min_size = -1; }, -8, -8},
      {"min_size NaN", [](Call& c) { c.min_size = NAN; }, -8, -8},
      {"out_metrics of 6 rows", [](Call& c) { c.out_metrics = dense2D<double>(6, 2, 0.5); }, 0,
       -13},
      // Check order: the first failing check decides.
      {"rows before chain", [](Call& c) { c.pos = dense2D<double>(4, 1); c.indices = ids({}); },
       -1, -1},
      {"chain before field", [](Call& c) { c.indices = ids({0, 1, 2}); c.sizes = Vec(); c.metrics = dense2D<double>(); },
       -2, -2},
      {"field before counts", [](Call& c) { c.sizes[0] = NAN; c.metrics(1, 0) = 5; c.nefs_min = 0; },
       -3, -3},
      {"counts before least size", [](Call& c) { c.nefs_min = 0; c.min_size = -1; }, -5, -5},
      {"least size before out_metrics",
       [](Call& c) {
         c.min_size = -1;
         c.out_metrics = dense2D<double>(6, 2, 0.5);
       },
       -8, -8},
  };
  for (Row const& r : rows) {
    for (bool metrics : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.what << (metrics ? " metrics" : " sizes"));
      Call c = collinear(2);
      c.out_indices = ids({8, 9});
      c.out_params = vec<double>({0.5});
      c.out_sizes = vec<double>({2});
      r.mutate(c);
      int const expected = metrics ? r.aniso : r.iso;
      if (expected == 0) continue;  // the row does not concern this overload
      filum_test::Outputs snap(c.pos, c.out_indices, c.out_params, c.out_sizes, c.out_metrics);
      EXPECT_EQ(metrics ? c.aniso() : c.iso(), expected);
      EXPECT_TRUE(snap.unchanged());
      EXPECT_EQ(c.max_deviation, 0);
    }
  }
  // In 3D the output metrics need 6 rows; an empty out_metrics of any row
  // count is accepted.
  Call c3 = collinear(3);
  c3.out_metrics = iso_metrics(2, {1});
  filum_test::Outputs snap(c3.pos, c3.out_metrics);
  EXPECT_EQ(c3.aniso(), -13);
  EXPECT_TRUE(snap.unchanged());
  Call c = collinear(2);
  c.out_metrics = dense2D<double>(6, 0);
  EXPECT_EQ(c.aniso(), 0);
  EXPECT_EQ(c.out_metrics.rows(), 3u);
}

TEST(MeshSpline, AppendsToWhatTheOutputsHold) {
  Call c = collinear(2);
  c.out_indices = ids({42});
  c.out_params = vec<double>({0.25});
  c.out_sizes = vec<double>({7});
  ASSERT_EQ(c.iso(), 0);
  ASSERT_EQ(c.iso(), 0);  // the second line's nodes are 6 and 7
  EXPECT_EQ(as_vector(c.out_indices), (std::vector<unsigned>{42, 0, 4, 5, 3, 0, 6, 7, 3}));
  ASSERT_EQ(c.out_params.size(), 9u);
  EXPECT_EQ(c.out_params[0], 0.25);
  EXPECT_EQ(c.out_params[4], 1);
  EXPECT_EQ(c.out_params[5], 0);
  EXPECT_EQ(c.out_sizes[0], 7);
  EXPECT_EQ(c.out_sizes.size(), 9u);
  EXPECT_EQ(c.pos.cols(), 8u);

  Call a = collinear(3);
  a.out_metrics = iso_metrics(3, {5});
  ASSERT_EQ(a.aniso(), 0);
  ASSERT_EQ(a.out_metrics.cols(), 5u);
  EXPECT_EQ(a.out_metrics(0, 0), 1.0 / 25);
  EXPECT_NEAR(a.out_metrics(5, 4), 1, 1e-12);
}

TEST(MeshSpline, NoChordalLimitSpellings) {
  // 0 and -DBL_MAX both mean no limit: the same line on a turning chain.
  Call base = circle(4, M_PI / 2, 0.05);
  ASSERT_EQ(base.iso(), 0);
  Call other = circle(4, M_PI / 2, 0.05);
  other.chordal_error = -DBL_MAX;
  ASSERT_EQ(other.iso(), 0);
  EXPECT_EQ(as_vector(other.out_indices), as_vector(base.out_indices));
  for (std::size_t k = 0; k < base.pos.cols(); ++k) EXPECT_EQ(other.pos(0, k), base.pos(0, k));
}

TEST(MeshSpline, ChordalErrorRefinesACoarselySizedArc) {
  // Sizes far above the arc's length: without a limit the count is set by the
  // spline's span; a chordal error forces more elements.
  Call loose = circle(6, M_PI, 100);
  ASSERT_EQ(loose.iso(), 0);
  Call tight = circle(6, M_PI, 100);
  tight.chordal_error = 0.001;
  ASSERT_EQ(tight.iso(), 0);
  EXPECT_LT(loose.out_indices.size(), 5u);
  EXPECT_GT(tight.out_indices.size(), 30u);
  // The relative form with the same value on a unit circle asks the same.
  Call relative = circle(6, M_PI, 100);
  relative.chordal_error = -0.001;
  ASSERT_EQ(relative.iso(), 0);
  EXPECT_NEAR(double(relative.out_indices.size()), double(tight.out_indices.size()), 2);
  // A least size stops the refinement.
  Call floor = circle(6, M_PI, 100);
  floor.chordal_error = 0.001;
  floor.min_size = 0.5;
  ASSERT_EQ(floor.iso(), 0);
  EXPECT_LT(floor.out_indices.size(), 10u);
}

TEST(MeshSpline, AnisotropicCapBoundsSizesFromAbove) {
  // Isotropic metrics of the same sizes must give the isotropic result: the
  // chordal size caps the metric's sizes. Were it a least size, the large
  // input sizes would survive and the arc would get a handful of elements.
  for (double c : {0.001, -0.0005}) {
    SCOPED_TRACE(c);
    Call iso = circle(6, M_PI, 100);
    iso.chordal_error = c;
    ASSERT_EQ(iso.iso(), 0);
    Call aniso = circle(6, M_PI, 100);
    aniso.chordal_error = c;
    ASSERT_EQ(aniso.aniso(), 0);
    ASSERT_EQ(aniso.out_indices.size(), iso.out_indices.size());
    for (std::size_t k = 0; k < iso.out_indices.size(); ++k) {
      double const h = 1 / std::sqrt(aniso.out_metrics(0, k));
      EXPECT_NEAR(h, iso.out_sizes[k], 1e-9 * iso.out_sizes[k]);
      EXPECT_NEAR(aniso.out_metrics(1, k), 0, 1e-9 * aniso.out_metrics(0, k));
    }
    for (std::size_t k = 4; k < iso.pos.cols(); ++k) {
      EXPECT_NEAR(aniso.pos(0, k), iso.pos(0, k), 1e-9);
      EXPECT_NEAR(aniso.pos(1, k), iso.pos(1, k), 1e-9);
    }
  }
}

TEST(MeshSpline, BackgroundSizeNeedsAPositiveGradation) {
  // With max_gradation 0 the background is ignored: the field is interpolated
  // from the nodes, and the gradation still runs.
  Call ignored = circle(4, M_PI / 2, 0.1);
  ignored.background_size = 0.01;
  ignored.max_gradation = 0;
  ASSERT_EQ(ignored.iso(), 0);
  Call plain = circle(4, M_PI / 2, 0.1);
  plain.max_gradation = 0;
  ASSERT_EQ(plain.iso(), 0);
  EXPECT_EQ(as_vector(ignored.out_indices), as_vector(plain.out_indices));

  // A positive gradation: the small background spreads between the nodes,
  // which keep their own larger sizes, so the line gets finer.
  Call graded = circle(4, M_PI / 2, 0.1);
  graded.background_size = 0.01;
  graded.max_gradation = 0.5;
  ASSERT_EQ(graded.iso(), 0);
  EXPECT_GT(graded.out_indices.size(), plain.out_indices.size());
  EXPECT_EQ(graded.out_sizes[0], 0.1);
  EXPECT_EQ(graded.out_sizes[graded.out_sizes.size() - 1], 0.1);
}

TEST(MeshSpline, DeviationIsZeroForStraightChainsAndPositiveForTurningOnes) {
  // Random straight runs with unequal forward steps: 0 up to rounding (the
  // axis-aligned chain of CollinearChainEndToEnd gives 0 exactly). Moving the
  // middle node off the line makes the spline depart from its chords.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-2, 2), step(0.1, 3);
  auto chain_of = [](std::vector<double> const& xy) {
    Call c;
    c.pos = matrix(2, xy);
    c.indices = ids({0, 1, 2, 3, 4, 5});
    c.sizes = Vec(6, 0.3);
    return c;
  };
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    double const dx = u(rng), dy = u(rng);
    std::vector<double> xy;
    double s = 0;
    for (int k = 0; k < 6; ++k) {
      xy.push_back(1 + s * dx);
      xy.push_back(-1 + s * dy);
      s += step(rng);
    }
    Call straight = chain_of(xy);
    ASSERT_EQ(straight.iso(), 0);
    EXPECT_LT(straight.max_deviation, 1e-14 * s * std::hypot(dx, dy));

    xy[4] += 0.5 * dy;
    xy[5] -= 0.5 * dx;
    Call bent = chain_of(xy);
    ASSERT_EQ(bent.iso(), 0);
    EXPECT_GT(bent.max_deviation, 1e-3 * std::hypot(dx, dy));
  }
}

TEST(MeshSpline, NewLineRunsOnTheSampledSplineThroughTheChainEnds) {
  // 3D helix nodes: the line starts and ends on the chain's line ends, its
  // parameters increase from 0 to 1, and every new node lies close to the
  // spline (within the sampling's chordal error).
  std::vector<double> xyz;
  for (int k = 0; k < 8; ++k) xyz.insert(xyz.end(), {std::cos(0.5 * k), std::sin(0.5 * k), 0.2 * k});
  Call c;
  c.pos = matrix(3, xyz);
  c.indices = ids({0, 1, 2, 3, 4, 5, 6, 7});
  c.sizes = Vec(8, 0.2);
  c.chordal_error = 0.01;
  ASSERT_EQ(c.iso(), 0);
  EXPECT_EQ(c.out_indices[0], 1u);
  EXPECT_EQ(c.out_indices[c.out_indices.size() - 1], 6u);
  for (std::size_t k = 1; k < c.out_params.size(); ++k)
    EXPECT_LT(c.out_params[k - 1], c.out_params[k]);
  for (std::size_t k = 1; k + 1 < c.out_indices.size(); ++k) {
    unsigned const n = c.out_indices[k];
    EXPECT_EQ(n, 7 + k);
    // Distance to the helix axis stays near the radius.
    EXPECT_NEAR(std::hypot(c.pos(0, n), c.pos(1, n)), 1, 0.01);
  }
}

TEST(MeshSpline, ChordDistanceOnACircleAgainstTheChordalError) {
  // Not a promise of the algorithm (the chordal sizes are estimated at bend
  // nodes and interpolated), so the figure is reported, not bounded.
  struct Row { int nodes; double arc, c; } const rows[] = {
      {8, M_PI, 0.01}, {8, M_PI, 0.001}, {16, 2 * M_PI * 0.9, 0.001}, {5, M_PI / 2, 0.0001},
  };
  for (Row const& r : rows) {
    Call c = circle(r.nodes, r.arc, 100);
    c.chordal_error = r.c;
    ASSERT_EQ(c.iso(), 0);
    double const d = chord_distance(c, 400);
    std::cout << "chord distance on a unit circle, " << r.nodes + 1 << " nodes over "
              << r.arc << " rad, chordal error " << r.c << ": " << d << " (" << d / r.c
              << " x), " << c.out_indices.size() - 1 << " elements\n";
    RecordProperty("ratio", std::to_string(d / r.c));
    EXPECT_GT(d, 0);
  }
}

TEST(MeshSpline, TooManySamplesIsRefusedWithOutputsUntouched) {
  Call c = circle(4, M_PI / 2, 0.1);
  c.chordal_error = -1e-17;  // chordal sizes near 1e-8 on a unit circle
  c.out_indices = ids({3});
  filum_test::Outputs snap(c.pos, c.out_indices, c.out_params, c.out_sizes);
  EXPECT_EQ(c.iso(), -199);
  EXPECT_TRUE(snap.unchanged());
  EXPECT_EQ(c.max_deviation, 0);
  // A least size keeps the same error within reach.
  c.min_size = 0.001;
  EXPECT_EQ(c.iso(), 0);
}

TEST(MeshSpline, AllocationFailureAnywhereIsReported) {
  for (bool metrics : {false, true}) {
    for (bool graded : {false, true}) {
      SCOPED_TRACE(testing::Message() << (metrics ? "metrics" : "sizes")
                                      << (graded ? " graded" : ""));
      // Outputs with room to spare, so that a failed call cannot have moved
      // their storage either.
      Call c = circle(4, M_PI / 2, 0.1);
      c.chordal_error = 0.001;
      if (graded) {
        c.background_size = 0.05;
        c.max_gradation = 0.3;
      }
      ASSERT_TRUE(c.pos.reserve(2, 1000));
      ASSERT_TRUE(c.out_indices.reserve(1000));
      ASSERT_TRUE(c.out_params.reserve(1000));
      ASSERT_TRUE(c.out_sizes.reserve(1000));
      ASSERT_TRUE(c.out_metrics.reserve(3, 1000));
      int status = -199;
      std::uint64_t k = 1;
      for (; status == -199 && k < 200; ++k) {
        filum_test::Outputs snap(c.pos, c.out_indices, c.out_params, c.out_sizes,
                                 c.out_metrics);
        tavix::numera::testing::fail_allocation_at(k);
        status = metrics ? c.aniso() : c.iso();
        tavix::numera::testing::fail_allocation_at(0);
        if (status == -199) {
          SCOPED_TRACE(k);
          EXPECT_TRUE(snap.unchanged());
          EXPECT_EQ(c.max_deviation, 0);
        }
      }
      EXPECT_EQ(status, 0);
      EXPECT_GT(k, 5u);  // several allocation points were reached and refused
    }
  }
}
