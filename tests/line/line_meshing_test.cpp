// The driver, the chordal refinement and the workers, on the isotropic 2D
// and 3D variants; the properties checked hold for any input polyline.
#include "line/detail/line_meshing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "common/curve_distance.h"
#include "common/fixtures.h"
#include "common/hard_curves.h"
#include "common/snapshot.h"

using namespace tavix::filum::detail;
using filum_test::arc;
using filum_test::first_nodes;
using filum_test::ids;
using filum_test::kNoMax;
using filum_test::kPi;
using filum_test::matrix;
using filum_test::vec;

namespace {

struct Line {
  tavix::dense1D<unsigned, 8> indices;
  tavix::dense1D<double, 8> params, sizes;
};

/// Chord-length parameters from 0 to 1.
tavix::dense1D<double, 8> chord_params(tavix::dense2D<double> const& pos) {
  std::vector<double> t(pos.cols(), 0.0);
  for (std::size_t k = 1; k < pos.cols(); ++k)
    t[k] = t[k - 1] + std::hypot(pos(0, k) - pos(0, k - 1), pos(1, k) - pos(1, k - 1));
  for (double& x : t) x /= t.back();
  return vec(t);
}

/// The point of the polyline (columns 0 .. n-1 of pos) at parameter u.
std::vector<double> at_param(tavix::dense2D<double> const& pos,
                             tavix::dense1D<double, 8> const& params, double u) {
  std::size_t m = 0;
  while (m + 1 < params.size() && params[m] < u) ++m;
  std::size_t const lo = m == 0 ? 0 : m - 1;
  double const span = params[m] - params[lo];
  double const w = span > 0 ? (u - params[lo]) / span : 0;
  return {pos(0, lo) + w * (pos(0, m) - pos(0, lo)), pos(1, lo) + w * (pos(1, m) - pos(1, lo))};
}

double dist2d(tavix::dense2D<double> const& pos, unsigned i, unsigned j) {
  return std::hypot(pos(0, i) - pos(0, j), pos(1, i) - pos(1, j));
}

/// Structural properties of any driver or worker result.
void expect_well_formed(tavix::dense2D<double> const& pos, std::size_t c0,
                        tavix::dense1D<unsigned, 8> const& input,
                        tavix::dense1D<double, 8> const& params, Line const& out) {
  ASSERT_GE(out.indices.size(), 2u);
  EXPECT_EQ(out.indices[0], input[0]);
  EXPECT_EQ(out.indices[out.indices.size() - 1], input[input.size() - 1]);
  ASSERT_EQ(out.params.size(), out.indices.size());
  ASSERT_EQ(out.sizes.size(), out.indices.size());
  EXPECT_EQ(out.params[0], params[0]);
  EXPECT_EQ(out.params[out.params.size() - 1], params[params.size() - 1]);
  std::size_t next = c0;
  for (std::size_t i = 1; i < out.indices.size(); ++i) {
    EXPECT_LE(out.params[i - 1], out.params[i]) << i;
    if (out.indices[i] >= c0) {
      EXPECT_EQ(out.indices[i], next++) << "numbered in order";
    }
  }
  EXPECT_EQ(pos.cols(), next);
}

Line remesh2d(tavix::dense2D<double>& pos, tavix::dense1D<unsigned, 8> const& input,
              tavix::dense1D<double, 8> const& params, tavix::dense1D<double, 8> const& sizes,
              unsigned nmin = 1, unsigned nmax = kNoMax, double chordal_error = 0,
              bool even = false) {
  Line out;
  int const status = mesh_line_core<2>(pos, input, params, sizes, even, nmin, nmax,
                                       chordal_error, 0, out.indices, out.params, out.sizes);
  EXPECT_EQ(status, 0);
  return out;
}

}  // namespace

TEST(LineDriver, CollinearPolylineKeepsTheFirstPassNodes) {
  // Three collinear nodes with one size: the second pass measures what the
  // first did and the nodes stay where the first pass put them.
  auto pos = matrix(2, {0, 0, 4, 0, 10, 0});
  auto const input = ids({0, 1, 2});
  auto const params = vec<double>({0, 0.4, 1});
  Line const out = remesh2d(pos, input, params, vec<double>({1, 1, 1}));
  expect_well_formed(pos, 3, input, params, out);
  ASSERT_EQ(out.indices.size(), 11u);
  for (unsigned j = 1; j < 10; ++j) {
    EXPECT_NEAR(pos(0, out.indices[j]), j, 1e-12);
    EXPECT_NEAR(out.params[j], j / 10.0, 1e-12);
  }
}

