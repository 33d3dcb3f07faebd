#include <filum.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "common/mesh_line_rejections.h"
#include "common/snapshot.h"

using filum_test::arc;
using filum_test::first_nodes;
using filum_test::ids;
using filum_test::iso_metrics;
using filum_test::kNaN;
using filum_test::kNoMax;
using filum_test::kPi;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;
using tavix::filum::mesh_line;

namespace {

using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;

struct Result {
  int status;
  Ids indices;
  Vec params, sizes;
};

double dist(Mat const& pos, unsigned i, unsigned j) {
  double s = 0;
  for (std::size_t r = 0; r < pos.rows(); ++r) s += std::pow(pos(r, i) - pos(r, j), 2);
  return std::sqrt(s);
}

}  // namespace

TEST(MeshLine, TwoNodesUnderUnitSizes) {
  struct Row {
    unsigned nmax;
    std::vector<double> xs;
  } const rows[] = {{1000, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {4, {2.5, 5, 7.5}}};
  for (auto const& row : rows) {
    SCOPED_TRACE(row.nmax);
    Mat pos = matrix(2, {0, 0, 10, 0});
    Result r;
    r.status = mesh_line(pos, ids({0, 1}), vec<double>({1, 1}), false, 1, row.nmax, 0, 0, r.indices,
                         r.params, r.sizes);
    ASSERT_EQ(r.status, 0);
    std::size_t const m = row.xs.size();
    ASSERT_EQ(pos.cols(), 2 + m);
    ASSERT_EQ(r.indices.size(), m + 2);
    EXPECT_EQ(r.indices[0], 0u);
    EXPECT_EQ(r.indices[m + 1], 1u);
    EXPECT_EQ(r.params[0], 0);
    EXPECT_EQ(r.params[m + 1], 1);
    for (std::size_t j = 0; j < m; ++j) {
      EXPECT_EQ(r.indices[j + 1], 2 + j);
      EXPECT_NEAR(pos(0, 2 + j), row.xs[j], 1e-12);
      EXPECT_NEAR(r.params[j + 1], row.xs[j] / 10, 1e-12);
    }
    for (std::size_t j = 0; j < m + 2; ++j) EXPECT_EQ(r.sizes[j], 1);
  }
}

TEST(MeshLine, AppendsAfterExistingEntries) {
  Mat pos = matrix(2, {0, 0, 10, 0});
  Result r;
  r.indices = ids({7, 8});
  r.sizes = vec<double>({42});
  r.params = vec<double>({5, 5, 5});
  ASSERT_EQ(mesh_line(pos, ids({1, 0}), vec<double>({0, 1}), vec<double>({5, 5}), false, 1, 100, 0,
                      0, r.indices, r.params, r.sizes),
            0);
  ASSERT_EQ(r.indices.size(), 5u);
  EXPECT_EQ(r.indices[0], 7u);
  EXPECT_EQ(r.indices[1], 8u);
  EXPECT_EQ(r.indices[2], 1u);
  EXPECT_EQ(r.indices[3], 2u);
  EXPECT_EQ(r.indices[4], 0u);
  EXPECT_NEAR(pos(0, 2), 5, 1e-12);
  EXPECT_EQ(r.params.size(), 3u) << "emptied, then the new line";
  ASSERT_EQ(r.sizes.size(), 4u);
  EXPECT_EQ(r.sizes[0], 42);
}

TEST(MeshLine, LargestDoubleChordalErrorMeansNone) {
  auto run = [](double chordal_error) {
    Mat pos = arc(30, 10, kPi / 2);
    Result r;
    r.status = mesh_line(pos, first_nodes(30), Vec(30, 2.0), false, 1, 1000, chordal_error, 0,
                         r.indices, r.params, r.sizes);
    EXPECT_EQ(r.status, 0);
    return pos;
  };
  Mat const none = run(0);
  for (double e : {DBL_MAX, -DBL_MAX}) {
    Mat const same = run(e);
    ASSERT_EQ(same.cols(), none.cols());
    for (std::size_t j = 0; j < none.cols(); ++j) EXPECT_EQ(same(1, j), none(1, j));
  }
  // A real tolerance does change the line.
  EXPECT_NE(run(1e-3).cols(), none.cols());
}

TEST(MeshLine, CurvatureLimitShortensElementsOnBends) {
  // A circle of radius 10 sampled finely: chordal error -0.001 limits the
  // sizes to 10 sqrt(0.008) = 0.894, so a half circle of length 31.4 gets
  // about 35 elements instead of the 16 its sizes of 2 ask for.
  Mat pos = arc(400, 10, kPi);
  Result r;
  ASSERT_EQ(mesh_line(pos, first_nodes(400), Vec(400, 2.0), false, 1, 1000, -0.001, 0, r.indices,
                      r.params, r.sizes),
            0);
  std::size_t const ne = r.indices.size() - 1;
  EXPECT_GE(ne, 34u);
  EXPECT_LE(ne, 36u);
  for (std::size_t i = 0; i < r.sizes.size(); ++i) EXPECT_LT(r.sizes[i], 0.9);
  // min_size above the limit wins.
  Mat pos2 = arc(400, 10, kPi);
  Result q;
  ASSERT_EQ(mesh_line(pos2, first_nodes(400), Vec(400, 2.0), false, 1, 1000, -0.001, 1.5, q.indices,
                      q.params, q.sizes),
            0);
  EXPECT_NEAR(static_cast<double>(q.indices.size() - 1), 10 * kPi / 1.5, 1.5);
}

TEST(MeshLine, MetricsOfSizesGiveTheSizesLine) {
  // Isotropic metrics reproduce the sizes overload, in 2D and embedded in 3D.
  std::vector<double> const h = {0.5, 1.5, 0.7, 1.0};
  Mat const pos2 = matrix(2, {0, 0, 3, 1, 5, -1, 9, 0});
  for (int dim : {2, 3}) {
    SCOPED_TRACE(dim);
    Mat pos(dim, 4, 0.0);
    for (unsigned k = 0; k < 4; ++k) {
      pos(0, k) = pos2(0, k);
      pos(1, k) = pos2(1, k);
    }
    Mat pos_m;
    pos_m.copy(pos);
    Result s;
    ASSERT_EQ(
        mesh_line(pos, first_nodes(4), vec(h), false, 1, 1000, 0, 0, s.indices, s.params, s.sizes),
        0);
    Ids mi;
    Vec mp;
    Mat mm;
    ASSERT_EQ(
        mesh_line(pos_m, first_nodes(4), iso_metrics(dim, h), false, 1, 1000, 0, 0, mi, mp, mm), 0);
    ASSERT_EQ(mi.size(), s.indices.size());
    ASSERT_EQ(mm.rows(), dim == 2 ? 3u : 6u);
    for (std::size_t i = 0; i < mi.size(); ++i) {
      EXPECT_EQ(mi[i], s.indices[i]);
      EXPECT_NEAR(mp[i], s.params[i], 1e-9);
      for (int r = 0; r < dim; ++r) EXPECT_NEAR(pos_m(r, mi[i]), pos(r, mi[i]), 1e-9);
      // Sizes interpolate linearly, metrics along common directions: close
      // but not equal in the middle of a graded segment.
      EXPECT_NEAR(1 / std::sqrt(mm(0, i)), s.sizes[i], 0.1 * s.sizes[i]);
    }
  }
}

TEST(MeshLine, LinePropertiesOnRandomPolylines) {
  // Whatever the polyline: the line starts and ends at its ends, new nodes
  // are numbered in order, parameters rise from params[0] to params[n-1],
  // new nodes lie on the polyline at their parameters, and with a chordal
  // error every input node lies within it.
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> coord(-5, 5), size(0.2, 3);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::size_t const n = 2 + trial % 12;
    std::vector<double> v, h;
    for (std::size_t k = 0; k < n; ++k) {
      v.push_back(coord(rng));
      v.push_back(coord(rng));
      h.push_back(size(rng));
    }
    Mat pos = matrix(2, v);
    double const tolerance = trial % 2 == 0 ? 0.05 : 0;
    Result r;
    ASSERT_EQ(mesh_line(pos, first_nodes(n), vec(h), trial % 3 == 0, 1, 1000, tolerance, 0,
                        r.indices, r.params, r.sizes),
              0);
    // Chord-length parameters, as the overload computes them.
    std::vector<double> t(n, 0.0);
    for (std::size_t k = 1; k < n; ++k)
      t[k] = t[k - 1] + dist(pos, static_cast<unsigned>(k - 1), static_cast<unsigned>(k));
    for (double& x : t) x /= t[n - 1];
    ASSERT_GE(r.indices.size(), 2u);
    EXPECT_EQ(r.indices[0], 0u);
    EXPECT_EQ(r.indices[r.indices.size() - 1], n - 1);
    EXPECT_EQ(r.params[0], 0);
    EXPECT_EQ(r.params[r.params.size() - 1], 1);
    unsigned next = static_cast<unsigned>(n);
    for (std::size_t i = 0; i < r.indices.size(); ++i) {
      if (i > 0) {
        EXPECT_LE(r.params[i - 1], r.params[i]);
      }
      unsigned const node = r.indices[i];
      if (node < n) continue;
      EXPECT_EQ(node, next++);
      std::size_t m = 1;
      while (m + 1 < n && t[m] < r.params[i]) ++m;
      double const w = (r.params[i] - t[m - 1]) / (t[m] - t[m - 1]);
      for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(pos(c, node), pos(c, m - 1) + w * (pos(c, m) - pos(c, m - 1)), 1e-7);
    }
    EXPECT_EQ(pos.cols(), next);
    if (tolerance > 0) {
      std::size_t j = 1;
      for (std::size_t k = 1; k + 1 < n; ++k) {
        while (r.params[j] < t[k]) ++j;
        unsigned const a = r.indices[j - 1], b = r.indices[j];
        double const cross = std::fabs((pos(0, k) - pos(0, a)) * (pos(1, b) - pos(1, a)) -
                                       (pos(1, k) - pos(1, a)) * (pos(0, b) - pos(0, a)));
        double const len = dist(pos, a, b);
        EXPECT_LT(len > 0 ? cross / len : cross, tolerance) << k;
      }
    }
  }
}

