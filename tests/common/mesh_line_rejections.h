// The four overloads of mesh_line on one valid call, and the table of
// mutations of that call with the status each overload must return. A
// rejection leaves every output as it was; the overloads with parameters
// empty out_params whatever the outcome, those without leave it alone when
// they reject before computing parameters.
#pragma once

#include <filum.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "common/snapshot.h"

namespace filum_test {

/// A valid call of every mesh_line overload on a bent 2D polyline of four
/// nodes, with outputs that already hold entries.
struct LineArgs {
  tavix::dense2D<double> pos = matrix(2, {0, 0, 10, 0, 20, 5, 30, 5});
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2, 3});
  tavix::dense1D<double, 8> params = vec<double>({0, 0.3, 0.6, 1});
  tavix::dense1D<double, 8> sizes = vec<double>({1, 2, 1, 3});
  tavix::dense2D<double> metrics = matrix(3, {1, 0, 1, 0.25, 0, 0.25, 1, 0, 1, 0.1, 0, 0.1});
  bool even = false;
  unsigned nefs_min = 1, nefs_max = 1000;
  double chordal = 0, min_size = 0;
  tavix::dense1D<unsigned int, 8> out_indices = ids({42});
  tavix::dense1D<double, 8> out_params = vec<double>({-1});
  tavix::dense1D<double, 8> out_sizes = vec<double>({-2});
  tavix::dense2D<double> out_metrics = matrix(3, {1, 0, 1});

  /// Overload 1 (sizes with params), 2 (metrics with params), 3 (sizes) or 4
  /// (metrics) of mesh_line.
  int mesh(int overload) {
    using tavix::filum::mesh_line;
    switch (overload) {
      case 1:
        return mesh_line(pos, line, params, sizes, even, nefs_min, nefs_max, chordal, min_size,
                         out_indices, out_params, out_sizes);
      case 2:
        return mesh_line(pos, line, params, metrics, even, nefs_min, nefs_max, chordal,
                         min_size, out_indices, out_params, out_metrics);
      case 3:
        return mesh_line(pos, line, sizes, even, nefs_min, nefs_max, chordal, min_size,
                         out_indices, out_params, out_sizes);
      default:
        return mesh_line(pos, line, metrics, even, nefs_min, nefs_max, chordal, min_size,
                         out_indices, out_params, out_metrics);
    }
  }
};

/// One mutation of the valid call and the status of overloads 1 to 4.
struct LineRow {
  std::string name;
  std::function<void(LineArgs&)> mutate;
  int status[4];
};

