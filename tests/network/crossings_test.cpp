// Crossings between chains of edges in 2D, checked against a test of every
// pair of edges that solves for the common point on its own.
#include "network/detail/crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/hard_curves.h"
#include "common/snapshot.h"

using tavix::dense1D;
using tavix::dense2D;
using namespace tavix::filum::detail;

namespace {

// Chains of columns of one coordinate matrix, in the form find_crossings reads.
struct Chains {
  std::vector<double> xy;  // 2 per node
  std::vector<unsigned> offsets{0}, nodes;

  unsigned add_node(double x, double y) {
    xy.push_back(x);
    xy.push_back(y);
    return static_cast<unsigned>(xy.size() / 2 - 1);
  }
  void add_chain(std::vector<unsigned> const& chain) {
    nodes.insert(nodes.end(), chain.begin(), chain.end());
    offsets.push_back(static_cast<unsigned>(nodes.size()));
  }
  // A chain of new nodes; a closed one ends on its first node again.
  void add_points(std::vector<std::array<double, 2>> const& pts, bool closed) {
    std::vector<unsigned> chain;
    for (auto const& p : pts) chain.push_back(add_node(p[0], p[1]));
    if (closed) chain.push_back(chain.front());
    add_chain(chain);
  }
  dense2D<double> pos() const { return filum_test::matrix(2, xy); }
};

using Key = std::tuple<unsigned, unsigned, unsigned, unsigned>;

std::vector<Key> keys(dense1D<crossing, 8> const& found) {
  std::vector<Key> k;
  for (crossing const& c : found) k.emplace_back(c.chain_a, c.edge_a, c.chain_b, c.edge_b);
  return k;
}

std::vector<Key> detect(Chains const& ch, bool same_chain, dense1D<crossing, 8>* out = nullptr) {
  dense1D<crossing, 8> found;
  EXPECT_EQ(find_crossings(ch.pos(), filum_test::ids(ch.offsets), filum_test::ids(ch.nodes),
                           same_chain, found),
            0);
  if (out) *out = found;
  return keys(found);
}

// Solves p + t (q - p) = r + u (s - r) in long double; parallel segments meet
// only when collinear and overlapping.
bool brute_meet(long double const* p, long double const* q, long double const* r,
                long double const* s) {
  long double const ax = q[0] - p[0], ay = q[1] - p[1], bx = s[0] - r[0], by = s[1] - r[1];
  long double const cx = r[0] - p[0], cy = r[1] - p[1];
  long double const den = ax * by - ay * bx;
  if (den != 0) {
    long double const t = (cx * by - cy * bx) / den, u = (cx * ay - cy * ax) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
  }
  if (cx * ay - cy * ax != 0) return false;  // parallel, apart
  long double const len2 = ax * ax + ay * ay;
  if (len2 == 0) return p[0] == r[0] && p[1] == r[1];
  long double const t0 = (cx * ax + cy * ay) / len2;
  long double const t1 = ((s[0] - p[0]) * ax + (s[1] - p[1]) * ay) / len2;
  return std::max(std::min(t0, t1), 0.0L) <= std::min(std::max(t0, t1), 1.0L);
}

std::vector<Key> all_pairs(Chains const& ch, bool same_chain) {
  std::vector<Key> k;
  auto point = [&](unsigned node, long double* v) {
    v[0] = ch.xy[2 * node];
    v[1] = ch.xy[2 * node + 1];
  };
  for (unsigned ca = 0; ca + 1 < ch.offsets.size(); ++ca)
    for (unsigned ea = ch.offsets[ca]; ea + 1 < ch.offsets[ca + 1]; ++ea)
      for (unsigned cb = same_chain ? ca : ca + 1; cb + 1 < ch.offsets.size(); ++cb)
        for (unsigned eb = cb == ca ? ea + 1 : ch.offsets[cb]; eb + 1 < ch.offsets[cb + 1]; ++eb) {
          unsigned const a0 = ch.nodes[ea], a1 = ch.nodes[ea + 1];
          unsigned const b0 = ch.nodes[eb], b1 = ch.nodes[eb + 1];
          if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) continue;
          long double p[2], q[2], r[2], s[2];
          point(a0, p), point(a1, q), point(b0, r), point(b1, s);
          if (brute_meet(p, q, r, s))
            k.emplace_back(ca, ea - ch.offsets[ca], cb, eb - ch.offsets[cb]);
        }
  return k;
}

// Random walks with steps from very short to a third of the box, some
// closed, some with a long jump: a spread of edge lengths for the grid.
Chains random_walks(unsigned seed, std::size_t chains, std::size_t steps) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> place(0, 1), angle(0, 2 * filum_test::kHardPi);
  std::exponential_distribution<double> step(30);
  Chains ch;
  for (std::size_t c = 0; c < chains; ++c) {
    std::vector<std::array<double, 2>> pts{{place(rng), place(rng)}};
    for (std::size_t k = 1; k < steps; ++k) {
      double const a = angle(rng), h = rng() % 25 == 0 ? 0.3 : step(rng);
      pts.push_back({pts.back()[0] + h * std::cos(a), pts.back()[1] + h * std::sin(a)});
    }
    ch.add_points(pts, rng() % 3 == 0);
  }
  return ch;
}

