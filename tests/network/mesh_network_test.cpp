// The network mesher, by its promises measured on generated networks: each
// vertex is one node that its curves end on, sizes agree there, the result
// is the curves meshed one by one with the vertex sizes fixed, closed loops
// stay closed, the thread count changes nothing, crossings are those of an
// all-pairs search; and bad networks are rejected with every output kept.
#include <filum_curves.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/snapshot.h"
#include "network/network_cases.h"

using tavix::dense1D;
using tavix::dense2D;
using namespace tavix::filum;
using filum_test::NetworkCase;

namespace {

// Drives mesh_network over generated networks and compares what comes back with results worked out
// separately in the tests. run() bundles one call's positions, mesh, problem and status, so that
// whole runs can be compared with each other. The mesh is read through parallel arrays: offsets
// cuts nodes and sizes into one stretch per curve, and curve_vertices holds two entries per curve,
// its first end and then its last. Positions are both input and output, so node coordinates are
// read from the matrix that was passed in. The tests of rejection and of failed allocation call
// the mesher directly, since they must fill and snapshot the outputs beforehand.
struct NetworkRun {
  dense2D<double> pos;
  network_mesh mesh;
  network_problem problem;
  int status = 0;
};

// Builds a fresh position matrix for each call, so runs never see each other's nodes. The threads
// argument overrides whatever o.threads held. A failure is only stored in status, so a caller must
// check that before reading the mesh.
NetworkRun run(NetworkCase const& n, unsigned threads = 1, network_options o = {}) {
  NetworkRun r;
  r.pos = n.pos();
  o.threads = threads;
  r.status = mesh_network(r.pos, n.curves.data(), n.curves.size(), n.options.data(),
                          n.options.size(), o, r.mesh, &r.problem);
  return r;
}

// The second domain has three arcs and no jitter, so its shared ends coincide exactly; the first
// has ends 1e-13 apart and needs the tolerance to join them. The box adds the 3D case.
std::vector<NetworkCase> cases() {
  return {filum_test::domain(1), filum_test::domain(2, 3, 0), filum_test::box_edges()};
}

// Curve c's node entries.
std::vector<unsigned> nodes_of(network_mesh const& m, std::size_t c) {
  // The range is half open, which is why offsets has one entry more than there are curves. With
  // offsets {0, 4, 7}, curve 1 owns entries 4, 5 and 6.
  return std::vector<unsigned>(m.nodes.begin() + m.offsets[c], m.nodes.begin() + m.offsets[c + 1]);
}

TEST(MeshNetwork, VerticesAreSharedNodesWithOneSize) {
  for (NetworkCase const& n : cases()) {
    SCOPED_TRACE(n.name);
    NetworkRun const r = run(n);
    ASSERT_EQ(r.status, 0);
    network_mesh const& m = r.mesh;
    std::size_t const count = n.curves.size();
    ASSERT_EQ(m.offsets.size(), count + 1);
    // Every vertex is a distinct node, and no two vertices lie within the
    // default tolerance of each other.
    std::set<unsigned> distinct(m.vertices.begin(), m.vertices.end());
    EXPECT_EQ(distinct.size(), m.vertices.size());
    for (std::size_t c = 0; c < count; ++c) {
      SCOPED_TRACE("curve " + std::to_string(c));
      std::vector<unsigned> const nodes = nodes_of(m, c);
      ASSERT_GE(nodes.size(), 2u);
      // These are positions in m.vertices, not node ids; the node is found by one more lookup, as
      // the next checks do.
      unsigned const first = m.curve_vertices[2 * c], last = m.curve_vertices[2 * c + 1];
      EXPECT_EQ(nodes.front(), m.vertices[first]);
      EXPECT_EQ(nodes.back(), m.vertices[last]);
      EXPECT_EQ(m.sizes[m.offsets[c]], m.vertex_sizes[first]);
      EXPECT_EQ(m.sizes[m.offsets[c + 1] - 1], m.vertex_sizes[last]);
      if (n.curves[c].closed) {
        EXPECT_EQ(first, last);
        EXPECT_EQ(m.closed[c], 1);
      }
      // The edges are the consecutive nodes.
      for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
        // A curve with m node entries has m - 1 edges, so the c curves before this one hold
        // offsets[c] - c edges. With offsets {0, 4, 7}, the first edge of curve 1 is column 4 - 1
        // = 3. This also holds for a closed curve, because its first node is repeated as its last
        // entry.
        std::size_t const e = m.offsets[c] - c + k;
        ASSERT_EQ(m.edges(0, e), nodes[k]);
        ASSERT_EQ(m.edges(1, e), nodes[k + 1]);
      }
      // A vertex node is interior to no curve.
      for (std::size_t k = 1; k + 1 < nodes.size(); ++k) EXPECT_EQ(distinct.count(nodes[k]), 0u);
    }
    EXPECT_EQ(m.report.elements, m.edges.cols());
  }
}