inline std::vector<LineRow> const& mesh_line_rows() {
  static std::vector<LineRow> const rows = {
      {"4-row pos", [](LineArgs& a) { a.pos = matrix(4, {0, 0, 0, 0, 1, 1, 1, 1}); },
       {-1, -1, -1, -1}},
      {"4 rows, 4 columns", [](LineArgs& a) { a.pos = tavix::dense2D<double>(4, 4, 0.0); },
       {-1, -1, -1, -1}},
      {"empty indices", [](LineArgs& a) { a.line = ids({}); }, {-2, -2, -2, -2}},
      {"one node", [](LineArgs& a) { a.line = ids({0}); }, {-2, -2, -2, -2}},
      {"index outside pos", [](LineArgs& a) { a.line[2] = 4; }, {-2, -2, -2, -2}},
      {"index 2^32 - 1", [](LineArgs& a) { a.line[2] = kNone; }, {-2, -2, -2, -2}},
      {"NaN coordinate", [](LineArgs& a) { a.pos(1, 2) = kNaN; }, {-2, -2, -2, -2}},
      // Found by fuzzing: finite nodes about DBL_MAX apart gave an infinite
      // segment length, and the new nodes NaN parameters. With parameters
      // the length cannot be counted (-199); without, it yields none (-2).
      {"nodes DBL_MAX apart", [](LineArgs& a) { a.pos(1, 2) = DBL_MAX; }, {-199, -199, -2, -2}},
      {"nodes 1e200 apart", [](LineArgs& a) { a.pos(0, 3) = 1e200; }, {-199, -199, -2, -2}},
      {"length overflows",
       [](LineArgs& a) {
         a.pos(0, 2) = -1e308;
         a.pos(0, 3) = 1e308;
       },
       {-199, -199, -2, -2}},
      {"coincident nodes, params of another length",
       [](LineArgs& a) { a.line = ids({1, 1, 1}); }, {-3, -3, -2, -2}},
      {"coincident nodes",
       [](LineArgs& a) {
         a.line = ids({1, 1, 1});
         a.params = vec<double>({0, 0, 0});
       },
       {0, 0, -2, -2}},
      {"params short", [](LineArgs& a) { a.params = vec<double>({0, 1}); }, {-3, -3, 0, 0}},
      {"params decrease", [](LineArgs& a) { a.params[2] = 0.2; }, {-3, -3, 0, 0}},
      {"NaN param", [](LineArgs& a) { a.params[1] = kNaN; }, {-3, -3, 0, 0}},
      {"infinite param", [](LineArgs& a) { a.params[0] = -kInf; }, {-3, -3, 0, 0}},
      {"sizes short",
       [](LineArgs& a) {
         a.sizes = vec<double>({1, 2, 1});
         a.metrics = iso_metrics(2, {1, 2, 1});
       },
       {-4, -4, -3, -3}},
      {"invalid field",
       [](LineArgs& a) {
         a.sizes[3] = 0;
         a.metrics(2, 3) = -1;
       },
       {-4, -4, -3, -3}},
      {"NaN size and metric",
       [](LineArgs& a) {
         a.sizes[1] = kNaN;
         a.metrics(0, 1) = kNaN;
       },
       {-4, -4, -3, -3}},
      {"3D metrics on a 2D polyline",
       [](LineArgs& a) { a.metrics = iso_metrics(3, {1, 2, 1, 3}); }, {0, -4, 0, -3}},
      {"nefs_min 0", [](LineArgs& a) { a.nefs_min = 0; }, {-6, -6, -5, -5}},
      {"least above greatest", [](LineArgs& a) { a.nefs_min = a.nefs_max + 1; },
       {-6, -6, -5, -5}},
      {"output metrics of 6 rows",
       [](LineArgs& a) { a.out_metrics = tavix::dense2D<double>(6, 1); }, {0, -12, 0, -11}},
      {"sizes of 1e-300 on a long line",
       [](LineArgs& a) {
         for (double& h : a.sizes) h = 1e-300;
         for (std::size_t j = 0; j < 4; ++j) a.metrics(0, j) = a.metrics(2, j) = 1e100;
         a.nefs_max = kNoMax;
       },
       {-199, -199, -199, -199}},
      {"count cannot be had",
       [](LineArgs& a) {
         a.sizes = tavix::dense1D<double, 8>(4, 1e-300);
         a.metrics = iso_metrics(2, {1e-150, 1e-150, 1e-150, 1e-150});
         a.nefs_max = kNoMax;
       },
       {-199, -199, -199, -199}},
      {"2^32 - 1 elements on a tiny segment",
       [](LineArgs& a) {
         a.pos = matrix(2, {0, 0, 1e-9, 0});
         a.line = ids({0, 1});
         a.params = vec<double>({0, 1});
         a.nefs_min = a.nefs_max = kNoMax;
       },
       {-199, -199, -199, -199}},
      {"inputs as views",
       [](LineArgs& a) {
         a.pos = as_view(a.pos);
         a.metrics = as_view(a.metrics);
         tavix::dense1D<double, 8> base = vec<double>({9, 1, 2, 1, 3});
         a.sizes = base.sub_vector(1, 4);
       },
       {0, 0, 0, 0}},
  };
  return rows;
}

/// Runs every row on every overload, after `prepare` (applied to the mutated
/// call), and checks the status and the outputs of a rejection.
inline void expect_mesh_line_rows(std::function<void(LineArgs&)> const& prepare) {
  for (LineRow const& row : mesh_line_rows())
    for (int overload = 1; overload <= 4; ++overload) {
      SCOPED_TRACE(row.name + ", overload " + std::to_string(overload));
      LineArgs a;
      row.mutate(a);
      prepare(a);
      Outputs snap(a.pos, a.out_indices, a.out_sizes, a.out_metrics);
      Outputs params_snap(a.out_params);
      int const expected = row.status[overload - 1];
      EXPECT_EQ(a.mesh(overload), expected);
      if (expected >= 0) continue;
      EXPECT_TRUE(snap.unchanged());
      if (overload <= 2 || expected < -2) {
        EXPECT_TRUE(a.out_params.empty());
      } else {
        EXPECT_TRUE(params_snap.unchanged());
      }
    }
}

}  // namespace filum_test
