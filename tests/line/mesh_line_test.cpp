#include <filum.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "common/snapshot.h"

using filum_test::ids;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;
using tavix::filum::mesh_line;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kNoMax = std::numeric_limits<unsigned>::max();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;

struct Result {
  int status;
  Ids indices;
  Vec params, sizes;
};

Mat arc(std::size_t n, double r, double angle) {
  std::vector<double> v;
  for (std::size_t k = 0; k < n; ++k) {
    double const a = angle * static_cast<double>(k) / static_cast<double>(n - 1);
    v.push_back(r * std::cos(a));
    v.push_back(r * std::sin(a));
  }
  return matrix(2, v);
}

Ids first_nodes(std::size_t n) {
  std::vector<unsigned> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<unsigned>(k);
  return ids(v);
}

double dist(Mat const& pos, unsigned i, unsigned j) {
  double s = 0;
  for (std::size_t r = 0; r < pos.rows(); ++r) s += std::pow(pos(r, i) - pos(r, j), 2);
  return std::sqrt(s);
}

/// The isotropic metric of size h in `dim` dimensions, n columns.
Mat iso_metrics(int dim, std::vector<double> const& h) {
  Mat m(dim == 2 ? 3 : 6, h.size(), 0.0);
  for (std::size_t k = 0; k < h.size(); ++k) {
    double const e = 1 / (h[k] * h[k]);
    m(0, k) = m(2, k) = e;
    if (dim == 3) m(5, k) = e;
  }
  return m;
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
  // Each row mutates a valid call; the outputs already hold entries.
  struct Call {
    Mat pos = matrix(2, {0, 0, 1, 0, 2, 1, 3, 1});
    Ids indices = ids({0, 1, 2, 3});
    Vec params = vec<double>({0, 0.3, 0.6, 1});
    Vec sizes = Vec(4, 0.5);
    Mat metrics = iso_metrics(2, {0.5, 0.5, 0.5, 0.5});
    unsigned nmin = 1, nmax = 100;
  };
  struct Row {
    char const* name;
    std::function<void(Call&)> mutate;
    int with_params, without_params;  // sizes overloads 1 and 3
    int aniso_with, aniso_without;    // metrics overloads 2 and 4
  };
  Row const rows[] = {
      {"4 rows", [](Call& c) { c.pos = Mat(4, 4, 0.0); }, -1, -1, -1, -1},
      {"one node", [](Call& c) { c.indices = ids({0}); }, -2, -2, -2, -2},
      {"index outside pos", [](Call& c) { c.indices[2] = 4; }, -2, -2, -2, -2},
      {"NaN coordinate", [](Call& c) { c.pos(1, 2) = kNaN; }, -2, -2, -2, -2},
      {"coincident nodes",
       [](Call& c) {
         c.indices = ids({1, 1, 1});
       },
       -3, -2, -3, -2},
      {"params short",
       [](Call& c) {
         c.params = vec<double>({0, 1});
       },
       -3, 0, -3, 0},
      {"params decrease", [](Call& c) { c.params[2] = 0.2; }, -3, 0, -3, 0},
      {"NaN param", [](Call& c) { c.params[1] = kNaN; }, -3, 0, -3, 0},
      {"infinite param", [](Call& c) { c.params[0] = -HUGE_VAL; }, -3, 0, -3, 0},
      {"sizes short",
       [](Call& c) {
         c.sizes = Vec(3, 0.5);
         c.metrics = iso_metrics(2, {0.5, 0.5, 0.5});
       },
       -4, -3, -4, -3},
      {"invalid field",
       [](Call& c) {
         c.sizes[3] = 0;
         c.metrics(2, 3) = -1;
       },
       -4, -3, -4, -3},
      {"NaN size",
       [](Call& c) {
         c.sizes[1] = kNaN;
         c.metrics(0, 1) = kNaN;
       },
       -4, -3, -4, -3},
      {"3D metrics on a 2D polyline",
       [](Call& c) {
         c.metrics = iso_metrics(3, {0.5, 0.5, 0.5, 0.5});
       },
       0, 0, -4, -3},
      {"least count 0", [](Call& c) { c.nmin = 0; }, -6, -5, -6, -5},
      {"least above greatest", [](Call& c) { c.nmin = 101; }, -6, -5, -6, -5},
      {"length overflows",
       [](Call& c) {
         c.pos(0, 2) = -1e308;
         c.pos(0, 3) = 1e308;
       },
       -199, -2, -199, -2},
      {"count cannot be had",
       [](Call& c) {
         c.sizes = Vec(4, 1e-300);
         c.metrics = iso_metrics(2, {1e-150, 1e-150, 1e-150, 1e-150});
         c.nmax = kNoMax;
       },
       -199, -199, -199, -199},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    for (int overload = 1; overload <= 4; ++overload) {
      SCOPED_TRACE(overload);
      Call c;
      row.mutate(c);
      Ids out_indices = ids({9, 9});
      Vec out_params = vec<double>({3, 4});
      Vec out_sizes = vec<double>({1});
      Mat out_metrics = iso_metrics(2, {2});
      Outputs snap(c.pos, out_indices, out_sizes, out_metrics);
      Outputs params_snap(out_params);
      int status = 0, expected = 0;
      switch (overload) {
        case 1:
          expected = row.with_params;
          status = mesh_line(c.pos, c.indices, c.params, c.sizes, false, c.nmin, c.nmax, 0, 0,
                             out_indices, out_params, out_sizes);
          break;
        case 2:
          expected = row.aniso_with;
          status = mesh_line(c.pos, c.indices, c.params, c.metrics, false, c.nmin, c.nmax, 0, 0,
                             out_indices, out_params, out_metrics);
          break;
        case 3:
          expected = row.without_params;
          status = mesh_line(c.pos, c.indices, c.sizes, false, c.nmin, c.nmax, 0, 0, out_indices,
                             out_params, out_sizes);
          break;
        default:
          expected = row.aniso_without;
          status = mesh_line(c.pos, c.indices, c.metrics, false, c.nmin, c.nmax, 0, 0, out_indices,
                             out_params, out_metrics);
      }
      EXPECT_EQ(status, expected);
      if (expected == 0) continue;
      EXPECT_TRUE(snap.unchanged());
      bool const own_first_checks = overload >= 3 && expected >= -2;
      if (own_first_checks) {
        EXPECT_TRUE(params_snap.unchanged());
      } else {
        EXPECT_TRUE(out_params.empty());
      }
    }
  }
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