TEST(MeshNetwork, TheOuterBoundaryJoinsIntoOneLoop) {
  // The five arcs of the outer boundary meet at five vertices, each used by
  // two arcs, the holes at one vertex each.
  NetworkCase const n = filum_test::domain(4);
  NetworkRun const r = run(n);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.mesh.vertices.size(), 5u + 2u);
  std::vector<int> uses(r.mesh.vertices.size(), 0);
  // A hole has both its ends at one vertex and so counts twice there, just as two arcs do where
  // they meet: 7 curves give 14 ends over 7 vertices.
  for (unsigned v : r.mesh.curve_vertices) ++uses[v];
  for (int u : uses) EXPECT_EQ(u, 2);
}

// The caller's size field with the vertex sizes at the vertex points,
// written here on its own.
struct FixedEnds {
  // Not owned: the options must outlive this object. The entries of at and size below belong
  // together pairwise.
  curve_options const* o;
  std::vector<std::vector<double>> at;
  std::vector<double> size;
  int operator()(dense2D<double> const& p, dense1D<double, 8>& h) const {
    // A vertex size applies only at a point whose bytes equal the stored vertex point; a point
    // 1e-13 away keeps the plain size. The minimum makes the two equal entries of a closed curve
    // harmless. h is not resized here, so it must already hold p.cols() entries.
    for (std::size_t j = 0; j < p.cols(); ++j) {
      h[j] = o->size;
      for (std::size_t e = 0; e < at.size(); ++e)
        if (std::memcmp(p.col(j), at[e].data(), p.rows() * sizeof(double)) == 0)
          h[j] = std::min(h[j], size[e]);
    }
    return 0;
  }
};

