// Vertex detection of a network: the partition of curve ends into vertices
// and the near misses, checked against an all-pairs search.
#include "network/detail/network_vertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "common/snapshot.h"

using tavix::dense1D;
using tavix::dense2D;
using namespace tavix::filum::detail;

namespace {

struct Found {
  std::vector<unsigned> vertex_of_end, first_end;
  // (vertex a, vertex b) -> (distance, end a, end b)
  std::map<std::pair<unsigned, unsigned>, std::pair<double, std::pair<unsigned, unsigned>>> near;
};

double brute_distance(dense2D<double> const& e, std::size_t a, std::size_t b) {
  double s = 0;
  for (std::size_t r = 0; r < e.rows(); ++r) s += (e(r, a) - e(r, b)) * (e(r, a) - e(r, b));
  return std::sqrt(s);
}

// Every pair of ends: flood fill over the pairs within the tolerance, vertices
// numbered by their first end, the closest near miss per vertex pair.
Found all_pairs(dense2D<double> const& e, double tol, double near) {
  std::size_t const n = e.cols();
  Found f;
  f.vertex_of_end.assign(n, ~0u);
  for (std::size_t i = 0; i < n; ++i) {
    if (f.vertex_of_end[i] != ~0u) continue;
    unsigned const v = static_cast<unsigned>(f.first_end.size());
    f.first_end.push_back(static_cast<unsigned>(i));
    std::vector<std::size_t> stack{i};
    f.vertex_of_end[i] = v;
    while (!stack.empty()) {
      std::size_t const a = stack.back();
      stack.pop_back();
      for (std::size_t b = 0; b < n; ++b)
        if (f.vertex_of_end[b] == ~0u && brute_distance(e, a, b) <= tol) {
          f.vertex_of_end[b] = v;
          stack.push_back(b);
        }
    }
  }
  for (unsigned a = 0; a < n; ++a)
    for (unsigned b = a + 1; b < n; ++b) {
      double const d = brute_distance(e, a, b);
      unsigned const va = f.vertex_of_end[a], vb = f.vertex_of_end[b];
      if (va == vb || d <= tol || d > near) continue;
      auto const key = std::make_pair(std::min(va, vb), std::max(va, vb));
      auto const value = std::make_pair(d, std::make_pair(a, b));
      auto it = f.near.find(key);
      if (it == f.near.end() || value < it->second) f.near[key] = value;
    }
  return f;
}

Found detect(dense2D<double> const& e, double tol, double near) {
  dense1D<unsigned, 8> vertex_of_end, first_end;
  dense1D<near_miss, 8> misses;
  EXPECT_EQ(find_vertices(e, tol, near, vertex_of_end, first_end, misses), 0);
  Found f;
  f.vertex_of_end.assign(vertex_of_end.begin(), vertex_of_end.end());
  f.first_end.assign(first_end.begin(), first_end.end());
  std::pair<unsigned, unsigned> previous{0, 0};
  for (near_miss const& m : misses) {
    EXPECT_LT(m.end_a, m.end_b);
    unsigned const va = vertex_of_end[m.end_a], vb = vertex_of_end[m.end_b];
    auto const key = std::make_pair(std::min(va, vb), std::max(va, vb));
    EXPECT_TRUE(f.near.empty() || previous < key) << "sorted by vertex pair, each once";
    previous = key;
    f.near[key] = {m.distance, {m.end_a, m.end_b}};
  }
  return f;
}

// Ends in clusters around random centres, each cluster of its own spread
// (well inside the tolerance, around it, around the near-miss distance).
dense2D<double> clustered_ends(unsigned seed, int dim, double box, double tol, double near,
                               std::size_t clusters, std::size_t per_cluster) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1), place(0, box);
  double const spreads[] = {0.2 * tol, tol, 3 * tol, near, 2 * near};
  dense2D<double> e(static_cast<std::size_t>(dim), clusters * per_cluster);
  for (std::size_t c = 0; c < clusters; ++c) {
    double centre[3] = {place(rng), place(rng), place(rng)};
    double const spread = spreads[rng() % 5];
    for (std::size_t k = 0; k < per_cluster; ++k)
      for (int r = 0; r < dim; ++r)
        e(static_cast<std::size_t>(r), c * per_cluster + k) = centre[r] + spread * unit(rng);
  }
  // Shuffle the ends so that clusters are not runs of consecutive ends.
  for (std::size_t j = e.cols(); j > 1; --j) {
    std::size_t const i = rng() % j;
    for (int r = 0; r < dim; ++r) std::swap(e(static_cast<std::size_t>(r), j - 1),
                                            e(static_cast<std::size_t>(r), i));
  }
  return e;
}