TEST(MeshLine, RejectedCallsLeaveOutputsAsTheyWere) {
  filum_test::expect_mesh_line_rows([](filum_test::LineArgs&) {});
}

TEST(MeshLine, OutputMetricsOfAnotherDimension) {
  Mat pos = matrix(2, {0, 0, 1, 0});
  Ids out_indices;
  Vec out_params;
  Mat out_metrics = iso_metrics(3, {1});
  Outputs snap(pos, out_indices, out_metrics);
  auto const metrics = iso_metrics(2, {0.5, 0.5});
  EXPECT_EQ(mesh_line(pos, ids({0, 1}), vec<double>({0, 1}), metrics, false, 1, 10, 0, 0,
                      out_indices, out_params, out_metrics),
            -12);
  EXPECT_EQ(mesh_line(pos, ids({0, 1}), metrics, false, 1, 10, 0, 0, out_indices, out_params,
                      out_metrics),
            -11);
  EXPECT_TRUE(snap.unchanged());
}

/// Same shape and values (not necessarily the same storage).
template <class T>
::testing::AssertionResult same_contents(tavix::dense1D<T, 8> const& a, std::vector<T> const& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "size " << a.size();
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return ::testing::AssertionFailure() << "entry " << i;
  return ::testing::AssertionSuccess();
}

