#include <gtest/gtest.h>
#include <tavix/dense.h>

TEST(Dense1D, PushBackGrowsAndViewsShareStorage) {
  tavix::dense1D<double, 8> v;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(v.push_back(i));
  EXPECT_EQ(v.size(), 100u);
  tavix::dense1D<double, 8> view = v.sub_vector(10, 5);
  view[0] = -1;
  EXPECT_EQ(v[10], -1);
}

TEST(Dense2D, ResizeKeepsRowAndColumn) {
  tavix::dense2D<double> m(2, 3, 1.0);
  m(1, 2) = 5;
  ASSERT_TRUE(m.resize(3, 4, 7.0));
  EXPECT_EQ(m(1, 2), 5);
  EXPECT_EQ(m(2, 0), 7);
  EXPECT_EQ(m(0, 3), 7);
}

TEST(Dense2D, ColumnsOfAMatrixWithoutStorageAreNull) {
  // A 0 x 5 matrix has columns but no elements: reaching a column must not
  // touch storage that does not exist.
  tavix::dense2D<double> m;
  ASSERT_TRUE(m.resize(0, 5));
  EXPECT_EQ(m.col(3), nullptr);
  tavix::dense2D<double> const& c = m;
  EXPECT_EQ(c.col(4), nullptr);
}

#include <vector>

#include "common/snapshot.h"

namespace {

using tavix::dense1D;
using tavix::dense2D;
using tavix::numera::testing::allocation_count;
using tavix::numera::testing::fail_allocation_at;

struct alloc_guard {
  ~alloc_guard() { fail_allocation_at(0); }
};

TEST(Dense, CopiesAndViewsShareStorageAndKeepItAlive) {
  dense1D<double, 8> view;
  dense2D<double> corner;
  {
    dense1D<double, 8> v(6, 1.0);
    dense1D<double, 8> shared(v);  // copy construction shares
    dense1D<double, 8> shallow;
    shallow.shallow_copy(v);
    dense1D<double, 8> deep;
    ASSERT_TRUE(deep.copy(v));
    v[2] = 5;
    EXPECT_EQ(shared[2], 5);
    EXPECT_EQ(shallow[2], 5);
    EXPECT_EQ(deep[2], 1);
    EXPECT_EQ(shallow.data(), v.data());
    EXPECT_NE(deep.data(), v.data());
    view = v.sub_vector(2, 3);

    dense2D<double> m(4, 3, 0.0);
    m(3, 2) = 7;
    corner = m.sub_matrix(2, 1, 2, 2);
    EXPECT_EQ(corner.ld(), 4u);
    corner(0, 0) = 8;
    EXPECT_EQ(m(2, 1), 8);
    dense2D<double> deep_m;
    ASSERT_TRUE(deep_m.copy(corner));  // an own block, ld = rows
    EXPECT_EQ(deep_m.ld(), 2u);
    EXPECT_EQ(deep_m(1, 1), 7);
  }
  // The views outlive the containers they were taken from.
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0], 5);
  EXPECT_EQ(view.storage()->use_count(), 1);
  EXPECT_EQ(corner(1, 1), 7);
  EXPECT_EQ(corner(0, 0), 8);
}

TEST(Dense1D, PushBackDoublesCapacityAndWritesInPlaceThroughViews) {
  dense1D<unsigned int, 8> v;
  std::vector<std::size_t> capacities;
  for (unsigned i = 0; i < 17; ++i) {
    ASSERT_TRUE(v.push_back(i));
    if (capacities.empty() || capacities.back() != v.capacity()) capacities.push_back(v.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 8, 16, 32}));
  // A push-back onto a view stays in the shared block while it has room.
  dense1D<unsigned int, 8> head = v.sub_vector(0, 3);
  auto const before = allocation_count();
  ASSERT_TRUE(head.push_back(99));
  EXPECT_EQ(allocation_count(), before);
  EXPECT_EQ(v[3], 99u);
  // Appending v itself while it must grow: the value is read before moving.
  dense1D<double, 8> w(2, 3.5);
  ASSERT_TRUE(w.push_back(w[0]));
  EXPECT_EQ(w[2], 3.5);
  ASSERT_TRUE(w.push_back_n(-1.0, 3));
  EXPECT_EQ(w.size(), 6u);
  EXPECT_EQ(w[5], -1.0);
}

TEST(Dense1D, ResizeReserveAndClear) {
  dense1D<double, 8> v(3, 2.0);
  v[1] = 4;
  ASSERT_TRUE(v.resize(5, 9.0));
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[4], 9);
  ASSERT_TRUE(v.resize(2));
  EXPECT_EQ(v.size(), 2u);
  ASSERT_TRUE(v.reserve(40, 1));
  EXPECT_EQ(v.size(), 2u);
  EXPECT_GE(v.capacity(), 40u);
  double const* storage = v.data();
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.data(), storage);
}