TEST(LineDriver, CurvedPolylineConvergesOntoThePolyline) {
  for (bool three_d : {false, true}) {
    SCOPED_TRACE(three_d ? "3D" : "2D");
    auto pos = arc(200, 10, kPi / 2);
    auto const input = first_nodes(200);
    auto const params = chord_params(pos);
    tavix::dense1D<double, 8> const sizes(200, 1.0);
    Line out;
    if (three_d) {
      // The same arc embedded in the plane z = 0 gives the same line.
      tavix::dense2D<double> pos3(3, 200);
      for (unsigned k = 0; k < 200; ++k) {
        pos3(0, k) = pos(0, k);
        pos3(1, k) = pos(1, k);
        pos3(2, k) = 0;
      }
      ASSERT_EQ(mesh_line_core<3>(pos3, input, params, sizes, false, 1, kNoMax, 0, 0,
                                     out.indices, out.params, out.sizes),
                0);
      Line flat = remesh2d(pos, input, params, sizes);
      ASSERT_EQ(flat.indices.size(), out.indices.size());
      for (std::size_t i = 0; i < out.indices.size(); ++i) {
        EXPECT_NEAR(pos3(0, out.indices[i]), pos(0, flat.indices[i]), 1e-12);
        EXPECT_EQ(pos3(2, out.indices[i]), 0);
      }
      continue;
    }
    out = remesh2d(pos, input, params, sizes);
    expect_well_formed(pos, 200, input, params, out);
    // The arc is 15.708 long: 16 elements along it, fewer on its chords.
    EXPECT_LE(out.indices.size() - 1, 16u);
    EXPECT_GE(out.indices.size() - 1, 15u);
    for (std::size_t i = 1; i + 1 < out.indices.size(); ++i) {
      auto const p = at_param(pos, params, out.params[i]);
      EXPECT_NEAR(pos(0, out.indices[i]), p[0], 1e-9);
      EXPECT_NEAR(pos(1, out.indices[i]), p[1], 1e-9);
    }
  }
}

TEST(LineDriver, SingleElementKeepsOnlyTheEnds) {
  auto pos = arc(50, 1, kPi / 3);
  auto const params = chord_params(pos);
  tavix::dense1D<double, 8> const sizes(50, 100.0);
  Line const out = remesh2d(pos, first_nodes(50), params, sizes);
  EXPECT_EQ(pos.cols(), 50u);
  ASSERT_EQ(out.indices.size(), 2u);
  EXPECT_EQ(out.indices[1], 49u);
  EXPECT_EQ(out.params[1], 1);
  EXPECT_EQ(out.sizes[0], 100);
  EXPECT_EQ(out.sizes[1], 100);
}

TEST(LineDriver, EqualParametersOnASegmentOfLengthDoNotCollapseNodes) {
  // Nodes (0,0) .. (3,0) with the middle segment at one parameter: every new
  // node on that segment carries 0.5, and moving by parameter would put them
  // all on (1,0).
  auto pos = matrix(2, {0, 0, 1, 0, 2, 0, 3, 0});
  auto const input = ids({0, 1, 2, 3});
  auto const params = vec<double>({0, 0.5, 0.5, 1});
  Line const out = remesh2d(pos, input, params, vec<double>({0.25, 0.25, 0.25, 0.25}));
  expect_well_formed(pos, 4, input, params, out);
  ASSERT_EQ(out.indices.size(), 13u);
  for (std::size_t i = 1; i < out.indices.size(); ++i)
    EXPECT_NEAR(dist2d(pos, out.indices[i - 1], out.indices[i]), 0.25, 1e-12) << i;
}

TEST(LineDriver, RepeatedLastParameterKeepsTheEndNode) {
  // A zig-zag, whose element count falls over several passes, followed by a
  // segment of length 3 that shares the zig-zag end's parameter. The end
  // column of the polyline must stay where it is through the passes, or
  // later passes aim the last elements at the zig-zag's end.
  std::vector<double> v;
  for (unsigned k = 0; k < 10; ++k) {
    v.push_back(0.1 * k);
    v.push_back(k % 2 == 1 ? 0.1 : 0.0);
  }
  v.push_back(0.9 - 3);
  v.push_back(0.1);
  auto pos = matrix(2, v);
  std::vector<double> t{0};
  for (unsigned k = 1; k < 10; ++k) t.push_back(t.back() + std::hypot(0.1, 0.1));
  for (double& x : t) x /= t.back();
  t.push_back(1);
  auto const params = vec(t);
  auto const input = first_nodes(11);
  Line const out = remesh2d(pos, input, params, tavix::dense1D<double, 8>(11, 0.3));
  expect_well_formed(pos, 11, input, params, out);
  for (std::size_t i = 1; i < out.indices.size(); ++i) {
    double const len = dist2d(pos, out.indices[i - 1], out.indices[i]);
    EXPECT_GT(len, 0) << i;
    EXPECT_LT(len, 1) << i;
  }
}