TEST(Crossings, AgreeWithAllPairsOnRandomWalks) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Chains const ch = random_walks(seed, 3 + seed % 5, 40 + 10 * seed);
    for (bool same_chain : {false, true}) {
      SCOPED_TRACE("seed=" + std::to_string(seed) + (same_chain ? " with" : " without") +
                   " crossings within a chain");
      std::vector<Key> const expected = all_pairs(ch, same_chain);
      dense1D<crossing, 8> found;
      EXPECT_EQ(detect(ch, same_chain, &found), expected);
      EXPECT_FALSE(expected.empty());
      // Each reported point is on both edges.
      for (crossing const& c : found) {
        for (auto [chain, edge] : {std::pair{c.chain_a, c.edge_a}, std::pair{c.chain_b, c.edge_b}}) {
          unsigned const n0 = ch.nodes[ch.offsets[chain] + edge], n1 = ch.nodes[ch.offsets[chain] + edge + 1];
          filum_test::Point const a{ch.xy[2 * n0], ch.xy[2 * n0 + 1], 0};
          filum_test::Point const b{ch.xy[2 * n1], ch.xy[2 * n1 + 1], 0};
          EXPECT_LT(filum_test::point_segment_distance({c.x, c.y, 0}, a, b), 1e-12);
        }
      }
    }
  }
}

// An outer boundary, holes well inside it, and a chord splitting the outer
// region that meets the boundary at two of its nodes: no crossing, however
// the curves are sampled.
TEST(Crossings, NoneOnACleanDomain) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed=" + std::to_string(seed));
    Chains ch;
    filum_test::HardCurve const outer = filum_test::noisy_circle(seed, 400, 0.02, 10.0);
    std::vector<unsigned> ring;
    for (std::size_t k = 0; k + 1 < outer.size(); ++k)
      ring.push_back(ch.add_node(outer.points[k][0], outer.points[k][1]));
    // The outer ring in two curves that meet at nodes 0 and 200.
    ch.add_chain(std::vector<unsigned>(ring.begin(), ring.begin() + 201));
    std::vector<unsigned> back(ring.begin() + 200, ring.end());
    back.push_back(ring.front());
    ch.add_chain(back);
    // A chord from node 0 to node 200 (on the x axis, where no other ring
    // node is) arching over the holes.
    std::vector<unsigned> chord{ring[0]};
    double const arch[][2] = {{7, 0}, {5, 6}, {0, 7}, {-5, 6}, {-7, 0}};
    for (auto const& p : arch) chord.push_back(ch.add_node(p[0], p[1]));
    chord.push_back(ring[200]);
    ch.add_chain(chord);
    // Holes: small noisy circles below the chord.
    for (int h = 0; h < 3; ++h) {
      filum_test::HardCurve const hole = filum_test::noisy_circle(seed * 7 + h, 60, 0.05, 1.0);
      std::vector<std::array<double, 2>> pts;
      for (std::size_t k = 0; k + 1 < hole.size(); ++k)
        pts.push_back({hole.points[k][0] + 3.0 * (h - 1), hole.points[k][1] - 4.0});
      ch.add_points(pts, true);
    }
    EXPECT_EQ(detect(ch, false), std::vector<Key>{});
    EXPECT_EQ(detect(ch, true), std::vector<Key>{});
  }
}

TEST(Crossings, TouchesAndOverlapsCountUnlessANodeIsShared) {
  struct Case {
    char const* name;
    std::vector<double> xy;
    std::vector<std::vector<unsigned>> chains;
    std::vector<Key> expected;
  };
  Case const cases[] = {
      {"proper crossing", {0, 0, 2, 2, 0, 2, 2, 0}, {{0, 1}, {2, 3}}, {{0, 0, 1, 0}}},
      {"an end on the other edge", {0, 0, 2, 0, 1, 0, 1, 1}, {{0, 1}, {2, 3}}, {{0, 0, 1, 0}}},
      {"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, {{0, 1}, {2, 3}}, {{0, 0, 1, 0}}},
      {"ends at one point, two nodes", {0, 0, 1, 1, 1, 1, 2, 0}, {{0, 1}, {2, 3}}, {{0, 0, 1, 0}}},
      {"ends at one shared node", {0, 0, 1, 1, 2, 0}, {{0, 1}, {1, 2}}, {}},
      {"parallel apart", {0, 0, 2, 0, 0, 1, 2, 1}, {{0, 1}, {2, 3}}, {}},
      {"collinear apart", {0, 0, 1, 0, 2, 0, 3, 0}, {{0, 1}, {2, 3}}, {}},
      {"zero-length edge on an edge", {0, 0, 2, 0, 1, 0}, {{0, 1}, {2, 2}}, {{0, 0, 1, 0}}},
      {"second edge of a chain", {0, 0, 1, 0, 1, 1, 0.5, -1, 0.5, 2}, {{0, 1, 2}, {3, 4}},
       {{0, 0, 1, 0}}},
      {"chain of one node and an empty chain", {0, 0, 1, 0}, {{0}, {}, {0, 1}}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Chains ch;
    ch.xy = c.xy;
    for (auto const& chain : c.chains) ch.add_chain(chain);
    EXPECT_EQ(detect(ch, false), c.expected);
    EXPECT_EQ(all_pairs(ch, false), c.expected);
  }
}

}  // namespace
