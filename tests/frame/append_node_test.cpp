/*
 * Checks how append_node adds one node as a new last column of a coordinate matrix: how the
 * capacity grows, how it writes through a view, and when it returns false. Cases that must fail
 * compare the matrix with a snapshot taken just before the call. Allocation failures come from a
 * test hook armed right before the call and disarmed with fail_allocation_at(0) right after it, so
 * later steps allocate normally.
 */
#include "frame/detail/append_node.h"

#include <gtest/gtest.h>

#include "common/snapshot.h"

namespace {

using tavix::dense2D;
using tavix::vector_fixed;
using tavix::filum::detail::append_node;

TEST(AppendNode, EmptyMatrixGetsOneColumnAndRoomForFour) {
  dense2D<double> pos;
  ASSERT_TRUE(append_node<3>(vector_fixed<double, 3>(1, 2, 3), pos));
  EXPECT_EQ(pos.rows(), 3u);
  EXPECT_EQ(pos.cols(), 1u);
  EXPECT_EQ(pos.capacity_cols(), 4u);
  EXPECT_EQ(pos(2, 0), 3);
}

TEST(AppendNode, DoublesCapacityWhenFullAndKeepsNodes) {
  dense2D<double> pos;
  std::size_t grown = 0;
  for (int i = 0; i < 100; ++i) {
    std::size_t const before = pos.capacity_cols();
    ASSERT_TRUE(append_node<2>(vector_fixed<double, 2>(i, -i), pos));
    if (pos.capacity_cols() != before) {
      ++grown;
      // The first growth starts from capacity 0, where doubling would give 0, so it is left out of
      // the ratio check.
      if (before != 0) {
        EXPECT_EQ(pos.capacity_cols(), 2 * before);
      }
    }
  }
  EXPECT_EQ(grown, 6u);  // 4, 8, 16, 32, 64, 128
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pos(1, i), -i);
}

TEST(AppendNode, AppendsToAViewWithLargerLeadingDimension) {
  dense2D<double> block(3, 2, 5.0);
  // The view covers rows 1 and 2 of a three-row block, so its columns lie three entries apart
  // although it has two rows.
  dense2D<double> pos = block.sub_matrix(1, 0, 2, 2);
  ASSERT_TRUE(append_node<2>(vector_fixed<double, 2>(7, 8), pos));
  EXPECT_EQ(pos.cols(), 3u);
  EXPECT_EQ(pos(0, 2), 7);
  EXPECT_EQ(pos(1, 2), 8);
  EXPECT_EQ(pos(1, 1), 5);
}

TEST(AppendNode, RejectsOtherDimensionAndFailedGrowth) {
  dense2D<double> pos(3, 2, 1.0);
  filum_test::Outputs snap(pos);
  EXPECT_FALSE(append_node<2>(vector_fixed<double, 2>(0, 0), pos));
  EXPECT_TRUE(snap.unchanged());

  dense2D<double> full(2, 4, 1.0);  // no spare column
  filum_test::Outputs full_snap(full);
  // With true the failures continue after the first one, so the fallback to a single extra column
  // fails as well.
  tavix::numera::testing::fail_allocation_at(1, true);
  EXPECT_FALSE(append_node<2>(vector_fixed<double, 2>(0, 0), full));
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(full_snap.unchanged());

  // The failed reservation is not an error while the one column can be had.
  tavix::numera::testing::fail_allocation_at(1);
  EXPECT_TRUE(append_node<2>(vector_fixed<double, 2>(9, 9), full));
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_EQ(full.cols(), 5u);
  EXPECT_EQ(full(0, 4), 9);

  // An empty matrix takes its row count from the node, so a failed append must not leave it with
  // two rows.
  dense2D<double> empty;
  filum_test::Outputs empty_snap(empty);
  tavix::numera::testing::fail_allocation_at(1, true);
  EXPECT_FALSE(append_node<2>(vector_fixed<double, 2>(0, 0), empty));
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(empty_snap.unchanged());
}

}  // namespace

namespace named_with_both_namespaces_in_scope {

// A caller that brings in both the containers' namespace and the library's
// still names the library's detail routines unambiguously.
TEST(AppendNode, NamedWithBothNamespacesInScope) {
  using namespace tavix;
  using namespace tavix::filum;
  dense2D<double> pos;
  ASSERT_TRUE(detail::append_node<2>(vector_fixed<double, 2>(1, 2), pos));
  EXPECT_EQ(pos(1, 0), 2);
}

}  // namespace named_with_both_namespaces_in_scope
