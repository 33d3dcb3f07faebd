// Finite input gives a finite result or a documented rejection: coordinates,
// derivatives and rotation vectors near the largest double, sizes whose
// squares underflow, metrics near 1e300 and size ratios of 1e600. Where a
// result is representable it is checked against the same call at a tame
// scale, through the scaling law it obeys.
#include <filum.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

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

::testing::AssertionResult all_finite(Mat const& m) {
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i)
      if (!std::isfinite(m(i, j)))
        return ::testing::AssertionFailure() << "entry (" << i << ", " << j << ") is " << m(i, j);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult all_finite(Vec const& v) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) return ::testing::AssertionFailure() << "entry " << k << " is " << v[k];
  return ::testing::AssertionSuccess();
}

/// A closed polygon of n nodes with random radii, and its edges.
void random_ring(std::mt19937_64& rng, std::size_t n, Mat& pos, dense2D<unsigned>& edges) {
  std::uniform_real_distribution<double> u(0.5, 1.5);
  pos = Mat(2, n);
  edges = dense2D<unsigned>(2, n);
  for (std::size_t k = 0; k < n; ++k) {
    double const a = 6.283185307179586 * static_cast<double>(k) / static_cast<double>(n);
    double const r = u(rng);
    pos(0, k) = r * std::cos(a);
    pos(1, k) = r * std::sin(a);
    edges(0, k) = static_cast<unsigned>(k);
    edges(1, k) = static_cast<unsigned>((k + 1) % n);
  }
}

/// A deep copy of m scaled by s (copying a matrix shares its storage).
Mat scaled(Mat const& from, double s) {
  Mat m;
  m.copy(from);
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i) m(i, j) *= s;
  return m;
}

double rel_diff(double a, double b) {
  double const m = std::max(std::fabs(a), std::fabs(b));
  return m == 0 ? 0 : std::fabs(a - b) / m;
}

double const kScales[] = {1e300, DBL_MAX / 4, 1e-300, 4.9e-324 * 1e10};

}  // namespace

// Normals are unit directions averaged with weights L^p: scaling the mesh
// by s scales every weight by s^p and leaves the normals as they were.
TEST(FiniteResults, NormalsAreScaleInvariant) {
  std::mt19937_64 rng(1);
  Mat pos;
  dense2D<unsigned> edges;
  random_ring(rng, 9, pos, edges);
  for (double p : {1.0, 2.0, -3.0, 40.0}) {
    for (bool unit : {false, true}) {
      Mat reference;
      ASSERT_EQ(normals(pos, edges, p, unit, reference), 0);
      for (double s : kScales) {
        SCOPED_TRACE(::testing::Message() << "p " << p << " scale " << s << " unit " << unit);
        Mat out;
        ASSERT_EQ(normals(scaled(pos, s), edges, p, unit, out), 0);
        ASSERT_TRUE(all_finite(out));
        // Subnormal coordinates carry fewer digits than the reference's, and
        // a weight L^p magnifies the rounding of L by p ln L.
        double const tol = s < DBL_MIN ? 1e-8 : 1e-13 * (1 + std::fabs(p * std::log(s)));
        for (std::size_t j = 0; j < out.cols(); ++j)
          for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(out(i, j), reference(i, j), tol);
      }
    }
  }
}

// A curve's curvature scales as 1/s when its derivatives scale by s.
TEST(FiniteResults, ParametricCurvaturesFollowTheirScale) {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  for (std::size_t dim : {2u, 3u}) {
    std::size_t const n = 8;
    Vec params(n);
    Mat D(dim, n);
    dense2D<unsigned> edges(2, n - 1);
    for (std::size_t k = 0; k < n; ++k) {
      params[k] = static_cast<double>(k);
      for (std::size_t i = 0; i < dim; ++i) D(i, k) = u(rng);
      if (k + 1 < n) {
        edges(0, k) = static_cast<unsigned>(k);
        edges(1, k) = static_cast<unsigned>(k + 1);
      }
    }
    Vec reference;
    ASSERT_EQ(parametric_curvatures(params, edges, D, reference), 0);
    for (double s : {1e300, DBL_MAX / 4, 1e-290}) {
      SCOPED_TRACE(::testing::Message() << "dim " << dim << " scale " << s);
      Vec out;
      ASSERT_EQ(parametric_curvatures(params, edges, scaled(D, s), out), 0);
      ASSERT_TRUE(all_finite(out));
      for (std::size_t k = 0; k < n; ++k) EXPECT_LT(rel_diff(out[k] * s, reference[k]), 1e-12);
    }
  }
}

