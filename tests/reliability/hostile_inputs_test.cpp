// Hostile inputs per exported function, each with its expected status: on a
// rejection every output must be exactly as it was. The rows include the
// inputs the fuzzers found, huge counts, tiny and NaN sizes, decreasing
// parameters, empty containers and views with a leading dimension larger
// than their row count.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/snapshot.h"

namespace {

using filum_test::ids;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// `m` as a view inside a larger matrix: offset 1 row and 1 column, leading
/// dimension rows + 3, the space around it filled with NaN.
tavix::dense2D<double> as_view(tavix::dense2D<double> const& m) {
  tavix::dense2D<double> base(m.rows() + 3, m.cols() + 1, kNaN);
  for (std::size_t j = 0; j < m.cols(); ++j)
    for (std::size_t i = 0; i < m.rows(); ++i) base(i + 1, j + 1) = m(i, j);
  return base.sub_matrix(1, 1, m.rows(), m.cols());
}

// ---------------------------------------------------------------------------
// interpolate_coordinates
// ---------------------------------------------------------------------------

struct InterpolateArgs {
  tavix::dense2D<double> pos = matrix(2, {0, 0, 1, 0, 1, 1, 9, 9});
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2});
  tavix::dense1D<double, 8> params = vec<double>({0, 0.5, 1});
  tavix::dense1D<unsigned int, 8> movers = ids({3});
  tavix::dense1D<double, 8> at = vec<double>({0.75});
};

TEST(HostileInputs, InterpolateCoordinates) {
  struct Row {
    std::string name;
    std::function<void(InterpolateArgs&)> mutate;
    int status;
  };
  std::vector<Row> const rows = {
      {"decreasing params", [](InterpolateArgs& a) { a.params[1] = 1.5; }, -3},
      {"NaN param", [](InterpolateArgs& a) { a.params[2] = kNaN; }, 0},
      {"decreasing new params",
       [](InterpolateArgs& a) {
         a.movers = ids({3, 3});
         a.at = vec<double>({0.7, 0.2});
       },
       -5},
      {"polyline index past the columns", [](InterpolateArgs& a) { a.line[1] = 4; }, -2},
      {"new index 2^32 - 1", [](InterpolateArgs& a) { a.movers[0] = 4294967295u; }, -4},
      {"empty polyline with nodes to place",
       [](InterpolateArgs& a) {
         a.line = ids({});
         a.params = vec<double>({});
       },
       -2},
      {"pos as a view", [](InterpolateArgs& a) { a.pos = as_view(a.pos); }, 0},
      // Found by fuzzing: a matrix with columns but no rows has no storage,
      // and reaching one of its columns dereferenced a null block.
      {"pos with columns and no rows",
       [](InterpolateArgs& a) {
         a.pos = tavix::dense2D<double>();
         ASSERT_TRUE(a.pos.resize(0, 4));
       },
       0},
      {"new parameter beyond the last", [](InterpolateArgs& a) { a.at[0] = kInf; }, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    InterpolateArgs a;
    row.mutate(a);
    Outputs snap(a.pos);
    EXPECT_EQ(tavix::filum::interpolate_coordinates(a.pos, a.line, a.params, a.movers, a.at),
              row.status);
    if (row.status != 0 || a.pos.rows() == 0) {
      EXPECT_TRUE(snap.unchanged());
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// extrude_translate, extrude_rotate
// ---------------------------------------------------------------------------

using V2 = tavix::vector_fixed<double, 2>;
using V3 = tavix::vector_fixed<double, 3>;

/// A 2 x 2 `pos` whose storage is full, so that appending any node regrows
/// it, and a view of another matrix with a larger leading dimension.
std::vector<std::pair<std::string, tavix::dense2D<double>>> starting_matrices() {
  return {{"full 2 x 2", matrix(2, {0, 0, 1, 1})},
          {"view, ld 5", as_view(matrix(2, {0, 0, 1, 1}))}};
}

TEST(HostileInputs, ExtrudeTranslate) {
  struct Row {
    std::string name;
    std::function<int(tavix::dense2D<double>&, tavix::dense1D<unsigned int, 8>&)> call;
    int status;
  };
  using tavix::filum::extrude_translate;
  std::vector<Row> const rows = {
      // Found by fuzzing: a rejected point form with sizes used to append P0
      // first, regrowing the storage of a full `pos` before taking P0 back.
      {"point, zero V", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(0, 0), 0.5, 0.5, false, ids); }, -3},
      {"point, NaN h0", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(1, 0), kNaN, 0.5, false, ids); }, -4},
      {"point, h1 = -inf", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(1, 0), 0.5, -kInf, false, ids); }, -5},
      {"point, sizes of 1e-300 on a long line", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(0, 0), V2(1e3, 0), 1e-300, 1e-300, false, ids); },
       -199},
      {"point 3D into 2D", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V3(0, 0, 0), V3(1, 0, 0), 3u, ids); }, -1},
      {"point, 2^32 - 1 elements", [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(0, 0), V2(1e-9, 0), 4294967295u, ids); }, -199},
      {"node, 2^32 - 1 elements", [](auto& pos, auto& ids) {
         return extrude_translate(pos, 1u, V2(1e-9, 0), 4294967295u, ids); }, -199},
      {"node past the columns", [](auto& pos, auto& ids) {
         return extrude_translate(pos, 2u, V2(1, 0), 3u, ids); }, -2},
      {"node, NaN V", [](auto& pos, auto& ids) {
         return extrude_translate(pos, 0u, V2(kNaN, 0), 0.5, 0.5, true, ids); }, -3},
  };
  for (auto const& start : starting_matrices())
    for (Row const& row : rows) {
      SCOPED_TRACE(start.first + ": " + row.name);
      tavix::dense2D<double> pos = start.second;
      auto indices = ids({7});
      Outputs snap(pos, indices);
      EXPECT_EQ(row.call(pos, indices), row.status);
      EXPECT_TRUE(snap.unchanged());
    }
}

TEST(HostileInputs, ExtrudeRotate) {
  struct Row {
    std::string name;
    std::function<int(tavix::dense2D<double>&, tavix::dense1D<unsigned int, 8>&)> call;
    int status;
  };
  using tavix::filum::extrude_rotate;
  std::vector<Row> const rows = {
      {"point at the centre", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(1, 1), V2(1, 1), 1.0, 0.1, 0.1, false, ids); }, -3},
      {"NaN angle", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), kNaN, 0.1, 0.1, false, ids); }, -3},
      {"h0 = 0", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 1.0, 0.0, 0.1, false, ids); }, -5},
      {"NaN h1", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 1.0, 0.1, kNaN, false, ids); }, -6},
      {"sizes of 1e-300 on a full turn", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 6.3, 1e-300, 1e-300, false, ids); },
       -199},
      {"node, 2^32 - 1 elements", [](auto& pos, auto& ids) {
         return extrude_rotate(pos, 1u, V2(0, 0), 1.0, 4294967295u, ids); }, -199},
  };
  for (auto const& start : starting_matrices())
    for (Row const& row : rows) {
      SCOPED_TRACE(start.first + ": " + row.name);
      tavix::dense2D<double> pos = start.second;
      auto indices = ids({7});
      Outputs snap(pos, indices);
      EXPECT_EQ(row.call(pos, indices), row.status);
      EXPECT_TRUE(snap.unchanged());
    }
}