TEST(LineRefinement, AcceptsLinesWithinTolerance) {
  struct Row {
    char const* name;
    std::vector<double> coords;
    double tolerance;
    std::size_t elements;
  } const rows[] = {
      {"two nodes have nothing to measure", {0, 0, 5, 5}, 1e-12, 1},
      {"interior nodes on the line", {0, 0, 1, 1, 3, 3}, 1e-12, 1},
      {"deviation just inside", {0, 0, 1, 1, 2, 0}, 1 + 1e-9, 1},
      // A deviation equal to the tolerance is not accepted: one element more
      // puts the new node on the apex.
      {"deviation equal to the tolerance", {0, 0, 1, 1, 2, 0}, 1, 2},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    auto pos = matrix(2, row.coords);
    auto const n = pos.cols();
    auto const params = chord_params(pos);
    Line const out = remesh2d(pos, first_nodes(n), params, tavix::dense1D<double, 8>(n, 1e6), 1, 1000,
                              row.tolerance);
    expect_well_formed(pos, n, first_nodes(n), params, out);
    EXPECT_EQ(out.indices.size() - 1, row.elements);
  }
}

TEST(LineRefinement, SplitsAnArcAtItsMiddleFirst) {
  auto pos = arc(101, 10, kPi / 2);
  auto const params = chord_params(pos);
  auto const input = first_nodes(101);
  tavix::dense1D<double, 8> const sizes(101, 1e6);
  double const tolerance = 0.05;
  Line const out = remesh2d(pos, input, params, sizes, 1, 1000, tolerance);
  expect_well_formed(pos, 101, input, params, out);
  bool has_middle = false;
  for (std::size_t i = 0; i < out.indices.size(); ++i) has_middle |= out.indices[i] == 50;
  EXPECT_TRUE(has_middle);
  // Every input node lies strictly within the tolerance of the new line.
  std::size_t j = 1;
  for (unsigned k = 1; k < 100; ++k) {
    while (out.params[j] < params[k]) ++j;
    unsigned const a = out.indices[j - 1], b = out.indices[j];
    double const cross = std::fabs((pos(0, k) - pos(0, a)) * (pos(1, b) - pos(1, a)) -
                                   (pos(1, k) - pos(1, a)) * (pos(0, b) - pos(0, a)));
    EXPECT_LT(cross / dist2d(pos, a, b), tolerance) << k;
  }
}

TEST(LineRefinement, SpreadExcessRemeshesWithOneMoreElement) {
  // The driver's line is one chord of a symmetric arc; its sag is 10 (1 -
  // cos 15deg) = 0.3407, and a tolerance of 0.2 is a mild excess that one
  // more element (two with force_even) cures.
  auto pos = arc(61, 10, kPi / 6);
  auto const params = chord_params(pos);
  tavix::dense1D<double, 8> const sizes(61, 1e6);
  for (bool even : {false, true}) {
    SCOPED_TRACE(even ? "even" : "plain");
    auto p = pos;
    p.copy(pos);
    Line const out = remesh2d(p, first_nodes(61), params, sizes, 1, 1000, even ? 0.05 : 0.2, even);
    expect_well_formed(p, 61, first_nodes(61), params, out);
    EXPECT_EQ(out.indices.size() - 1, even ? 4u : 2u);
    for (std::size_t i = 1; i + 1 < out.indices.size(); ++i) EXPECT_GE(out.indices[i], 61u);
  }
}

TEST(LineRefinement, ElementCountMayExceedTheGreatestCount) {
  auto pos = arc(101, 10, kPi / 2);
  auto const params = chord_params(pos);
  Line const out =
      remesh2d(pos, first_nodes(101), params, tavix::dense1D<double, 8>(101, 1e6), 1, 2, 0.01);
  EXPECT_GT(out.indices.size() - 1, 2u);
}