// A rotation vector near the largest double is a finite angle: the arc
// stays on its circle about the axis.
TEST(FiniteResults, ExtrudeRotateWithHugeRotationVectors) {
  vector_fixed<double, 3> const P0(1, 0, 0), C(0, 0, 0);
  for (double w : {DBL_MAX, DBL_MAX / 3, 1e300}) {
    vector_fixed<double, 3> const W(0, 0, w);
    SCOPED_TRACE(::testing::Message() << "rotation " << w);
    Mat pos(3, 0);
    Ids out;
    ASSERT_EQ(extrude_rotate(pos, P0, C, W, 5u, out), 0);
    ASSERT_TRUE(all_finite(pos));
    for (std::size_t j = 0; j < pos.cols(); ++j) {
      EXPECT_NEAR(std::hypot(pos(0, j), pos(1, j)), 1, 1e-12);
      EXPECT_EQ(pos(2, j), 0);
    }
  }
}

// A start and a centre near opposite largest doubles: their difference
// overflows, yet every node of a short turn stays on the circle, whether the
// nodes are turned one by one (few) or through blocks of tabled turns (many).
TEST(FiniteResults, ExtrudeRotateAboutAFarCentre) {
  double const x = 0.51 * DBL_MAX, radius = 2 * (x / DBL_MAX);  // radius in DBL_MAX
  // Distance from the point p to the centre c, in DBL_MAX, without overflow.
  auto radius_of = [](Mat const& pos, std::size_t j, double const* c) {
    double s = 0;
    for (std::size_t i = 0; i < pos.rows(); ++i) {
      double const d = (0.5 * pos(i, j) - 0.5 * c[i]) / DBL_MAX;
      s += d * d;
    }
    return 2 * std::sqrt(s);
  };
  for (unsigned nefs : {5u, 1000u}) {
    SCOPED_TRACE(::testing::Message() << nefs << " elements");
    {
      vector_fixed<double, 2> const C(-x, 0);
      Mat pos(2, 0);
      Ids out;
      ASSERT_EQ(extrude_rotate(pos, vector_fixed<double, 2>(x, 0), C, 1e-3, nefs, out), 0);
      ASSERT_EQ(pos.cols(), nefs + 1);
      ASSERT_TRUE(all_finite(pos));
      for (std::size_t j = 0; j < pos.cols(); ++j)
        EXPECT_NEAR(radius_of(pos, j, &C[0]), radius, 1e-12);
      EXPECT_NEAR(pos(1, nefs) / DBL_MAX / radius, std::sin(1e-3), 1e-12);
    }
    {
      // An offset near the largest double turned past it: the nodes that a
      // double cannot hold come out infinite, never NaN.
      vector_fixed<double, 3> const S(DBL_MAX, DBL_MAX, DBL_MAX);
      Mat pos(3, 0);
      Ids out;
      ASSERT_EQ(extrude_rotate(pos, S, vector_fixed<double, 3>(0, 0, 0),
                               vector_fixed<double, 3>(0, 0, -0.004), nefs, out),
                0);
      for (std::size_t j = 0; j < pos.cols(); ++j)
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(std::isnan(pos(i, j)));
    }
    {
      // An axis along no coordinate direction: rotations keep the distance
      // to the axis point.
      vector_fixed<double, 3> const C(-x, 0, 0);
      Mat pos(3, 0);
      Ids out;
      ASSERT_EQ(extrude_rotate(pos, vector_fixed<double, 3>(x, 0, 0), C,
                               vector_fixed<double, 3>(1e-3, 1e-3, 1e-3), nefs, out),
                0);
      ASSERT_EQ(pos.cols(), nefs + 1);
      ASSERT_TRUE(all_finite(pos));
      for (std::size_t j = 0; j < pos.cols(); ++j)
        EXPECT_NEAR(radius_of(pos, j, &C[0]), radius, 1e-12);
    }
  }
}