TEST(MeshLine, AllocationFailuresAreReported) {
  // Fail each allocation of a call that limits by curvature and one that
  // refines: every run ends in -199 with the outputs as they were, or in the
  // undisturbed result. The line is made aside and the caller's outputs grow
  // only at the end, so all but the last few failures leave even their
  // storage in place; those last ones may leave an output that had to grow
  // in new storage, with the same contents.
  for (double chordal_error : {-0.01, 0.01}) {
    SCOPED_TRACE(chordal_error);
    Mat reference = arc(40, 3, kPi);
    Ids reference_indices;
    Vec reference_params, reference_sizes;
    ASSERT_EQ(mesh_line(reference, first_nodes(40), Vec(40, 0.7), false, 1, 1000, chordal_error, 0,
                        reference_indices, reference_params, reference_sizes),
              0);
    int moved = 0;
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE(k);
      Mat pos = arc(40, 3, kPi);
      Ids out_indices = ids({5});
      Vec out_params, out_sizes = vec<double>({1, 2});
      Ids const input = first_nodes(40);
      Vec const sizes(40, 0.7);
      Outputs snap(pos, out_indices, out_sizes);
      std::size_t const cols = pos.cols();
      double const last_y = pos(1, 39);
      tavix::numera::testing::reset_allocation_counters();
      tavix::numera::testing::fail_allocation_at(k);
      int const status = mesh_line(pos, input, sizes, false, 1, 1000, chordal_error, 0, out_indices,
                                   out_params, out_sizes);
      bool const reached = tavix::numera::testing::allocation_count() >= k;
      tavix::numera::testing::fail_allocation_at(0);
      if (status == 0) {
        // Done, or a failed reservation worked around: the very same line.
        ASSERT_EQ(pos.cols(), reference.cols());
        ASSERT_EQ(out_indices.size(), reference_indices.size() + 1);
        for (std::size_t j = 40; j < pos.cols(); ++j) EXPECT_EQ(pos(0, j), reference(0, j));
        if (!reached) break;
        continue;
      }
      ASSERT_EQ(status, -199);
      EXPECT_TRUE(out_params.empty());
      auto const unchanged = snap.unchanged();
      if (!unchanged) {
        ++moved;
        EXPECT_EQ(pos.cols(), cols);
        EXPECT_EQ(pos(1, 39), last_y);
        EXPECT_TRUE(same_contents(out_indices, {5u}));
        EXPECT_TRUE(same_contents(out_sizes, {1.0, 2.0}));
      }
    }
    EXPECT_LE(moved, 3);
  }
}

TEST(MeshLine, MetricsFollowCurvatureLimitAndRefinement) {
  // On a half circle, isotropic metrics and the sizes they stand for give
  // lines of the same size under both kinds of chordal control.
  for (double chordal_error : {-0.001, 0.02}) {
    SCOPED_TRACE(chordal_error);
    Mat pos = arc(200, 10, kPi);
    Mat pos_m;
    pos_m.copy(pos);
    Result s;
    ASSERT_EQ(mesh_line(pos, first_nodes(200), Vec(200, 2.0), false, 1, 1000, chordal_error, 0,
                        s.indices, s.params, s.sizes),
              0);
    Ids mi;
    Vec mp;
    Mat mm;
    ASSERT_EQ(mesh_line(pos_m, first_nodes(200), iso_metrics(2, std::vector<double>(200, 2.0)),
                        false, 1, 1000, chordal_error, 0, mi, mp, mm),
              0);
    EXPECT_NEAR(static_cast<double>(mi.size()), static_cast<double>(s.indices.size()), 2);
    EXPECT_GT(mi.size(), 25u);
  }
}