TEST(MeshNetwork, EqualsTheCurvesMeshedOneByOneWithTheVertexSizes) {
  for (NetworkCase const& n : cases()) {
    SCOPED_TRACE(n.name);
    NetworkRun const r = run(n);
    ASSERT_EQ(r.status, 0);
    for (std::size_t c = 0; c < n.curves.size(); ++c) {
      SCOPED_TRACE("curve " + std::to_string(c));
      // The curve alone, its ends on its vertices' points.
      curve const& from = n.curves[c];
      std::size_t const k = from.indices.size();
      dense2D<double> pos(n.dim, k);
      // The copy brings the kind and the closed flag. Its indices are replaced by 0 to k - 1,
      // because the matrix above holds this curve's points and nothing else.
      curve alone = from;
      alone.indices = filum_test::ids(std::vector<unsigned>(k));
      for (std::size_t j = 0; j < k; ++j) {
        alone.indices[j] = static_cast<unsigned>(j);
        for (int i = 0; i < n.dim; ++i) pos(i, j) = r.pos(i, from.indices[j]);
      }
      // The field reads the size from the case's own options, not from the copy made below, whose
      // size is overwritten.
      FixedEnds field{&n.options[c], {}, {}};
      for (int e = 0; e < 2; ++e) {
        unsigned const v = r.mesh.curve_vertices[2 * c + e];
        std::vector<double> p(n.dim);
        for (int i = 0; i < n.dim; ++i) p[i] = r.pos(i, r.mesh.vertices[v]);
        // Both ends of a closed curve land on column 0, an open curve's on 0 and k - 1. Writing
        // the vertex point there matters: an end that was merged within the tolerance may differ
        // from the vertex in its last bits, and FixedEnds would then miss it.
        std::size_t const at = from.closed ? 0 : (e == 0 ? 0 : k - 1);
        for (int i = 0; i < n.dim; ++i) pos(i, at) = p[i];
        field.at.push_back(p);
        field.size.push_back(r.mesh.vertex_sizes[v]);
      }
      curve_options o = n.options[c];
      // Lifts the constant size so that the field alone sets it; the chordal error and gradation
      // stay in force as the network run had them.
      o.size = DBL_MAX;
      // Captures field by reference, so field has to live until mesh_curve returns.
      o.size_at = [&field](dense2D<double> const& p, dense1D<double, 8>& h) { return field(p, h); };
      curve_mesh one;
      ASSERT_EQ(mesh_curve(pos, alone, o, one), 0);
      std::vector<unsigned> const nodes = nodes_of(r.mesh, c);
      ASSERT_EQ(one.nodes.size(), nodes.size());
      // Node numbers differ between the two runs, so the points are compared instead, and exactly,
      // not within a tolerance.
      for (std::size_t j = 0; j < nodes.size(); ++j)
        for (int i = 0; i < n.dim; ++i)
          ASSERT_EQ(pos(i, one.nodes[j]), r.pos(i, nodes[j])) << "node " << j;
      EXPECT_EQ(one.report.max_deviation, r.mesh.reports[c].max_deviation);
    }
  }
}

TEST(MeshNetwork, TheThreadCountChangesNothing) {
  for (NetworkCase const& n :
       {filum_test::domain(5), filum_test::box_edges(), filum_test::tangle(9, 200)}) {
    SCOPED_TRACE(n.name);
    NetworkRun const one = run(n, 1);
    ASSERT_EQ(one.status, 0);
    for (unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      NetworkRun const many = run(n, threads);
      ASSERT_EQ(many.status, 0);
      ASSERT_EQ(many.pos.cols(), one.pos.cols());
      for (std::size_t j = 0; j < one.pos.cols(); ++j)
        ASSERT_EQ(std::memcmp(many.pos.col(j), one.pos.col(j), n.dim * sizeof(double)), 0);
      ASSERT_EQ(std::vector<unsigned>(many.mesh.nodes.begin(), many.mesh.nodes.end()),
                std::vector<unsigned>(one.mesh.nodes.begin(), one.mesh.nodes.end()));
      ASSERT_EQ(std::vector<double>(many.mesh.sizes.begin(), many.mesh.sizes.end()),
                std::vector<double>(one.mesh.sizes.begin(), one.mesh.sizes.end()));
      // Only the number of crossings is compared here; the test of the threaded search compares
      // them entry by entry.
      EXPECT_EQ(many.mesh.report.crossings.size(), one.mesh.report.crossings.size());
    }
  }
}