TEST(NetworkVertices, AgreeWithAllPairsOnClusteredEnds) {
  struct Case {
    char const* name;
    double box, tol, near;
    std::size_t clusters, per_cluster;
  };
  Case const cases[] = {
      {"unit box", 1, 1e-3, 1e-2, 60, 5},
      {"dense: many clusters overlap", 0.05, 1e-3, 1e-2, 80, 4},
      {"exact coincidence only", 1, 0, 1e-3, 50, 4},
      // Cells as wide as the near distance would be 10^14 per axis here.
      {"tiny distances in a wide box", 1e3, 1e-12, 1e-11, 40, 4},
  };
  std::size_t merged = 0, missed = 0;  // the cases exercise both outcomes
  for (Case const& c : cases) {
    for (int dim : {2, 3}) {
      for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(c.name) + " dim=" + std::to_string(dim) +
                     " seed=" + std::to_string(seed));
        dense2D<double> const e =
            clustered_ends(seed, dim, c.box, c.tol, c.near, c.clusters, c.per_cluster);
        Found const expected = all_pairs(e, c.tol, c.near);
        Found const got = detect(e, c.tol, c.near);
        EXPECT_EQ(got.vertex_of_end, expected.vertex_of_end);
        EXPECT_EQ(got.first_end, expected.first_end);
        EXPECT_EQ(got.near, expected.near);
        merged += e.cols() - expected.first_end.size();
        missed += expected.near.size();
      }
    }
  }
  EXPECT_GT(merged, 0u);
  EXPECT_GT(missed, 0u);
}

TEST(NetworkVertices, RecoverTheVerticesOfAGeneratedNetworkAndItsOneGap) {
  double const tol = 1e-6, near = 1e-3;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed=" + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02), wiggle(-0.3 * tol, 0.3 * tol);
    // Vertices on a jittered 8 x 8 grid of spacing 0.1: far apart.
    std::vector<std::array<double, 2>> vertex;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) vertex.push_back({0.1 * i + jitter(rng), 0.1 * j + jitter(rng)});
    // 150 curves between random vertices; one in five a loop at one vertex.
    std::size_t const curves = 150;
    std::vector<unsigned> truth(2 * curves);
    dense2D<double> e(2, 2 * curves);
    for (std::size_t c = 0; c < curves; ++c) {
      truth[2 * c] = static_cast<unsigned>(rng() % vertex.size());
      truth[2 * c + 1] = rng() % 5 == 0 ? truth[2 * c] : static_cast<unsigned>(rng() % vertex.size());
      for (std::size_t k = 2 * c; k < 2 * c + 2; ++k)
        for (std::size_t r = 0; r < 2; ++r) e(r, k) = vertex[truth[k]][r] + wiggle(rng);
    }
    Found const found = detect(e, tol, near);
    for (std::size_t a = 0; a < e.cols(); ++a)
      for (std::size_t b = 0; b < e.cols(); ++b)
        ASSERT_EQ(found.vertex_of_end[a] == found.vertex_of_end[b], truth[a] == truth[b]);
    EXPECT_TRUE(found.near.empty());

    // One end pulled 50 tolerances away from its vertex: a vertex of its own,
    // reported once against its old vertex with the distance to the nearest
    // end there.
    std::size_t const moved = 2 * (rng() % curves) + 1;
    e(0, moved) += 50 * tol;
    double nearest = 1e300;
    for (std::size_t k = 0; k < e.cols(); ++k)
      if (k != moved && truth[k] == truth[moved]) nearest = std::min(nearest, brute_distance(e, k, moved));
    Found const gap = detect(e, tol, near);
    if (nearest == 1e300) continue;  // the moved end was its vertex's only end
    ASSERT_EQ(gap.near.size(), 1u);
    auto const& miss = gap.near.begin()->second;
    EXPECT_DOUBLE_EQ(miss.first, nearest);
    EXPECT_TRUE(miss.second.first == moved || miss.second.second == moved);
  }
}

TEST(NetworkVertices, GivenIdsAreRenumberedInOrderOfTheirFirstEnd) {
  struct Case {
    std::vector<unsigned> given, vertex_of_end, first_end;
  };
  Case const cases[] = {
      {{}, {}, {}},
      {{7, 7, 3, 9, 3, 7}, {0, 0, 1, 2, 1, 0}, {0, 2, 3}},
      {{4000000000u, 0, 0, 4000000000u}, {0, 1, 1, 0}, {0, 1}},
  };
  for (Case const& c : cases) {
    dense1D<unsigned, 8> vertex_of_end, first_end;
    ASSERT_EQ(number_given_vertices(filum_test::ids(c.given), vertex_of_end, first_end), 0);
    EXPECT_EQ(std::vector<unsigned>(vertex_of_end.begin(), vertex_of_end.end()), c.vertex_of_end);
    EXPECT_EQ(std::vector<unsigned>(first_end.begin(), first_end.end()), c.first_end);
  }
}

}  // namespace
