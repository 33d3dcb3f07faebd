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
