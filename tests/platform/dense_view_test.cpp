#include <gtest/gtest.h>
#include <tavix/dense.h>

#include <vector>

// Containers over memory owned by someone else (another runtime's arrays):
// reads and writes go to that memory until the container grows, growing moves
// the elements into the container's own storage, and nothing ever frees the
// caller's memory (the sanitizer lane would report a bad free).

TEST(DenseView, MatrixSharesCallerMemoryUntilItGrows) {
  std::vector<double> memory = {1, 2, 3, 4, 5, 6};  // 2 x 3, column-major
  tavix::numera::testing::reset_allocation_counters();
  {
    tavix::dense2D<double> m;
    ASSERT_TRUE(m.view(memory.data(), 2, 3, 2));
    EXPECT_EQ(tavix::numera::testing::allocation_count(), 1u);  // the block object only
    EXPECT_EQ(m.col(0), memory.data());
    EXPECT_TRUE(m.storage()->is_view());
    EXPECT_EQ(m(1, 2), 6);
    m(0, 1) = 30;
    EXPECT_EQ(memory[2], 30);

    ASSERT_TRUE(m.resize(2, 4, 9.0));
    EXPECT_FALSE(m.storage()->is_view());
    EXPECT_NE(m.col(0), memory.data());
    EXPECT_EQ(m(0, 1), 30);
    EXPECT_EQ(m(1, 3), 9);
    m(0, 0) = -1;
    EXPECT_EQ(memory[0], 1);
  }
  EXPECT_EQ(memory[0], 1);
}

TEST(DenseView, VectorGrowsOutOfCallerMemory) {
  unsigned int memory[3] = {7, 8, 9};
  tavix::dense1D<unsigned int, 8> v;
  ASSERT_TRUE(v.view(memory, 3));
  EXPECT_EQ(v.data(), memory);
  ASSERT_TRUE(v.push_back(10));
  EXPECT_NE(v.data(), memory);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 7u);
  EXPECT_EQ(v[3], 10u);
}

TEST(DenseView, RejectsALeadingDimensionBelowTheRows) {
  double memory[8] = {};
  tavix::dense2D<double> m(2, 2, 1.0);
  EXPECT_FALSE(m.view(memory, 3, 2, 2));
  EXPECT_EQ(m.rows(), 2u);
  EXPECT_EQ(m(1, 1), 1);
  tavix::dense2D<double> strided;  // every other column of a 2 x 3 block
  ASSERT_TRUE(strided.view(memory, 2, 2, 4));
  EXPECT_EQ(strided.col(1), memory + 4);
}
