#include <filum.h>
#include <gtest/gtest.h>
#include <tavix/numera.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::ids;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;
using tavix::filum::mesh_straight;

using filum_test::kNaN;

namespace {

using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;

double x_of(Mat const& pos, Ids const& line, std::size_t i) { return pos(0, line[i]); }

/// Element counts between consecutive kept nodes of `line`, from entry
/// `first` on.
std::vector<std::size_t> counts_between(Ids const& line, std::vector<unsigned> const& kept,
                                        std::size_t first = 0) {
  std::vector<std::size_t> out;
  std::size_t last = first;
  for (std::size_t i = first + 1; i < line.size(); ++i) {
    for (unsigned node : kept) {
      if (line[i] == node) {
        out.push_back(i - last);
        last = i;
        break;
      }
    }
  }
  return out;
}

}  // namespace

TEST(MeshStraight, NodesByIndex) {
  {
    // Two nodes 10 apart in 5 elements.
    Mat pos = matrix(2, {0, 0, 3, 4, 10, 0});
    Ids out;
    ASSERT_EQ(mesh_straight(pos, 0, 2, 5, out), 0);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[5], 2u);
    for (unsigned i = 1; i < 5; ++i) {
      EXPECT_EQ(out[i], 2 + i);
      EXPECT_NEAR(x_of(pos, out, i), 2.0 * i, 1e-12);
    }
  }
  {
    // Sizes 1 and 3 on a segment of 10: six elements growing geometrically.
    Mat pos = matrix(2, {0, 0, 10, 0});
    Ids out;
    ASSERT_EQ(mesh_straight(pos, 0, 1, 1.0, 3.0, false, out), 0);
    ASSERT_EQ(out.size(), 7u);
    double const at[] = {0, 1.0047, 2.2112, 3.6603, 5.4004, 7.4902, 10};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(x_of(pos, out, i), at[i], 1e-4);
  }
  {
    // Three nodes with a count: the size is the total length over the count.
    Mat pos = matrix(2, {0, 0, 3, 0, 10, 0});
    Ids out;
    ASSERT_EQ(mesh_straight(pos, 0, 1, 2, 4, out), 0);
    EXPECT_EQ(counts_between(out, {1, 2}), (std::vector<std::size_t>{1, 3}));
  }
}

TEST(MeshStraight, EverySegmentOnItsOwn) {
  // Segments of 3 and 7 under size 2.5 (a count of 4): 1.2 rounds down
  // (1.44 is not above 2), 2.8 rounds up (7.84 is above 6).
  Mat pos = matrix(2, {0, 0, 3, 0, 10, 0});
  Ids out = ids({42});
  ASSERT_EQ(mesh_straight(pos, ids({0, 1, 2}), 4, false, out), 0);
  EXPECT_EQ(out[0], 42u);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(counts_between(out, {1, 2}, 1), (std::vector<std::size_t>{1, 3}));
  // With force_even: metric length 3 gives 4 (9 is above 8), 2.8 gives 2.
  Mat even = matrix(2, {0, 0, 3, 0, 5.8, 0});
  Ids line;
  ASSERT_EQ(mesh_straight(even, ids({0, 1, 2}), Vec(3, 1.0), true, line), 0);
  EXPECT_EQ(counts_between(line, {1, 2}), (std::vector<std::size_t>{4, 2}));
  // The same with metrics, in 3D: the middle node stays between the
  // segments' new nodes.
  Mat pos3 = matrix(3, {0, 0, 0, 0, 0, 3, 0, 0, 5.8});
  Mat metrics(6, 3, 0.0);
  for (unsigned k = 0; k < 3; ++k) metrics(0, k) = metrics(2, k) = metrics(5, k) = 1;
  Ids line3;
  ASSERT_EQ(mesh_straight(pos3, ids({0, 1, 2}), metrics, true, line3), 0);
  EXPECT_EQ(counts_between(line3, {1, 2}), (std::vector<std::size_t>{4, 2}));
  EXPECT_NEAR(pos3(2, line3[1]), 0.75, 1e-12);
}

TEST(MeshStraight, NothingToDo) {
  Mat pos = matrix(2, {0, 0, 1, 0});
  Ids out = ids({3});
  Outputs snap(pos, out);
  EXPECT_EQ(mesh_straight(pos, Ids(), Vec(), false, out), 0);
  EXPECT_EQ(mesh_straight(pos, ids({0, 1}), 0u, false, out), 0);
  EXPECT_EQ(mesh_straight(pos, 0, 1, 0u, out), 0);
  EXPECT_EQ(mesh_straight(pos, 0, 1, 5, 0u, out), 0);
  EXPECT_TRUE(snap.unchanged());
}

