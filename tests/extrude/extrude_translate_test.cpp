#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/extrude_rejections.h"
#include "common/fixtures.h"
#include "common/snapshot.h"

using tavix::dense1D;
using tavix::dense2D;
using tavix::vector_fixed;
using tavix::filum::extrude_translate;
using V2 = vector_fixed<double, 2>;
using V3 = vector_fixed<double, 3>;
using Ids = dense1D<unsigned int, 8>;
namespace alloc = tavix::numera::testing;

using filum_test::values;
using filum_test::kNaN;

namespace {

// Lengths of the consecutive elements along `indices` (from position `from`).
std::vector<double> element_lengths(dense2D<double> const& pos, Ids const& indices,
                                    std::size_t from = 0) {
  std::vector<double> out;
  for (std::size_t k = from + 1; k < indices.size(); ++k) {
    double s = 0;
    for (std::size_t r = 0; r < pos.rows(); ++r) {
      double const d = pos(r, indices[k]) - pos(r, indices[k - 1]);
      s += d * d;
    }
    out.push_back(std::sqrt(s));
  }
  return out;
}

}  // namespace

TEST(ExtrudeTranslate, EvenPointLine2D) {
  dense2D<double> pos;
  Ids indices = filum_test::ids({7});
  ASSERT_EQ(extrude_translate(pos, V2(0, 0), V2(1, 0), 4u, indices), 0);
  ASSERT_EQ(pos.rows(), 2u);
  ASSERT_EQ(pos.cols(), 5u);
  for (unsigned j = 0; j < 5; ++j) {
    EXPECT_DOUBLE_EQ(pos(0, j), 0.25 * j);
    EXPECT_EQ(pos(1, j), 0);
  }
  EXPECT_EQ(values(indices), (std::vector<unsigned>{7, 0, 1, 2, 3, 4}));
}

TEST(ExtrudeTranslate, NodeStartKeepsNodeAndNumbersNewNodes3D) {
  dense2D<double> pos = filum_test::matrix(3, {9, 9, 9, 1, 2, 3});
  Ids indices;
  ASSERT_EQ(extrude_translate(pos, 1u, V3(0, 0, 2), 2u, indices), 0);
  EXPECT_EQ(values(indices), (std::vector<unsigned>{1, 2, 3}));
  ASSERT_EQ(pos.cols(), 4u);
  EXPECT_DOUBLE_EQ(pos(2, 2), 4);
  EXPECT_DOUBLE_EQ(pos(2, 3), 5);
  EXPECT_EQ(pos(0, 0), 9);  // existing nodes untouched
}

TEST(ExtrudeTranslate, ThreeRowEmptyMatrixCountsAsEmpty) {
  dense2D<double> pos(3, 0);
  Ids indices;
  ASSERT_EQ(extrude_translate(pos, V2(1, 2), V2(1, 0), 1u, indices), 0);
  EXPECT_EQ(pos.rows(), 2u);
  EXPECT_EQ(pos.cols(), 2u);
  EXPECT_EQ(pos(1, 1), 2);
}

// A zero vector would stack every new node on P0: the count forms reject it
// as the sized forms do, and append nothing.
TEST(ExtrudeTranslate, CountFormsRejectAZeroVector) {
  dense2D<double> pos;
  Ids indices;
  EXPECT_EQ(extrude_translate(pos, V3(1, 2, 3), V3(0, 0, 0), 3u, indices), -3);
  EXPECT_EQ(pos.cols(), 0u);
  EXPECT_TRUE(indices.empty());
}

