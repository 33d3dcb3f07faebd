/*
 * Checks sort, which orders keys ascending and moves each value along with its key, with equal
 * keys ordered by value. The tests cover ties, NaN, infinities and signed zeros, a random
 * comparison on views into larger blocks, and rejected calls, which must leave both arrays as they
 * were.
 */
#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::kInf;
using filum_test::kNaN;

namespace {

using filum_test::ids;
using filum_test::Outputs;
using filum_test::vec;

TEST(Sort, OrdersByKeyThenValueInPlace) {
  auto keys = vec<double>({0.5, 0.1, 0.5});
  auto values = ids({7, 9, 3});
  // Kept to show that the sorted keys stay in the same storage.
  double const* key_storage = keys.data();
  ASSERT_EQ(tavix::filum::sort(keys, values), 0);
  EXPECT_EQ(keys.data(), key_storage);
  EXPECT_EQ(std::vector<double>(keys.begin(), keys.end()), (std::vector<double>{0.1, 0.5, 0.5}));
  EXPECT_EQ(std::vector<unsigned>(values.begin(), values.end()), (std::vector<unsigned>{9, 3, 7}));
}

TEST(Sort, NaNKeysGoLastAndInfinitiesAreOrdered) {
  auto keys = vec<double>({kNaN, 1.0, -kInf, kNaN, kInf, -0.0, 0.0});
  // Both zeros carry the value 6, so the value cannot decide their order and only the sign is
  // left. The NaN keys carry 5 and 4 and come out as 4, 5: ties among NaN are ordered by value
  // too.
  auto values = ids({5, 1, 2, 4, 3, 6, 6});
  ASSERT_EQ(tavix::filum::sort(keys, values), 0);
  EXPECT_EQ(keys[0], -kInf);
  EXPECT_TRUE(std::signbit(keys[1]));  // -0 before +0 at equal values
  EXPECT_EQ(keys[2], 0.0);
  EXPECT_FALSE(std::signbit(keys[2]));
  EXPECT_EQ(keys[3], 1.0);
  EXPECT_EQ(keys[4], kInf);
  EXPECT_TRUE(std::isnan(keys[5]) && std::isnan(keys[6]));
  EXPECT_EQ(std::vector<unsigned>(values.begin(), values.end()),
            (std::vector<unsigned>{2, 6, 6, 1, 3, 4, 5}));
}

TEST(Sort, AgreesWithAReferenceOnViews) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> small(0, 20);
  std::size_t const n = 1000;
  tavix::dense1D<double, 8> key_block(n + 3);
  tavix::dense1D<unsigned int, 8> value_block(n + 3);
  std::vector<std::pair<double, unsigned>> reference;
  for (std::size_t i = 0; i < n + 3; ++i) {
    key_block[i] = small(rng) / 4.0;  // many equal keys
    value_block[i] = static_cast<unsigned>(small(rng));
    // Mirrors the views taken below, which skip two entries at the front and one at the back.
    if (i >= 2 && i < n + 2) reference.emplace_back(key_block[i], value_block[i]);
  }
  auto keys = key_block.sub_vector(2, n);
  auto values = value_block.sub_vector(2, n);
  ASSERT_EQ(tavix::filum::sort(keys, values), 0);
  // Pairs compare by first, then second, which is the order sort promises. Entries equal in both
  // are interchangeable, so the expected result is unique.
  std::sort(reference.begin(), reference.end());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(keys[i], reference[i].first) << i;
    ASSERT_EQ(values[i], reference[i].second) << i;
  }
}

TEST(Sort, RejectionsChangeNothing) {
  tavix::dense1D<double, 8> no_keys;
  tavix::dense1D<unsigned int, 8> no_values;
  EXPECT_EQ(tavix::filum::sort(no_keys, no_values), 0);

  auto keys = vec<double>({3, 2, 1});
  auto values = ids({1, 2});
  Outputs snap(keys, values);
  EXPECT_EQ(tavix::filum::sort(keys, values), -1);
  EXPECT_TRUE(snap.unchanged());

  auto two = ids({1, 2, 3});
  Outputs both(keys, two);
  tavix::numera::testing::fail_allocation_at(1);
  // Kept as an EXPECT so that a mismatch still reaches the reset on the next line. An ASSERT would
  // return early and leave the allocation failure armed for later tests.
  EXPECT_EQ(tavix::filum::sort(keys, two), -199);
  tavix::numera::testing::fail_allocation_at(0);
  EXPECT_TRUE(both.unchanged());
}

}  // namespace