TEST(Dense2D, ResizeAndReserveKeepRowAndColumnAcrossLayouts) {
  dense2D<double> m(2, 2, 0.0);
  m(0, 0) = 1, m(1, 0) = 2, m(0, 1) = 3, m(1, 1) = 4;
  ASSERT_TRUE(m.reserve(2, 10));  // capacity only
  EXPECT_EQ(m.cols(), 2u);
  EXPECT_GE(m.capacity_cols(), 10u);
  ASSERT_TRUE(m.reserve(5, 3));  // more rows than ld: a new layout
  EXPECT_EQ(m.rows(), 2u);
  EXPECT_EQ(m.ld(), 5u);
  EXPECT_EQ(m(1, 1), 4);
  ASSERT_TRUE(m.resize(3, 3, -1.0));  // within ld: in place
  EXPECT_EQ(m.ld(), 5u);
  EXPECT_EQ(m(1, 1), 4);
  EXPECT_EQ(m(2, 0), -1);
  EXPECT_EQ(m(0, 2), -1);
  ASSERT_TRUE(m.resize(7, 1));  // beyond ld: relaid, first column kept
  EXPECT_EQ(m.ld(), 7u);
  EXPECT_EQ(m(1, 0), 2);
  EXPECT_EQ(m(2, 0), -1);
  EXPECT_EQ(m(6, 0), 0);
  ASSERT_TRUE(m.resize(2, 0));
  EXPECT_TRUE(m.empty());

  // A view with ld > rows grows in columns inside the shared block.
  dense2D<double> block(4, 2, 1.0);
  dense2D<double> view = block.sub_matrix(1, 0, 2, 2);
  ASSERT_TRUE(view.resize(2, 3, 6.0));
  EXPECT_EQ(view.ld(), 4u);
  EXPECT_EQ(view(0, 2), 6);
  EXPECT_EQ(view(1, 1), 1);
}

TEST(Dense, ResizeForOverwriteKeepsTheEntriesItHas) {
  dense1D<double, 8> v(3, 7.0);
  ASSERT_TRUE(v.resize_for_overwrite(100));
  ASSERT_EQ(v.size(), 100u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(v[k], 7.0);
  ASSERT_TRUE(v.resize_for_overwrite(2));
  EXPECT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], 7.0);
}

TEST(Dense, FailedGrowthLeavesTheContainerAsItWas) {
  alloc_guard guard;
  dense1D<double, 8> full(4, 1.0);
  ASSERT_EQ(full.capacity(), 4u);
  dense1D<double, 8> none;
  dense2D<double> m(2, 3, 1.0), empty, wide;
  ASSERT_TRUE(wide.resize(0, 5));
  dense1D<double, 8> source(3, 2.0);
  dense2D<double> msource(2, 2, 2.0);
  filum_test::Outputs snap(full, none, m, empty, wide);
  fail_allocation_at(1, true);
  EXPECT_FALSE(full.push_back(2.0));
  EXPECT_FALSE(full.push_back_n(2.0, 3));
  EXPECT_FALSE(full.resize(5));
  EXPECT_FALSE(full.resize_for_overwrite(5));
  EXPECT_FALSE(full.reserve(9, 1));
  EXPECT_FALSE(full.copy(source));
  EXPECT_FALSE(none.push_back(1.0));
  EXPECT_FALSE(none.resize(1, 3.0));
  EXPECT_FALSE(m.resize(2, 4));
  EXPECT_FALSE(m.resize(3, 3));
  EXPECT_FALSE(m.reserve(2, 8));
  EXPECT_FALSE(m.reserve(6, 3));
  EXPECT_FALSE(m.copy(msource));
  EXPECT_FALSE(empty.resize(3, 2));
  EXPECT_FALSE(empty.reserve(3, 4));
  EXPECT_FALSE(wide.resize(3, 5));
  // Sizes whose byte count overflows fail without asking for storage.
  fail_allocation_at(0);
  EXPECT_FALSE(full.resize(static_cast<std::size_t>(-1) / 4));
  EXPECT_FALSE(m.resize(1u << 20, static_cast<std::size_t>(1) << 44));
  EXPECT_EQ(allocation_count(), 0u);
  EXPECT_TRUE(snap.unchanged());
  // Shrinking needs no storage and cannot fail.
  fail_allocation_at(1, true);
  EXPECT_TRUE(full.resize(2));
  EXPECT_TRUE(m.resize(1, 2));
}

TEST(FailureSwitch, FailsTheKthAttemptOnlyUnlessSticky) {
  alloc_guard guard;
  fail_allocation_at(2);
  dense1D<double, 8> a(1), b(1), c(1);  // block, data: attempts 1-2, 3-4, 5-6
  EXPECT_EQ(a.size(), 0u);              // its data block was the second attempt
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(allocation_count(), 6u);
  fail_allocation_at(3, true);
  dense1D<double, 8> d(1), e(1), f(1);
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(e.size(), 0u);
  EXPECT_EQ(f.size(), 0u);
}

TEST(FixedValues, ComponentsAndPackedIndices) {
  tavix::vector_fixed<double, 3> p(1, 2, 3);
  EXPECT_EQ(p[2], 3);
  p = 0.5;
  EXPECT_EQ(p[0], 0.5);
  EXPECT_EQ(p[2], 0.5);
  tavix::symmetric_fixed<double, 3> s;
  for (std::size_t k = 0; k < 6; ++k) s[k] = static_cast<double>(k);
  // (m11, m12, m22, m13, m23, m33)
  EXPECT_EQ(s(0, 1), 1);
  EXPECT_EQ(s(1, 0), 1);
  EXPECT_EQ(s(1, 1), 2);
  EXPECT_EQ(s(2, 0), 3);
  EXPECT_EQ(s(1, 2), 4);
  EXPECT_EQ(s(2, 2), 5);
}

}  // namespace

TEST(StorageBudget, LiveBlocksTogetherStayWithinIt) {
  namespace t = tavix::numera::testing;
  t::set_storage_budget(t::bytes_in_use() + (1u << 20));
  {
    tavix::dense1D<double, 8> a, b;
    EXPECT_TRUE(a.resize(80000));   // 640 kB of the 1 MB left
    EXPECT_FALSE(b.resize(80000));  // would pass the budget with a
    EXPECT_TRUE(b.empty());
    a.clear();
    tavix::dense1D<double, 8>().shallow_copy(a);
    a = tavix::dense1D<double, 8>();  // releases a's block
    EXPECT_TRUE(b.resize(80000));
  }
  t::set_storage_budget(0);
  EXPECT_GT(t::storage_budget(), std::uint64_t(1) << 20);
}