// The derived count: |V| measured in sizes, rounded at the geometric mean,
// made even on request, at least one element.
TEST(ExtrudeTranslate, DerivedElementCount) {
  struct Row {
    double length, h0, h1;
    bool force_even;
    unsigned elements;
  } const rows[] = {
      {1, 0.25, 0.25, false, 4},
      {3, 1, 1, false, 3},
      {3, 1, 1, true, 4},       // 3 * 3 > 2 * 4
      {2.8, 1, 1, true, 2},     // 7.84 is not above 8
      {1e-9, 1, 2, false, 1},   // much shorter than its sizes
      {1e-9, 1, 2, true, 2},
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.length);
    dense2D<double> pos;
    Ids indices;
    ASSERT_EQ(extrude_translate(pos, V2(0, 0), V2(r.length, 0), r.h0, r.h1,
                                r.force_even, indices),
              0);
    EXPECT_EQ(pos.cols(), r.elements + 1);
    EXPECT_EQ(indices.size(), r.elements + 1);
  }
  // Equal sizes give even spacing.
  dense2D<double> pos;
  Ids indices;
  ASSERT_EQ(extrude_translate(pos, V2(0, 0), V2(0, 1), 0.25, 0.25, false, indices), 0);
  for (double len : element_lengths(pos, indices)) EXPECT_NEAR(len, 0.25, 1e-15);
}

// For any start, vector and sizes, the last node is the start plus V and
// the element lengths form a geometric progression of ratio
// (h1/h0)^(1/n), so they grow from about h0 to about h1.
TEST(ExtrudeTranslate, GradedLinesFollowTheSizeLaw) {
  struct Row {
    V3 start, V;
    double h0, h1;
  } const rows[] = {
      {V3(0, 0, 0), V3(1, 0, 0), 0.05, 0.2},
      {V3(1, -2, 3), V3(-2, 3, 0.5), 0.5, 0.02},
      {V3(5, 5, 5), V3(0, 0, 10), 1, 1.0004},  // ratio in the series branch
  };
  for (Row const& r : rows) {
    SCOPED_TRACE(r.h1);
    dense2D<double> pos = filum_test::matrix(3, {r.start[0], r.start[1], r.start[2]});
    Ids indices;
    ASSERT_EQ(extrude_translate(pos, 0u, r.V, r.h0, r.h1, false, indices), 0);
    unsigned const last = indices[indices.size() - 1];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pos(k, last), r.start[k] + r.V[k], 1e-12);
    std::vector<double> const len = element_lengths(pos, indices);
    double const n = static_cast<double>(len.size());
    double const ratio = std::pow(r.h1 / r.h0, 1 / n);
    for (std::size_t k = 1; k < len.size(); ++k)
      EXPECT_NEAR(len[k] / len[k - 1], ratio, 1e-9);
    // The end elements come near h0 and h1: off by the discretisation of the
    // size law, about |ln(h1/h0)| / 2n, and by the rounding of the count.
    double const slack = (std::abs(std::log(r.h1 / r.h0)) / 2 + 1) / n;
    EXPECT_NEAR(len.front() / r.h0, 1, slack);
    EXPECT_NEAR(len.back() / r.h1, 1, slack);
  }
}