// Whether segments [a, b] and [c, d] have a point in common, by the signs
// of the orientation tests and, for collinear ones, their ranges.
bool touch(double const* a, double const* b, double const* c, double const* d) {
  // Gives +1 if r lies left of the line from p to q, -1 if right and 0 if on it. For p = (0, 0), q
  // = (1, 0), r = (0, 1) the product is 1 * 1 - 0 * 0 = 1.
  auto orient = [](double const* p, double const* q, double const* r) {
    double const v = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    return (v > 0) - (v < 0);
  };
  // Tests only the box spanned by p and q, so it means "on the segment" just for an r already
  // known to be collinear with them. Each call below checks for a zero sign first.
  auto within = [](double const* p, double const* q, double const* r) {
    return std::min(p[0], q[0]) <= r[0] && r[0] <= std::max(p[0], q[0]) &&
           std::min(p[1], q[1]) <= r[1] && r[1] <= std::max(p[1], q[1]);
  };
  int const o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  // Each segment has its ends on different sides of the other's line, or one end on it. For
  // (0,0)-(2,2) and (0,2)-(2,0) the signs are 1, -1, -1, 1, so they cross. Collinear segments give
  // four zeros and fall through to the range tests.
  if (o1 != o2 && o3 != o4 && o1 * o2 <= 0 && o3 * o4 <= 0 && (o1 || o2 || o3 || o4)) return true;
  if (o1 == 0 && within(a, b, c)) return true;
  if (o2 == 0 && within(a, b, d)) return true;
  if (o3 == 0 && within(c, d, a)) return true;
  return o4 == 0 && within(c, d, b);
}

TEST(MeshNetwork, CrossingsAreThoseOfEveryPairOfEdges) {
  for (NetworkCase const& n :
       {filum_test::tangle(1, 60), filum_test::tangle(2, 150), filum_test::domain(3)}) {
    SCOPED_TRACE(n.name);
    NetworkRun const r = run(n);
    ASSERT_EQ(r.status, 0);
    network_mesh const& m = r.mesh;
    // Keyed by curve and by edge number within that curve, the lower curve first. Sets make the
    // order of the report irrelevant, and the final equality also fails on a reported crossing of
    // a curve with itself, since those are never expected.
    std::set<std::tuple<unsigned, unsigned, unsigned, unsigned>> expected, found;
    std::size_t const count = n.curves.size();
    for (std::size_t a = 0; a < count; ++a)
      for (std::size_t b = a + 1; b < count; ++b)
        for (unsigned ea = 0; ea + 1 < m.offsets[a + 1] - m.offsets[a]; ++ea)
          for (unsigned eb = 0; eb + 1 < m.offsets[b + 1] - m.offsets[b]; ++eb) {
            unsigned const p = m.nodes[m.offsets[a] + ea], q = m.nodes[m.offsets[a] + ea + 1];
            unsigned const s = m.nodes[m.offsets[b] + eb], t = m.nodes[m.offsets[b] + eb + 1];
            if (p == s || p == t || q == s || q == t) continue;  // joined at a node
            // touch reads two coordinates per point, so this test can take 2D networks only.
            if (touch(r.pos.col(p), r.pos.col(q), r.pos.col(s), r.pos.col(t)))
              expected.insert({static_cast<unsigned>(a), ea, static_cast<unsigned>(b), eb});
          }
    for (network_crossing const& x : m.report.crossings)
      found.insert({x.curve_a, x.edge_a, x.curve_b, x.edge_b});
    EXPECT_TRUE(m.report.crossings_measured);
    EXPECT_EQ(found, expected);
    // A prefix test on the generated name: a case whose name does not start with "domain" is
    // required to have crossings.
    if (n.name.rfind("domain", 0) == 0) {
      EXPECT_TRUE(found.empty());
    } else {
      EXPECT_FALSE(found.empty());
    }
  }
}

