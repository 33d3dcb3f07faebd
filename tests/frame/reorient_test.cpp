/*
 * Checks flip, which swaps the ends of every edge, and mesh_reorient, which walks from a reference
 * edge through the neighbour matrix and reverses the edges that disagree with it. A status of zero
 * or more from mesh_reorient is the number of edges reversed. The walk updates edges and
 * neighbours together, so several tests rebuild the adjacency from the resulting edges and
 * compare. Matrices are compared as flat vectors, column by column.
 */
#include <filum.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::kNone;

namespace {

using filum_test::Outputs;
using filum_test::columns;
using tavix::dense2D;

// Column order puts edge j at positions 2j and 2j + 1 of a two-row matrix, matching how the
// expected lists are written.
std::vector<unsigned int> flat(dense2D<unsigned int> const& c) {
  std::vector<unsigned int> v;
  for (std::size_t j = 0; j < c.cols(); ++j)
    for (std::size_t i = 0; i < c.rows(); ++i) v.push_back(c(i, j));
  return v;
}

// The check is an EXPECT because a fatal ASSERT returns without a value and cannot be used in a
// function that returns one.
dense2D<unsigned int> adjacency(dense2D<unsigned int> const& edges) {
  dense2D<unsigned int> nb;
  EXPECT_EQ(tavix::retis::get_neighbors(edges, tavix::retis::EDGE2, false, nb), 0);
  return nb;
}

TEST(Flip, SwapsEndsOfEveryEdge) {
  dense2D<unsigned int> c = columns(2, {0, 1, 1, 2});
  EXPECT_EQ(tavix::filum::flip(c), 0);
  EXPECT_EQ(flat(c), (std::vector<unsigned>{1, 0, 2, 1}));

  // Both matrices have three rows, but the one without columns is accepted with 0: having no edges
  // takes precedence over the row count.
  dense2D<unsigned int> three = columns(3, {0, 1, 2}), none(3, 0);
  Outputs snap(three, none);
  EXPECT_EQ(tavix::filum::flip(three), -1);
  EXPECT_EQ(tavix::filum::flip(none), 0);
  EXPECT_TRUE(snap.unchanged());
}

TEST(MeshReorient, FollowsTheReferenceEdge) {
  struct Row {
    char const* name;
    std::vector<unsigned> edges;
    unsigned start;
    int all;
    int status;
    std::vector<unsigned> expect;
  };
  // In the first row edge 0 runs 0 to 1, so edge 1, stored as (2, 1), must become (1, 2), while
  // (2, 3) already agrees: one reversal. Starting from edge 1 instead keeps (2, 1) and turns the
  // other two, hence status 2.
  Row const rows[] = {
      {"middle reversed", {0, 1, 2, 1, 2, 3}, 0, 0, 1, {0, 1, 1, 2, 2, 3}},
      {"ends reversed", {0, 1, 2, 1, 2, 3}, 1, 0, 2, {1, 0, 2, 1, 3, 2}},
      {"already consistent", {0, 1, 1, 2, 2, 3}, 2, 1, 0, {0, 1, 1, 2, 2, 3}},
      // Chains {0, 1} and {2, 3}: the second is walked only on request.
      {"one component", {0, 1, 2, 1, 5, 6, 7, 6}, 0, 0, 1, {0, 1, 1, 2, 5, 6, 7, 6}},
      {"all components", {0, 1, 2, 1, 5, 6, 7, 6}, 0, 1, 2, {0, 1, 1, 2, 5, 6, 6, 7}},
      // Seeds are searched upwards from start: the chain {0, 1} lies below
      // start = 2 and is not walked.
      {"parts below start", {0, 1, 2, 1, 5, 6, 7, 6}, 2, 1, 1, {0, 1, 2, 1, 5, 6, 6, 7}},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    dense2D<unsigned int> c = columns(2, r.edges);
    dense2D<unsigned int> nb = adjacency(c);
    EXPECT_EQ(tavix::filum::mesh_reorient(c, nb, r.start, r.all), r.status);
    EXPECT_EQ(flat(c), r.expect);
    // The adjacency stays in step: it is again the adjacency of the edges.
    EXPECT_EQ(flat(nb), flat(adjacency(c)));
  }
}

TEST(MeshReorient, SwapsTheNeighboursOfAReversedEdge) {
  dense2D<unsigned int> c = columns(2, {0, 1, 2, 1, 2, 3});
  dense2D<unsigned int> nb = adjacency(c);
  // Entry (i, j) is the edge met across the end of edge j opposite its node i. Edge 1 is (2, 1),
  // so its row 0 names edge 0, across node 1, and its row 1 names edge 2, across node 2.
  ASSERT_EQ(flat(nb), (std::vector<unsigned>{1, kNone, 0, 2, kNone, 1}));
  ASSERT_EQ(tavix::filum::mesh_reorient(c, nb, 0, 0), 1);
  // Only the column of the reversed edge changes. The other columns store edge numbers, which a
  // reversal leaves valid.
  EXPECT_EQ(flat(nb), (std::vector<unsigned>{1, kNone, 2, 0, kNone, 1}));
}

TEST(MeshReorient, RejectionsChangeNothing) {
  struct Row {
    char const* name;
    dense2D<unsigned int> c, nb;
    unsigned start;
    int status;
  };
  // The start is checked against the edge count only when there are edges: start 5 with no edges
  // returns 0, while start 2 with two edges returns -3.
  Row rows[] = {
      {"no edges", dense2D<unsigned int>(2, 0), dense2D<unsigned int>(), 5, 0},
      {"largest node value", columns(2, {0, kNone}), columns(2, {kNone, kNone}), 0, -1},
      {"one-row edges", columns(1, {0, 1}), columns(1, {0, 1}), 0, -1},
      {"neighbours column count", columns(2, {0, 1, 1, 2}), columns(2, {1, kNone}), 0, -2},
      {"neighbours row count", columns(2, {0, 1}), columns(3, {kNone, kNone, kNone}), 0, -2},
      {"start equals n", columns(2, {0, 1, 1, 2}), columns(2, {1, kNone, kNone, 0}), 2, -3},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outputs snap(r.c, r.nb);
    EXPECT_EQ(tavix::filum::mesh_reorient(r.c, r.nb, r.start, 1), r.status);
    EXPECT_TRUE(snap.unchanged());
  }
}

TEST(MeshReorient, InconsistentAdjacencyIsReportedAfterTheWalk) {
  // Edge 0 claims edge 1 across its end node 1, but edge 1 is (5, 6). The
  // walk goes on: edge 2 is still reached from edge 1 and reversed.
  dense2D<unsigned int> c = columns(2, {0, 1, 5, 6, 7, 6});
  dense2D<unsigned int> nb = columns(2, {1, kNone, 2, kNone, 1, kNone});
  // The same -2 stands for a neighbour matrix of the wrong shape, where nothing changes. Here the
  // edges have been modified, so this status alone does not tell whether the input is intact.
  EXPECT_EQ(tavix::filum::mesh_reorient(c, nb, 0, 0), -2);
  EXPECT_EQ(flat(c), (std::vector<unsigned>{0, 1, 5, 6, 6, 7}));
}

TEST(MeshReorient, NeighbourValuesAtOrAboveTheEdgeCountMeanNone) {
  dense2D<unsigned int> c = columns(2, {0, 1, 2, 1});
  // With two edges the valid neighbours are 0 and 1. The value 2 tests the exact limit and 7 a
  // value beyond it.
  dense2D<unsigned int> nb = columns(2, {1, 2, 0, 7});
  EXPECT_EQ(tavix::filum::mesh_reorient(c, nb, 0, 0), 1);
  EXPECT_EQ(flat(c), (std::vector<unsigned>{0, 1, 1, 2}));
}

TEST(MeshReorient, ShuffledChainEndsUpFollowingTheReference) {
  // A chain over nodes 0 .. n with its edges shuffled and randomly flipped.
  std::mt19937 rng(2024);
  unsigned const n = 2000;
  std::vector<unsigned> order(n);
  for (unsigned i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  dense2D<unsigned int> c(2, n);
  for (unsigned j = 0; j < n; ++j) {
    bool const flipped = rng() % 2 == 1;
    // Edge j joins nodes order[j] and order[j] + 1, so its number says nothing about its place in
    // the chain, and its direction shows in which end is larger.
    c(0, j) = order[j] + (flipped ? 1 : 0);
    c(1, j) = order[j] + (flipped ? 0 : 1);
  }
  unsigned const start = 17;
  bool const forward = c(1, start) > c(0, start);
  int disagree = 0;
  // Counted before the call, since the walk overwrites c. The reference edge adds 0, and as the
  // chain is connected, the walk reaches all edges with the last argument at 0.
  for (unsigned j = 0; j < n; ++j) disagree += (c(1, j) > c(0, j)) != forward;
  dense2D<unsigned int> nb = adjacency(c);
  EXPECT_EQ(tavix::filum::mesh_reorient(c, nb, start, 0), disagree);
  for (unsigned j = 0; j < n; ++j) ASSERT_EQ(c(1, j) > c(0, j), forward) << j;
  EXPECT_EQ(flat(nb), flat(adjacency(c)));
}

}  // namespace