TEST(MeshStraight, RejectedCallsLeaveOutputsAsTheyWere) {
  struct Row {
    char const* name;
    std::function<int(Mat&, Ids&)> call;
    int expected;
  };
  Mat const square = matrix(2, {0, 0, 1, 0, 1, 1, 0, 1});
  auto sizes = [](std::vector<double> v) { return vec(v); };
  Row const rows[] = {
      // The caller's own entries stay, even though the first segment fails.
      {"4 rows",
       [](Mat& p, Ids& o) {
         if (p.rows() != 4) p = Mat(4, 4, 0.0);
         return mesh_straight(p, ids({0, 1}), Vec(2, 1.0), false, o);
       },
       -1},
      {"one node", [](Mat& p, Ids& o) { return mesh_straight(p, ids({0}), Vec(1, 1.0), false, o); },
       -2},
      {"index outside",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 4}), Vec(2, 1.0), false, o);
       },
       -2},
      {"sizes short",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 1, 2}), Vec(2, 1.0), false, o);
       },
       -3},
      {"size zero",
       [&](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 1}), sizes({1, 0}), false, o);
       },
       -3},
      {"metrics of 3D",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 1}), Mat(6, 2, 1.0), false, o);
       },
       -3},
      {"metric not definite",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 1}), matrix(3, {1, 0, 1, 1, 2, 1}), false, o);
       },
       -3},
      {"count, index outside",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 9}), 3u, false, o);
       },
       -2},
      {"count, no length",
       [](Mat& p, Ids& o) {
         return mesh_straight(p, ids({1, 1}), 3u, false, o);
       },
       -3},
      {"two nodes, bad N0", [](Mat& p, Ids& o) { return mesh_straight(p, 4, 1, 3u, o); }, -2},
      {"two nodes, bad N1", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 4, 3u, o); }, -3},
      {"two nodes coincide", [](Mat& p, Ids& o) { return mesh_straight(p, 2, 2, 3u, o); }, -4},
      {"three nodes, bad N2", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 1, 7, 3u, o); }, -4},
      {"three nodes, no length", [](Mat& p, Ids& o) { return mesh_straight(p, 1, 1, 1, 3u, o); },
       -3},
      {"sizes, bad N1", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 5, 1.0, 1.0, false, o); },
       -3},
      {"h0 zero", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 1, 0.0, 1.0, false, o); }, -4},
      {"h0 NaN", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 1, kNaN, 1.0, false, o); }, -4},
      {"h1 negative", [](Mat& p, Ids& o) { return mesh_straight(p, 0, 1, 1.0, -1.0, false, o); },
       -5},
      // Later failures: the first segments were meshed, and are taken back.
      {"NaN on the last node",
       [](Mat& p, Ids& o) {
         p(1, 3) = kNaN;
         return mesh_straight(p, ids({0, 1, 2, 3}), Vec(4, 0.1), false, o);
       },
       -2},
      {"count cannot be had",
       [&](Mat& p, Ids& o) {
         return mesh_straight(p, ids({0, 1, 2}), sizes({0.1, 1e-300, 1e-300}), false, o);
       },
       -199},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    Mat pos;
    pos.copy(square);
    Ids out = ids({5, 6});
    Mat before;
    before.copy(pos);
    int const status = row.call(pos, out);
    EXPECT_EQ(status, row.expected);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 5u);
    EXPECT_EQ(out[1], 6u);
    EXPECT_EQ(pos.cols(), before.cols());
    if (row.expected != -1) {
      Outputs snap(pos, out);
      // Calling again from the same state changes nothing either (the storage
      // has already been grown by the first attempt).
      EXPECT_EQ(row.call(pos, out), row.expected);
      EXPECT_TRUE(snap.unchanged());
    }
  }
}

TEST(MeshStraight, AllocationFailuresTakeBackEverySegment) {
  for (std::uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    Mat pos = matrix(2, {0, 0, 3, 0, 3, 4, 0, 4});
    Ids out = ids({8});
    Ids const input = ids({0, 1, 2, 3});
    Vec const sizes(4, 0.5);
    tavix::numera::testing::fail_allocation_at(k);
    int const status = mesh_straight(pos, input, sizes, false, out);
    bool const reached = tavix::numera::testing::allocation_count() >= k;
    tavix::numera::testing::fail_allocation_at(0);
    if (status == 0) {
      EXPECT_EQ(pos.cols(), 4u + 5 + 7 + 5);
      EXPECT_EQ(out.size(), 1u + 4 + 5 + 7 + 5);
      if (!reached) break;
      continue;
    }
    ASSERT_EQ(status, -199);
    EXPECT_EQ(pos.cols(), 4u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 8u);
  }
}

// The largest count spread over a polyline asks for segments of billions of
// elements each: more nodes than the machine can hold, refused before any
// node is placed rather than exhausting memory.
TEST(MeshStraight, CountBeyondMemoryIsRefused) {
  Mat pos = matrix(2, {0, 0, 3, 0, 10, 1});
  Ids out = ids({9});
  Outputs snap(pos, out);
  EXPECT_EQ(mesh_straight(pos, ids({0, 1, 2}), 4294967295u, false, out), -199);
  EXPECT_TRUE(snap.unchanged());
}