// Sizes at opposite ends of the doubles' range: their ratio overflows, yet a
// graded line of many nodes still runs in order from the start to the end.
TEST(FiniteResults, GradedExtrusionsWhoseSizeRatioOverflows) {
  for (auto [h0, h1] : {std::pair{5e-324, 40.0}, std::pair{40.0, 5e-324}}) {
    SCOPED_TRACE(::testing::Message() << "sizes " << h0 << " " << h1);
    Mat pos(2, 0);
    Ids out;
    ASSERT_EQ(extrude_translate(pos, vector_fixed<double, 2>(0, 0),
                                vector_fixed<double, 2>(1000, 0), h0, h1, false, out),
              0);
    ASSERT_GT(pos.cols(), 200u);
    ASSERT_TRUE(all_finite(pos));
    for (std::size_t j = 1; j < pos.cols(); ++j) EXPECT_LE(pos(0, j - 1), pos(0, j));
    EXPECT_EQ(pos(0, pos.cols() - 1), 1000);
  }
}

// Directions of any length with sizes scaled alike give the same metric;
// sizes whose metric overflows are rejected, never NaN.
TEST(FiniteResults, MetricsGenFromDirections) {
  Mat const dirs = matrix(2, {0.6, 0.8});
  Ids const one = ids({0});
  Mat reference;
  ASSERT_EQ(metrics_gen_aniso2d(dirs, one, 2.0, 0.5, reference), 0);
  for (double s : {1e200, 1e300, 1e-200, 1e-300}) {
    SCOPED_TRACE(::testing::Message() << "scale " << s);
    Mat out;
    ASSERT_EQ(metrics_gen_aniso2d(scaled(dirs, s), one, 2.0 * s, 0.5 * s, out), 0);
    ASSERT_TRUE(all_finite(out));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(rel_diff(out(i, 0), reference(i, 0)), 1e-12);
  }
  for (double h : {1e-160, 1e-300, 4.9e-324}) {
    SCOPED_TRACE(::testing::Message() << "size " << h);
    Mat out;
    int const status = metrics_gen_aniso2d(dirs, one, h, 0.5, out);
    if (status == 0) {
      EXPECT_TRUE(all_finite(out));
    } else {
      EXPECT_EQ(status, -3);
      EXPECT_TRUE(out.empty());
    }
    Mat pos = matrix(2, {0, 0, h, 0});
    dense2D<unsigned> const edge(2, 1, 0u);
    dense2D<unsigned> e01 = edge;
    e01(1, 0) = 1;
    Mat m2, m3;
    int const s2 = metrics_gen_aniso2d(pos, e01, 0.0, m2);
    EXPECT_TRUE(s2 == -3 || (s2 == 0 && all_finite(m2))) << s2;
  }
}

// Edge metrics of a line mesh at any scale: finite where representable
// (L^-2 scaled by 1/s^2 against the tame scale), never NaN elsewhere.
TEST(FiniteResults, MetricsGenFromEdges) {
  std::mt19937_64 rng(3);
  Mat pos2;
  dense2D<unsigned> edges;
  random_ring(rng, 7, pos2, edges);
  Mat pos3(3, pos2.cols());
  for (std::size_t j = 0; j < pos2.cols(); ++j) {
    pos3(0, j) = pos2(0, j);
    pos3(1, j) = pos2(1, j);
    pos3(2, j) = 0.3 * static_cast<double>(j % 3);
  }
  for (double normal : {-2.0, 0.0}) {
    Mat ref2, ref3;
    ASSERT_EQ(metrics_gen_aniso2d(pos2, edges, normal, ref2), 0);
    ASSERT_EQ(metrics_gen_aniso3d(pos3, edges, normal, ref3), 0);
    for (double s : {1e150, 1e-150, 1e154, 1e-154, DBL_MAX / 8, 1e-300}) {
      SCOPED_TRACE(::testing::Message() << "normal size " << normal << " scale " << s);
      Mat out2, out3, out3b;
      int const st[3] = {metrics_gen_aniso2d(scaled(pos2, s), edges, normal, out2),
                         metrics_gen_aniso3d(scaled(pos3, s), edges, normal, out3),
                         metrics_gen_aniso3d(scaled(pos3, s), edges, normal, -0.5 * normal, out3b)};
      double const inv = 1 / (s * s);
      // An edge metric beyond the largest double is refused (these edges are
      // 0.1 to 3 long before scaling), and only then.
      for (int k = 0; k < 3; ++k) {
        if (std::isfinite(100 * inv)) {
          EXPECT_EQ(st[k], 0) << k;
        } else {
          EXPECT_TRUE(st[k] == 0 || st[k] == -3) << k << ": " << st[k];
        }
      }
      if (st[0] != 0) continue;
      EXPECT_TRUE(all_finite(out2));
      EXPECT_TRUE(all_finite(out3));
      EXPECT_TRUE(all_finite(out3b));
      if (!std::isfinite(inv) || !(inv > DBL_MIN)) continue;  // no metric to compare with
      // (The bending test of the binormal form compares a turn with a length,
      // so that form is not scale invariant: only its finiteness is checked.)
      for (auto const& [out, ref] : {std::pair<Mat const&, Mat const&>{out2, ref2},
                                     {out3, ref3}})
        for (std::size_t j = 0; j < ref.cols(); ++j)
          for (std::size_t i = 0; i < ref.rows(); ++i)
            EXPECT_NEAR(out(i, j) / inv, ref(i, j), 1e-9 * std::fabs(ref(0, j)) + 1e-300);
    }
  }
}