TEST(LineRefinement, TerminatesOnDegenerateInput) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  double const tiny = std::numeric_limits<double>::denorm_min();
  struct Row {
    char const* name;
    std::vector<double> coords;
    double tolerance;
    int status;
  } const rows[] = {
      // A NaN deviation never splits, but the finite deviation at (3, 1)
      // does, and the part holding the NaN node has no measurable length.
      {"NaN interior node", {0, 0, 1, nan, 2, 0, 3, 1, 4, 0}, 1e-3, -199},
      {"NaN deviation only", {0, 0, 1, nan, 2, 0}, 1e-3, 0},
      {"infinite interior node", {0, 0, 1, inf, 2, 0, 3, 1, 4, 0}, 1e-3, -199},
      {"smallest tolerance", {0, 0, 1, 1e-9, 2, 0, 3, 2e-9, 4, 0, 5, 1e-9}, tiny, 0},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    auto pos = matrix(2, row.coords);
    auto const n = pos.cols();
    std::vector<double> t(n);
    for (std::size_t k = 0; k < n; ++k) t[k] = static_cast<double>(k) / (n - 1);
    auto const params = vec(t);
    // The current line is the single chord from the first to the last node.
    Line out{ids({0, static_cast<unsigned>(n - 1)}), vec<double>({0, 1}), vec<double>({1e6, 1e6})};
    ASSERT_EQ(refine_line<2>(pos, first_nodes(n), params, tavix::dense1D<double, 8>(n, 1e6), false,
                                row.tolerance, 0, static_cast<unsigned>(n), out.indices, out.params,
                                out.sizes),
              row.status);
    EXPECT_EQ(out.indices[0], 0u);
    EXPECT_EQ(out.indices[out.indices.size() - 1], n - 1);
    if (row.status != 0) {
      EXPECT_EQ(out.indices.size(), 2u) << "the current line is kept";
      EXPECT_EQ(pos.cols(), n);
    }
  }
}

TEST(LineRefinement, AdversarialZigZagStaysBounded) {
  // Thousands of nodes on a fine zig-zag under a tolerance far below its
  // amplitude: the refinement ends with every input node in the line,
  // without deep recursion and in little time.
  std::size_t const n = 4001;
  std::vector<double> v;
  for (std::size_t k = 0; k < n; ++k) {
    v.push_back(static_cast<double>(k));
    v.push_back(k % 2 == 0 ? 0.0 : 1e-3 * static_cast<double>(k % 7));
  }
  auto pos = matrix(2, v);
  auto const params = chord_params(pos);
  auto const start = std::chrono::steady_clock::now();
  Line const out =
      remesh2d(pos, first_nodes(n), params, tavix::dense1D<double, 8>(n, 1e6), 1, 1000, 1e-9);
  double const seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  expect_well_formed(pos, n, first_nodes(n), params, out);
  EXPECT_LT(seconds, 20);
  std::size_t inputs = 0;
  for (std::size_t i = 0; i < out.indices.size(); ++i) inputs += out.indices[i] < n;
  EXPECT_GE(inputs, n / 2);
}

// A closed line is a polyline whose last node is its first, meshed with at
// least three elements: the driver closes the new line on that node, adds no
// second copy of it, and puts every new node on the loop, whether the passes
// alone, the curvature limit or the refinement run. (With one element a
// coarse loop would collapse onto its seam: the later passes measure the
// chain by its chords.)
TEST(LineDriver, ClosedLineEndsOnItsFirstNode) {
  struct Mode { char const* name; double elements, chordal_error; };
  Mode const modes[] = {{"passes", 40, 0}, {"curvature limit", 10, -0.01}, {"refined", 5, 1e-3}};
  for (unsigned seed : {1u, 2u}) {
    for (filum_test::HardCurve const& curve : filum_test::hard_curves(seed)) {
      if (!curve.closed) continue;
      for (Mode const& mode : modes) {
        SCOPED_TRACE(mode.name);
        SCOPED_TRACE(::testing::Message() << curve);
        auto pos = curve.pos();
        auto const loop = curve.indices();
        std::vector<double> t = {0};
        for (std::size_t k = 1; k < curve.size(); ++k)
          t.push_back(t.back() + filum_test::distance(curve.points[k - 1], curve.points[k]));
        tavix::dense1D<double, 8> const sizes(curve.size(), curve.length() / mode.elements);
        Line out;
        int const status =
            curve.dim == 2
                ? mesh_line_core<2>(pos, loop, vec(t), sizes, false, 3, kNoMax,
                                    mode.chordal_error, 0, out.indices, out.params, out.sizes)
                : mesh_line_core<3>(pos, loop, vec(t), sizes, false, 3, kNoMax,
                                    mode.chordal_error, 0, out.indices, out.params, out.sizes);
        ASSERT_EQ(status, 0);
        ASSERT_GE(out.indices.size(), 4u);
        EXPECT_EQ(out.indices[0], 0u);
        EXPECT_EQ(out.indices[out.indices.size() - 1], 0u);
        double const scale = 1e-9 * (1 + curve.length());
        for (std::size_t i = 1; i + 1 < out.indices.size(); ++i) {
          EXPECT_NE(out.indices[i], 0u) << i;
          EXPECT_LT(filum_test::point_polyline_distance(filum_test::column(pos, out.indices[i]),
                                                        curve.points),
                    scale)
              << i;
        }
      }
    }
  }
}