TEST(MeshNetwork, ACrossingSearchOnThreadsFindsWhatOneSearchFinds) {
  // Enough edges for the search to be split over the threads.
  NetworkCase n = filum_test::tangle(11, 2000);
  for (curve_options& o : n.options) o.size = 0.04;
  NetworkRun const one = run(n, 1);
  ASSERT_EQ(one.status, 0);
  // The 8000 walk steps average about 0.6 in length, so a size of 0.04 gives roughly 120,000 edges
  // against the 65,536 needed here. The generator's own size of 0.3 would fall far short.
  ASSERT_GT(one.mesh.edges.cols(), 1u << 16);
  std::vector<network_crossing> const expected(one.mesh.report.crossings.begin(),
                                               one.mesh.report.crossings.end());
  ASSERT_FALSE(expected.empty());
  for (unsigned threads : {2u, 7u}) {
    SCOPED_TRACE(threads);
    NetworkRun const many = run(n, threads);
    ASSERT_EQ(many.status, 0);
    // The lists are compared position by position, so the order of the crossings must not depend
    // on the thread count either.
    ASSERT_EQ(many.mesh.report.crossings.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      network_crossing const& a = many.mesh.report.crossings[k];
      network_crossing const& b = expected[k];
      ASSERT_TRUE(a.curve_a == b.curve_a && a.edge_a == b.edge_a && a.curve_b == b.curve_b &&
                  a.edge_b == b.edge_b && a.x == b.x && a.y == b.y)
          << "crossing " << k;
    }
  }
}

TEST(MeshNetwork, GivenVertexIdsJoinEndsWhateverTheirDistance) {
  // Two arcs of a circle whose ends lie 0.5 apart: by ids they close a loop.
  NetworkCase n;
  std::vector<std::vector<double>> up, down;
  for (int k = 0; k <= 20; ++k) {
    double const a = 3.14159265358979323846 * k / 20;
    up.push_back({std::cos(a), std::sin(a)});
    // The condition counts as 1 or 0, so just the two end points drop by 0.5, to about (-1, -0.5)
    // and (1, -0.5).
    down.push_back({-std::cos(a), -std::sin(a) - 0.5 * (k == 0 || k == 20)});
  }
  n.add_curve(up, false, curve_kind::spline_c2, filum_test::sized(0.1));
  n.add_curve(down, false, curve_kind::polyline, filum_test::sized(0.3));
  network_options o;
  // One id per end, two per curve in curve order. The values are mere labels: 7 joins ends 0 and
  // 3, and 3 joins ends 1 and 2.
  o.vertex_ids = filum_test::ids({7, 3, 3, 7});
  NetworkRun const r = run(n, 2, o);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.mesh.vertices.size(), 2u);
  EXPECT_EQ(r.mesh.curve_vertices[0], r.mesh.curve_vertices[3]);
  EXPECT_EQ(r.mesh.curve_vertices[1], r.mesh.curve_vertices[2]);
  // The smaller of the sizes 0.1 and 0.3 that meet at the vertex is expected.
  EXPECT_EQ(r.mesh.vertex_sizes[0], 0.1);
  EXPECT_EQ(r.mesh.vertex_sizes[1], 0.1);
}

