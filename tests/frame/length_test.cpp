/*
 * Checks both overloads of length, one fed a list of node indices and one a matrix of edges,
 * against lengths worked out by hand. Coordinates hold one node per column, so the row count is
 * the dimension, and a 4-row matrix is rejected. The tables give a length for rejected calls too,
 * as len is written even then.
 */
#include <filum.h>
#include <gtest/gtest.h>

#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

namespace {

using filum_test::columns;
using filum_test::edges;
using filum_test::ids;
using filum_test::matrix;
using tavix::dense2D;

// Nodes (0,0), (3,0) and (3,4): the segments measure 3 and 4, so the whole line is 7.
dense2D<double> const kPos2 = matrix(2, {0, 0, 3, 0, 3, 4});

TEST(LengthByIndices, SumsEverySegment) {
  struct Row {
    char const* name;
    dense2D<double> pos;
    std::vector<unsigned> line;
    int status;
    double len;
  };
  // A bad index keeps the sum gathered before it: {0, 1, 99} leaves 3, the segment from node 0 to
  // 1. The squares of 3e300 and 4e300 overflow a double, so 5e300 comes out only if the norm
  // avoids squaring them directly.
  Row const rows[] = {
      {"2d", kPos2, {0, 1, 2}, 0, 7},
      {"3d", matrix(3, {0, 0, 0, 1, 2, 2, 1, 2, 14}), {0, 1, 2}, 0, 15},
      {"back and forth", kPos2, {0, 1, 0}, 0, 6},
      {"huge coordinates", matrix(2, {0, 0, 3e300, 4e300}), {0, 1}, 0, 5e300},
      {"single index", kPos2, {0}, -2, 0},
      {"index past the end", kPos2, {0, 1, 99}, -2, 3},
      {"first index past the end", kPos2, {99, 1}, -2, 0},
      {"4-row pos", dense2D<double>(4, 3), {0, 1}, -1, 0},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    double len = -1;
    EXPECT_EQ(tavix::filum::length(r.pos, ids(r.line), len), r.status);
    EXPECT_DOUBLE_EQ(len, r.len);
  }
}

TEST(LengthByEdges, SumsEveryColumn) {
  struct Row {
    char const* name;
    dense2D<double> pos;
    dense2D<unsigned int> c;
    int status;
    double len;
  };
  // Here a bad node yields 0, not a partial sum: {0, 1, 1, 3} drops the 3 of its first edge.
  Row const rows[] = {
      {"2d", kPos2, edges({0, 1, 1, 2}), 0, 7},
      {"repeated edge", kPos2, edges({0, 1, 1, 0}), 0, 6},
      {"no edges", kPos2, dense2D<unsigned int>(2, 0), 0, 0},
      {"node past the end", kPos2, edges({0, 1, 1, 3}), -2, 0},
      {"one-row edges", kPos2, dense2D<unsigned int>(1, 2), -2, 0},
      {"inner-node row past the end", kPos2, columns(3, {0, 1, 7}), -2, 0},
      {"inner-node row in range", kPos2, columns(3, {0, 1, 2}), 0, 3},
      {"4-row pos", dense2D<double>(4, 3), edges({0, 1}), -1, 0},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.name);
    double len = -1;
    EXPECT_EQ(tavix::filum::length(r.pos, r.c, len), r.status);
    EXPECT_DOUBLE_EQ(len, r.len);
  }
}

TEST(Length, ReadsViewsWithLargerLeadingDimension) {
  // Coordinates as rows 1-2 of a 3-row block; edges as a column view.
  dense2D<double> block = matrix(3, {9, 0, 0, 9, 3, 0, 9, 3, 4});
  dense2D<double> pos = block.sub_matrix(1, 0, 2, 3);
  double len = 0;
  EXPECT_EQ(tavix::filum::length(pos, ids({0, 1, 2}), len), 0);
  EXPECT_DOUBLE_EQ(len, 7);
  dense2D<unsigned int> all = edges({2, 2, 0, 1, 1, 2});
  // Skips the edge (2, 2). Reading from the block's first column instead would give 0 + 3.
  EXPECT_EQ(tavix::filum::length(pos, all.sub_matrix(0, 1, 2, 2), len), 0);
  EXPECT_DOUBLE_EQ(len, 7);
}

}  // namespace