namespace {

/// The line mesh_straight must give under sizes: each segment meshed as a
/// two-node line by mesh_line (parameters 0 and 1, no chordal control, at
/// least one element), segments of length 0 from the last kept node passed
/// over, the polyline's last node at the end.
int segment_by_segment(Mat& pos, Ids const& line, Vec const& sizes, bool force_even, Ids& out) {
  unsigned start = line[0];
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    unsigned const end = line[k + 1];
    double length2 = 0;
    for (std::size_t i = 0; i < pos.rows(); ++i)
      length2 += (pos(i, end) - pos(i, start)) * (pos(i, end) - pos(i, start));
    if (length2 == 0) continue;
    Vec const params = vec(std::vector<double>{0, 1});
    Vec out_params, out_sizes;
    int const status = tavix::filum::mesh_line(
        pos, ids({start, end}), params, vec(std::vector<double>{sizes[k], sizes[k + 1]}),
        force_even, 1, filum_test::kNoMax, std::numeric_limits<double>::max(), 0, out, out_params,
        out_sizes);
    if (status != 0) return status;
    out.resize(out.size() - 1);  // the segment's end starts the next one
    start = end;
  }
  out.push_back(line[line.size() - 1]);
  return 0;
}

/// A noisy spiral (2D) or trefoil knot (3D) with repeated points, under sizes
/// whose neighbours are equal, nearly equal (the expansion of the
/// progression), far apart (its power) or 1e300 apart (its logarithms).
struct hard_polyline {
  Mat pos;
  Ids line;
  Vec sizes;
};

hard_polyline make_hard_polyline(int dim, std::size_t n) {
  hard_polyline p{Mat(dim, n, 0.0), Ids(n), Vec(n)};
  for (std::size_t k = 0; k < n; ++k) {
    double const t = 0.37 * static_cast<double>(k);
    double const noise = 1e-3 * std::sin(1e3 * t);
    if (dim == 2) {
      p.pos(0, k) = (1 + t) * std::cos(t) + noise;
      p.pos(1, k) = (1 + t) * std::sin(t) - noise;
    } else {
      p.pos(0, k) = std::sin(t) + 2 * std::sin(2 * t);
      p.pos(1, k) = std::cos(t) - 2 * std::cos(2 * t);
      p.pos(2, k) = -std::sin(3 * t) + noise;
    }
    if (k % 7 == 3) {  // a repeated point
      for (int i = 0; i < dim; ++i) p.pos(i, k) = p.pos(i, k - 1);
    }
    p.line[k] = static_cast<unsigned>(k);
    // In runs of five: equal, equal, 1e-4 apart, 7 times and 21 times apart.
    double const base = 0.05 + 0.3 * static_cast<double>((k / 5) % 5) / 4.0;
    double const factor[] = {1, 1, 1 + 1e-4, 7, 1.0 / 3};
    p.sizes[k] = base * factor[k % 5];
  }
  return p;
}

}  // namespace

TEST(MeshStraight, UnderSizesEverySegmentIsAMeshLineOfTwoNodes) {
  for (int dim : {2, 3}) {
    for (bool force_even : {false, true}) {
      SCOPED_TRACE(testing::Message() << dim << "D, force_even " << force_even);
      hard_polyline const p = make_hard_polyline(dim, 300);
      Mat pos, expected_pos;
      pos.copy(p.pos);
      expected_pos.copy(p.pos);
      Ids out = ids({77}), expected = ids({77});
      ASSERT_EQ(mesh_straight(pos, p.line, p.sizes, force_even, out), 0);
      ASSERT_EQ(segment_by_segment(expected_pos, p.line, p.sizes, force_even, expected), 0);
      ASSERT_GT(pos.cols(), 3 * p.pos.cols());
      EXPECT_EQ(filum_test::values(out), filum_test::values(expected));
      ASSERT_EQ(pos.cols(), expected_pos.cols());
      bool identical = true;
      for (std::size_t j = 0; j < pos.cols(); ++j)
        for (int i = 0; i < dim; ++i) identical = identical && pos(i, j) == expected_pos(i, j);
      EXPECT_TRUE(identical);
    }
  }
  // Sizes 1e300 apart on a segment as long as the larger: the progression in
  // logarithms, some 700 nodes crowded at the small end.
  Mat pos = matrix(2, {0, 0, 1e150, 0}), expected_pos = matrix(2, {0, 0, 1e150, 0});
  Vec const sizes = vec(std::vector<double>{1e-150, 1e150});
  Ids out, expected;
  ASSERT_EQ(mesh_straight(pos, ids({0, 1}), sizes, false, out), 0);
  ASSERT_EQ(segment_by_segment(expected_pos, ids({0, 1}), sizes, false, expected), 0);
  EXPECT_GT(out.size(), 500u);
  EXPECT_EQ(filum_test::values(out), filum_test::values(expected));
  for (std::size_t j = 0; j < pos.cols(); ++j) EXPECT_EQ(pos(0, j), expected_pos(0, j)) << j;
}
