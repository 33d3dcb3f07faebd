// Cases of the line meshers: argument checks by overload, which inputs are
// read, and the grading of a straight segment.
#include <filum.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

using filum_test::first_nodes;
using filum_test::ids;
using filum_test::iso_metrics;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;
using tavix::filum::mesh_line;
using tavix::filum::mesh_straight;

namespace {

using Ids = tavix::dense1D<unsigned, 8>;
using Vec = tavix::dense1D<double, 8>;
using Mat = tavix::dense2D<double>;

}  // namespace

TEST(LineCases, ParameterAndFieldChecksByOverload) {
  // A straight 3D polyline of four nodes, the calls of the two metric
  // overloads and the sizes overload with parameters.
  struct Row {
    char const* name;
    Vec params;
    Mat metrics;
    int with_params, without_params;  // metric overloads 2 and 4
  };
  Row const rows[] = {
      {"equal neighbouring parameters", vec<double>({0, 0.5, 0.5, 1}), iso_metrics(3, {0.5, 0.5, 0.5, 0.5}), 0,
       0},
      {"decreasing parameters", vec<double>({0, 0.6, 0.5, 1}), iso_metrics(3, {0.5, 0.5, 0.5, 0.5}), -3, 0},
      {"2D metrics on a 3D polyline", vec<double>({0, 0.3, 0.6, 1}), iso_metrics(2, {0.5, 0.5, 0.5, 0.5}), -4,
       -3},
  };
  for (auto const& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool with_params : {true, false}) {
      Mat pos = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
      Ids out_indices = ids({7});
      Vec out_params = vec<double>({1, 2});
      Mat out_metrics;
      Outputs snap(pos, out_indices, out_metrics);
      int const status =
          with_params ? mesh_line(pos, first_nodes(4), row.params, row.metrics, false, 1, 100, 0, 0,
                                  out_indices, out_params, out_metrics)
                      : mesh_line(pos, first_nodes(4), row.metrics, false, 1, 100, 0, 0,
                                  out_indices, out_params, out_metrics);
      int const expected = with_params ? row.with_params : row.without_params;
      EXPECT_EQ(status, expected) << (with_params ? "with params" : "chord lengths");
      if (expected != 0) {
        EXPECT_TRUE(snap.unchanged());
        EXPECT_TRUE(out_params.empty());
        continue;
      }
      EXPECT_EQ(out_indices.size(), 1u + 7);
      EXPECT_EQ(out_params.size(), 7u);
      EXPECT_EQ(out_metrics.rows(), 6u);
      EXPECT_EQ(out_metrics.cols(), 7u);
    }
    // The sizes overload with the same parameters.
    Mat pos = matrix(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
    Ids out_indices;
    Vec out_params, out_sizes;
    EXPECT_EQ(mesh_line(pos, first_nodes(4), row.params, Vec(4, 0.5), false, 1, 100, 0, 0,
                        out_indices, out_params, out_sizes),
              row.name[0] == 'd' ? -3 : 0);
  }
}

TEST(LineCases, OnlyTheFirstNEntriesOfTheFieldAreRead) {
  // Extra sizes (or metric columns) after the first n, even invalid ones,
  // change nothing.
  Mat const input = matrix(2, {0, 0, 4, 0, 10, 0});
  Vec const exact = vec<double>({1, 2, 1});
  Vec const longer = vec<double>({1, 2, 1, -5, 0});
  Mat exact_m = iso_metrics(2, {1, 1, 1});
  Mat longer_m = iso_metrics(2, {1, 1, 1, 1, 1});
  longer_m(0, 3) = -1;
  struct Run {
    Mat pos;
    Ids indices;
    Vec params, sizes;
    Mat metrics;
  } runs[4];
  for (auto& r : runs) r.pos.copy(input);
  ASSERT_EQ(mesh_line(runs[0].pos, ids({0, 1, 2}), exact, false, 1, 100, 0, 0, runs[0].indices,
                      runs[0].params, runs[0].sizes),
            0);
  ASSERT_EQ(mesh_line(runs[1].pos, ids({0, 1, 2}), longer, false, 1, 100, 0, 0, runs[1].indices,
                      runs[1].params, runs[1].sizes),
            0);
  ASSERT_EQ(mesh_line(runs[2].pos, ids({0, 1, 2}), exact_m, false, 1, 100, 0, 0, runs[2].indices,
                      runs[2].params, runs[2].metrics),
            0);
  ASSERT_EQ(mesh_line(runs[3].pos, ids({0, 1, 2}), longer_m, false, 1, 100, 0, 0, runs[3].indices,
                      runs[3].params, runs[3].metrics),
            0);
  for (int i : {1, 3}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(runs[i].pos.cols(), runs[i - 1].pos.cols());
    for (std::size_t j = 0; j < runs[i].pos.cols(); ++j)
      EXPECT_EQ(runs[i].pos(0, j), runs[i - 1].pos(0, j));
  }
  EXPECT_EQ(runs[1].sizes.size(), runs[1].indices.size());
  EXPECT_EQ(runs[3].metrics.cols(), runs[3].indices.size());

  Mat pos;
  pos.copy(input);
  Ids out;
  ASSERT_EQ(mesh_straight(pos, ids({0, 1, 2}), longer, false, out), 0);
  ASSERT_EQ(mesh_straight(pos, ids({0, 1, 2}), longer_m, false, out), 0);
}

TEST(LineCases, StraightSegmentSizesGrowGeometrically) {
  // Sizes 1 and 3 on a segment of 10: the six elements' lengths form a
  // progression of ratio 3^(1/6) from the first to the last, as the linear
  // size law gives for evenly spaced metric abscissae.
  Mat pos = matrix(2, {0, 0, 10, 0});
  Ids out;
  ASSERT_EQ(mesh_straight(pos, 0, 1, 1.0, 3.0, false, out), 0);
  ASSERT_EQ(out.size(), 7u);
  std::vector<double> len;
  for (std::size_t i = 1; i < out.size(); ++i) len.push_back(pos(0, out[i]) - pos(0, out[i - 1]));
  double const ratio = std::pow(3.0, 1.0 / 6.0);
  for (std::size_t i = 1; i < len.size(); ++i) EXPECT_NEAR(len[i] / len[i - 1], ratio, 1e-12);
}