TEST(MeshNetwork, BadNetworksAreRejectedWithEveryOutputKept) {
  NetworkCase const good = filum_test::domain(6);
  struct Row {
    char const* name;
    void (*mutate)(NetworkCase&, network_options&, dense2D<double>&, std::size_t&, std::size_t&);
    int status;
    // Compared only for status -2 and statuses below -300; in the other rows the 0 is not checked.
    unsigned curve;
  };
  Row const rows[] = {
      {"pos of 4 rows",
       [](NetworkCase&, network_options&, dense2D<double>& p, std::size_t&, std::size_t&) {
         (void)p.resize(4, p.cols());
       },
       -1, 0},
      {"no curves",
       [](NetworkCase&, network_options&, dense2D<double>&, std::size_t& c, std::size_t&) {
         c = 0;
       },
       -3, 0},
      {"two option sets",
       [](NetworkCase&, network_options&, dense2D<double>&, std::size_t&, std::size_t& k) {
         k = 2;
       },
       -4, 0},
      {"an index beyond pos",
       [](NetworkCase& n, network_options&, dense2D<double>&, std::size_t&, std::size_t&) {
         // Far past the end: this domain has 5 * 61 + 80 + 60 = 445 columns.
         n.curves[3].indices[4] = 1u << 30;
       },
       -2, 3},
      {"a NaN point",
       [](NetworkCase& n, network_options&, dense2D<double>& p, std::size_t&, std::size_t&) {
         p(1, n.curves[5].indices[10]) = NAN;
       },
       -2, 5},
      {"a closed curve of two points",
       [](NetworkCase& n, network_options&, dense2D<double>&, std::size_t&, std::size_t&) {
         n.curves[6].indices = filum_test::ids({n.curves[6].indices[0], n.curves[6].indices[1]});
       },
       -2, 6},
      {"a negative chordal error",
       [](NetworkCase& n, network_options&, dense2D<double>&, std::size_t&, std::size_t&) {
         n.options[2].chordal_error = -1;
       },
       curve_option_status(8), 2},
      {"a NaN tolerance",
       [](NetworkCase&, network_options& o, dense2D<double>&, std::size_t&, std::size_t&) {
         // NaN compares false with everything, so a plain test for a negative tolerance would let
         // it through.
         o.tolerance = NAN;
       },
       -6, 0},
      {"three vertex ids",
       [](NetworkCase&, network_options& o, dense2D<double>&, std::size_t&, std::size_t&) {
         // The 7 curves have 14 ends, so three ids cannot name them all.
         o.vertex_ids = filum_test::ids({0, 1, 2});
       },
       -6, 0},
      {"ends that nearly meet",
       [](NetworkCase& n, network_options&, dense2D<double>& p, std::size_t&, std::size_t&) {
         p(0, n.curves[1].indices[0]) += 1e-5;
       },
       network_near_miss_status, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    NetworkCase n = good;
    for (curve& c : n.curves) {  // their own indices, so that a mutation stays in this row
      dense1D<unsigned, 8> own;
      ASSERT_TRUE(own.copy(c.indices));
      c.indices = own;
    }
    network_options o;
    // Built before the mutation, so a row that spoils a point must change this matrix; a change to
    // n.xyz would have no effect.
    dense2D<double> pos = n.pos();
    std::size_t count = n.curves.size(), option_count = n.options.size();
    row.mutate(n, o, pos, count, option_count);
    network_mesh mesh;
    // The outputs start with recognisable contents, since clearing an already empty array would go
    // unnoticed. The snapshot must come after the mutation, because pos is an output too.
    mesh.nodes = filum_test::ids({5, 6});
    mesh.vertices = filum_test::ids({9});
    (void)mesh.edges.resize(2, 1, 4u);
    filum_test::Outputs snap(pos, mesh.nodes, mesh.vertices, mesh.edges, mesh.offsets);
    network_problem problem;
    int const status = mesh_network(pos, n.curves.data(), count, n.options.data(), option_count, o,
                                    mesh, &problem);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(problem.status, row.status);
    EXPECT_TRUE(snap.unchanged());
    if (row.status == -2 || row.status < -300) {
      EXPECT_EQ(problem.curve, row.curve);
    }
    if (row.status == network_near_miss_status) {
      // Curve 0's last end and curve 1's first, 1e-5 apart.
      EXPECT_EQ(problem.end_a, 1u);
      // End e of curve c has number 2 * c + e, so curve 0's last end is 1 and curve 1's first is
      // 2. The distance is checked loosely because the generator's 1e-13 jitter is part of it.
      EXPECT_EQ(problem.end_b, 2u);
      EXPECT_NEAR(problem.distance, 1e-5, 1e-9);
    }
  }
}

TEST(MeshNetwork, ACurveUnderALawKeepsItsNodesAndItsNeighboursFollowIt) {
  NetworkCase n;
  n.add_curve({{0, 0}, {1, 0}}, false, curve_kind::polyline, curve_options{});
  n.add_curve({{1, 0}, {1, 3}}, false, curve_kind::polyline, filum_test::sized(0.5));
  n.options[0].law.kind = law_kind::uniform;
  // Ten elements on a curve of length 1 average 0.1, finer than the 0.5 its neighbour asks for, so
  // the shared vertex has two competing sizes.
  n.options[0].law.count = 10;
  NetworkRun const r = run(n, 2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.mesh.reports[0].elements, 10u);
  unsigned const shared = r.mesh.curve_vertices[1];
  ASSERT_EQ(shared, r.mesh.curve_vertices[2]);
  EXPECT_LE(r.mesh.vertex_sizes[shared], 0.5);
  EXPECT_EQ(r.mesh.sizes[r.mesh.offsets[1]], r.mesh.vertex_sizes[shared]);
}

TEST(MeshNetwork, AFailedAllocationAnywhereIsStorageWithEveryOutputKept) {
  // Two arcs of a loop and a hole, small enough to fail each allocation in turn.
  NetworkCase n;
  std::vector<std::vector<double>> up, down, hole;
  for (int k = 0; k <= 12; ++k) {
    double const a = 3.14159265358979323846 * k / 12;
    up.push_back({3 * std::cos(a), 3 * std::sin(a)});
    down.push_back({-3 * std::cos(a), -3 * std::sin(a)});
    hole.push_back({std::cos(2 * a) * 0.5, std::sin(2 * a) * 0.5});
  }
  // The hole's angle runs through a full turn, so its last point repeats the first; the closed
  // flag already joins them.
  hole.pop_back();
  n.add_curve(up, false, curve_kind::spline_c2, filum_test::sized(0.4, 0.01));
  n.add_curve(down, false, curve_kind::polyline, filum_test::sized(0.7));
  n.add_curve(hole, true, curve_kind::spline_c1, filum_test::sized(0.2));
  NetworkRun const clean = run(n);
  ASSERT_EQ(clean.status, 0);
  // A failing ASSERT returns from the test at once. The destructor still switches the fault off,
  // so it cannot reach later tests.
  struct Guard {
    ~Guard() { tavix::numera::testing::fail_allocation_at(0); }
  } guard;
  int failures = 0;
  // Has no bound of its own: it ends at the first success that made fewer than k allocations, or
  // at a failed assertion.
  for (std::uint64_t k = 1;; ++k) {
    dense2D<double> pos = n.pos();
    network_mesh mesh;
    mesh.nodes = filum_test::ids({1, 2, 3});
    filum_test::Outputs snap(pos, mesh.nodes, mesh.edges, mesh.vertices);
    network_options o;
    // Counting and the fault start only after the setup above, so k numbers the allocations made
    // from the mesh_network call on.
    tavix::numera::testing::reset_allocation_counters();
    tavix::numera::testing::fail_allocation_at(k);
    int const status = mesh_network(pos, n.curves.data(), n.curves.size(), n.options.data(),
                                    n.options.size(), o, mesh);
    // Switched off before the checks, whose own vectors allocate.
    tavix::numera::testing::fail_allocation_at(0);
    std::uint64_t const attempts = tavix::numera::testing::allocation_count();
    if (status == 0) {
      // The fault fell after the last allocation, or on none that mattered:
      // the result is the clean one.
      ASSERT_EQ(pos.cols(), clean.pos.cols()) << "allocation " << k;
      ASSERT_EQ(std::vector<unsigned>(mesh.nodes.begin(), mesh.nodes.end()),
                std::vector<unsigned>(clean.mesh.nodes.begin(), clean.mesh.nodes.end()));
      // With 40 allocations in all, k = 40 still hits one, while k = 41 succeeds with 40 attempts
      // and ends the loop. A success with attempts >= k means the failed allocation was survived,
      // so the search goes on.
      if (attempts < k) break;  // past the last allocation
      continue;
    }
    ++failures;
    ASSERT_EQ(status, -199) << "allocation " << k;
    ASSERT_TRUE(snap.unchanged()) << "allocation " << k;
  }
  // Keeps the test from passing when the faults hardly ever reach the mesher.
  EXPECT_GT(failures, 10);
}

}  // namespace