// Every rejected call returns its argument's status and leaves `pos` and
// `indices` exactly as they were; the point forms take their start node back.
TEST(ExtrudeTranslate, RejectedCallsChangeNothing) {
  std::vector<filum_test::ExtrudeRow> const rows = {
      {"point count, nefs 0", 2, 0,
       [](auto& p, auto& i) { return extrude_translate(p, V2(0, 0), V2(1, 0), 0u, i); }},
      {"node count, nefs 0", 3, 0,
       [](auto& p, auto& i) { return extrude_translate(p, 0u, V3(1, 0, 0), 0u, i); }},
      {"2D point on 3 rows", 3, -1,
       [](auto& p, auto& i) { return extrude_translate(p, V2(0, 0), V2(1, 0), 2u, i); }},
      {"3D sizes on 2 rows", 2, -1,
       [](auto& p, auto& i) {
         return extrude_translate(p, V3(0, 0, 0), V3(1, 0, 0), 1., 1., false, i);
       }},
      {"node N0 = cols", 2, -2,
       [](auto& p, auto& i) { return extrude_translate(p, 2u, V2(1, 0), 2u, i); }},
      {"point zero V", 2, -3,
       [](auto& p, auto& i) { return extrude_translate(p, V2(0, 0), V2(0, 0), 1., 1., false, i); }},
      {"point NaN V", 3, -3,
       [](auto& p, auto& i) {
         return extrude_translate(p, V3(0, 0, 0), V3(kNaN, 0, 0), 1., 1., false, i);
       }},
      {"point h0 0", 2, -4,
       [](auto& p, auto& i) { return extrude_translate(p, V2(0, 0), V2(1, 0), 0., 1., false, i); }},
      {"node h0 NaN", 3, -4,
       [](auto& p, auto& i) { return extrude_translate(p, 1u, V3(1, 0, 0), kNaN, 1., false, i); }},
      {"point h1 -1", 3, -5,
       [](auto& p, auto& i) {
         return extrude_translate(p, V3(0, 0, 0), V3(1, 0, 0), 1., -1., true, i);
       }},
      {"node h1 NaN", 2, -5,
       [](auto& p, auto& i) { return extrude_translate(p, 0u, V2(1, 0), 1., kNaN, false, i); }},
      {"node h1 infinite", 2, -5,
       [](auto& p, auto& i) {
         return extrude_translate(p, 0u, V2(1, 0), 1., HUGE_VAL, false, i);
       }},
      {"point count beyond 32 bits", 2, -199,
       [](auto& p, auto& i) {
         return extrude_translate(p, V2(0, 0), V2(1, 0), 1e-300, 1e-300, false, i);
       }},
      {"node count beyond 32 bits", 3, -199,
       [](auto& p, auto& i) {
         return extrude_translate(p, 0u, V3(0, 1, 0), 1e-300, 2e-300, true, i);
       }},
      {"node indices beyond 32 bits", 2, -199,
       [](auto& p, auto& i) {
         return extrude_translate(p, 0u, V2(1, 0), std::numeric_limits<unsigned>::max(), i);
       }},
  };
  filum_test::expect_extrude_rows(rows);
}

TEST(ExtrudeTranslate, RejectedPointCallOnEmptyMatrixLeavesItEmpty) {
  dense2D<double> pos;
  Ids indices;
  filum_test::Outputs snap(pos, indices);
  EXPECT_EQ(extrude_translate(pos, V3(0, 0, 0), V3(1, 1, 1), 1., 0., false, indices), -5);
  EXPECT_TRUE(snap.unchanged());
  EXPECT_EQ(pos.rows(), 0u);
}

TEST(ExtrudeTranslate, AllocationFailures) {
  struct Guard {
    ~Guard() { alloc::fail_allocation_at(0); }
  } guard;
  // Point count form: the reservation for all nodes fails first.
  {
    dense2D<double> pos(2, 2, 1.0);
    Ids indices = filum_test::ids({3});
    filum_test::Outputs snap(pos, indices);
    alloc::fail_allocation_at(1);
    EXPECT_EQ(extrude_translate(pos, V2(0, 0), V2(1, 0), 4u, indices), -199);
    EXPECT_TRUE(snap.unchanged());
  }
  // Node form with room in `pos`: the index reservation fails.
  {
    dense2D<double> pos(2, 2, 1.0);
    ASSERT_TRUE(pos.reserve(2, 16));
    Ids indices = filum_test::ids({3});
    filum_test::Outputs snap(pos, indices);
    alloc::fail_allocation_at(1);
    EXPECT_EQ(extrude_translate(pos, 1u, V2(1, 0), 0.5, 0.5, false, indices), -199);
    EXPECT_TRUE(snap.unchanged());
  }
  // Point sizes form on a full matrix: the start node cannot be appended,
  // which is an allocation failure like any other.
  {
    dense2D<double> pos(2, 2, 1.0);
    Ids indices;
    filum_test::Outputs snap(pos, indices);
    alloc::fail_allocation_at(1, true);
    EXPECT_EQ(extrude_translate(pos, V2(0, 0), V2(1, 0), 0.5, 0.5, false, indices), -199);
    alloc::fail_allocation_at(0);
    EXPECT_TRUE(snap.unchanged());
  }
}