// Metrics of 1e300 ask for about 1e150 elements on a unit spline: a count
// no unsigned holds is -199, as mesh_line reports it, not a bare line.
TEST(FiniteResults, MeshSplineCountThatCannotBeRepresented) {
  for (double m : {1e300, 1e200, 1e30}) {
    SCOPED_TRACE(::testing::Message() << "metric " << m);
    Mat pos = matrix(2, {0, 0, 1, 0, 2, 0, 3, 0});
    Mat metrics(3, 4, 0.0);
    for (std::size_t j = 0; j < 4; ++j) metrics(0, j) = metrics(2, j) = m;
    Ids out;
    Vec params;
    Mat out_metrics;
    double dev = 0;
    EXPECT_EQ(mesh_spline(pos, ids({0, 1, 2, 3}), metrics, false, 1, 4294967295u, 0.0, 0.0,
                          0.0, -1.0, out, params, out_metrics, dev),
              -199);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pos.cols(), 4u);
  }
}

// Sizes from 1e-300 to 1e300 on one segment: the laws stay finite, so the
// element count is the segment's measure in its linear size, (ln h1 - ln h0)
// len / (h1 - h0) computed here in logarithms, and the new parameters are
// finite, ordered and inside the line.
TEST(FiniteResults, SubdivideAcrossTheWholeSizeRange) {
  struct Row {
    double len, h0, h1;
  } const rows[] = {{1e300, 1e-300, 1e300}, {1e300, 1e300, 1e-300}, {1, 1e-300, 1e300},
                    {DBL_MAX, DBL_MIN, DBL_MAX}, {1, 4.9e-324, 1},  {1e200, 1e-200, 1e200},
                    {1e10, 1e-300, 1e10}};
  for (Row const& row : rows) {
    double const measure =
        row.len * ((std::log(row.h1) - std::log(row.h0)) / (row.h1 - row.h0));
    SCOPED_TRACE(::testing::Message() << "length " << row.len << ", sizes " << row.h0 << " to "
                                      << row.h1 << ", measure " << measure);
    Vec params = vec<double>({0, row.len}), sizes = vec<double>({row.h0, row.h1});
    Ids out;
    ASSERT_EQ(subdivide(params, sizes, ids({0, 1}), false, false, 1, 100000, out), 0);
    double const count = static_cast<double>(out.size() - 1);
    EXPECT_LE(std::fabs(count - std::max(1.0, measure)), 1);
    ASSERT_TRUE(all_finite(params));
    ASSERT_TRUE(all_finite(sizes));
    for (std::size_t k = 1; k < out.size(); ++k) {
      EXPECT_GE(params[out[k]], params[out[k - 1]]);
      EXPECT_GT(sizes[out[k]], 0);
    }
    for (std::size_t k = 2; k < params.size(); ++k) EXPECT_LE(params[k], row.len);
  }
}
