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

#include "common/extrude_rejections.h"
#include "common/fixtures.h"
#include "common/mesh_line_rejections.h"
#include "common/snapshot.h"
#include "spline/detail/spline_segment.h"

namespace {

using filum_test::as_view;
using filum_test::ids;
using filum_test::kInf;
using filum_test::kNaN;
using filum_test::kNone;
using filum_test::matrix;
using filum_test::Outputs;
using filum_test::vec;

// ---------------------------------------------------------------------------
// interpolate_coordinates
// ---------------------------------------------------------------------------

struct InterpolateArgs {
  // Values fill the matrix column by column, one node per column. Columns 0 to 2 are the polyline
  // (0,0), (1,0), (1,1), and column 3 at (9,9) is the node to be placed, well off the line so that
  // a move shows.
  tavix::dense2D<double> pos = matrix(2, {0, 0, 1, 0, 1, 1, 9, 9});
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2});
  // One parameter per entry of line, in increasing order. The sizes of line and params must agree,
  // so a row that empties one has to empty the other as well.
  tavix::dense1D<double, 8> params = vec<double>({0, 0.5, 1});
  tavix::dense1D<unsigned int, 8> movers = ids({3});
  // 0.75 lies between the parameters 0.5 and 1, so the default target falls on the second segment,
  // from column 1 to column 2.
  tavix::dense1D<double, 8> at = vec<double>({0.75});
};

// Each row spoils one aspect of a valid argument set and names the status expected for it. Rows
// with status 0 pin down input that is accepted, such as a NaN parameter or a target at infinity,
// so tightening the validation would fail them too.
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
         // Two movers are needed to have an order to violate. Both name column 3, which exists, so
         // the drop from 0.7 to 0.2 is the only thing left to reject.
         a.movers = ids({3, 3});
         a.at = vec<double>({0.7, 0.2});
       },
       -5},
      {"polyline index past the columns", [](InterpolateArgs& a) { a.line[1] = 4; }, -2},
      {"new index 2^32 - 1", [](InterpolateArgs& a) { a.movers[0] = 4294967295u; }, -4},
      {"empty polyline with nodes to place",
       [](InterpolateArgs& a) {
         // The polyline and its parameters are emptied together to keep their sizes equal. One
         // mover remains, so there is a node to place and no line to place it on.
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
         // ASSERT_TRUE returns from the enclosing function on failure, which here is the lambda
         // and not the test. The lambda must therefore return void, and the row would still go on
         // to its call.
         ASSERT_TRUE(a.pos.resize(0, 4));
       },
       0},
      {"new parameter beyond the last", [](InterpolateArgs& a) { a.at[0] = kInf; }, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // Arguments are rebuilt for each row, so a mutation cannot leak into the next one.
    InterpolateArgs a;
    row.mutate(a);
    // The snapshot comes after the mutation, because the mutation may replace pos altogether.
    // Taken earlier, it would report the row's own change as damage done by the call.
    Outputs snap(a.pos);
    EXPECT_EQ(tavix::filum::interpolate_coordinates(a.pos, a.line, a.params, a.movers, a.at),
              row.status);
    // A matrix without rows has no coordinate to write, so even the successful call must leave it
    // as it was. The other accepted rows may move column 3 and are checked by status alone.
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
filum_test::Starts starting_matrices(int) {
  // Both matrices hold two nodes, (0,0) and (1,1), so 0 and 1 are valid start nodes and 2 is the
  // first index past the end. The int argument is ignored, as both starts have two rows.
  return {{"full 2 x 2", matrix(2, {0, 0, 1, 1})},
          {"view, ld 5", as_view(matrix(2, {0, 0, 1, 1}))}};
}

// In these rows a status other than -199 is the negated position of the offending argument: -1
// pos, -2 the start node, -3 V, -4 h0, -5 h1. Reordering the parameters of an overload would
// change the expected values. -199 stands for an element count that cannot be represented.
TEST(HostileInputs, ExtrudeTranslate) {
  using tavix::filum::extrude_translate;
  // Inside these lambdas the parameter ids is the output index list and hides the helper of the
  // same name, so ids({...}) cannot be used to build a list here.
  std::vector<filum_test::ExtrudeRow> const rows = {
      // Found by fuzzing: a rejected point form with sizes used to append P0
      // first, regrowing the storage of a full `pos` before taking P0 back.
      {"point, zero V", 2, -3, [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(0, 0), 0.5, 0.5, false, ids); }},
      {"point, NaN h0", 2, -4, [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(1, 0), kNaN, 0.5, false, ids); }},
      {"point, h1 = -inf", 2, -5, [](auto& pos, auto& ids) {
         return extrude_translate(pos, V2(5, 5), V2(1, 0), 0.5, -kInf, false, ids); }},
      {"point, sizes of 1e-300 on a long line", 2, -199, [](auto& pos, auto& ids) {
         // The line is 1e3 long, so sizes of 1e-300 ask for about 1e303 elements, far beyond the
         // 4294967295 an unsigned can hold.
         return extrude_translate(pos, V2(0, 0), V2(1e3, 0), 1e-300, 1e-300, false, ids); }},
      {"point 3D into 2D", 2, -1, [](auto& pos, auto& ids) {
         return extrude_translate(pos, V3(0, 0, 0), V3(1, 0, 0), 3u, ids); }},
      {"point, 2^32 - 1 elements", 2, -199, [](auto& pos, auto& ids) {
         // A line of n elements has n + 1 nodes, so 2^32 - 1 elements need 2^32 nodes, one more
         // than a 32-bit unsigned can count. Computing n + 1 in that type would wrap to 0.
         return extrude_translate(pos, V2(0, 0), V2(1e-9, 0), 4294967295u, ids); }},
      {"node, 2^32 - 1 elements", 2, -199, [](auto& pos, auto& ids) {
         return extrude_translate(pos, 1u, V2(1e-9, 0), 4294967295u, ids); }},
      {"node past the columns", 2, -2, [](auto& pos, auto& ids) {
         return extrude_translate(pos, 2u, V2(1, 0), 3u, ids); }},
      {"node, NaN V", 2, -3, [](auto& pos, auto& ids) {
         // A NaN vector shares status -3 with the zero vector. NaN compares false with everything,
         // so a check of the form length <= 0 would let it through.
         return extrude_translate(pos, 0u, V2(kNaN, 0), 0.5, 0.5, true, ids); }},
  };
  filum_test::expect_extrude_rows(rows, starting_matrices);
}

// The sizes keep their argument positions here too, -5 for h0 and -6 for h1, but a NaN angle
// shares -3 with a point that coincides with the centre.
TEST(HostileInputs, ExtrudeRotate) {
  using tavix::filum::extrude_rotate;
  std::vector<filum_test::ExtrudeRow> const rows = {
      {"point at the centre", 2, -3, [](auto& pos, auto& ids) {
         // Start point and centre are both (1,1), so the radius is 0 and there is no circle to
         // turn on, although the angle and both sizes are valid.
         return extrude_rotate(pos, V2(1, 1), V2(1, 1), 1.0, 0.1, 0.1, false, ids); }},
      {"NaN angle", 2, -3, [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), kNaN, 0.1, 0.1, false, ids); }},
      {"h0 = 0", 2, -5, [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 1.0, 0.0, 0.1, false, ids); }},
      {"NaN h1", 2, -6, [](auto& pos, auto& ids) {
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 1.0, 0.1, kNaN, false, ids); }},
      {"sizes of 1e-300 on a full turn", 2, -199, [](auto& pos, auto& ids) {
         // The radius is 1 and 6.3 radians is just over a full turn, so the arc is about 6.3 long
         // and sizes of 1e-300 ask for about 6.3e300 elements.
         return extrude_rotate(pos, V2(2, 1), V2(1, 1), 6.3, 1e-300, 1e-300, false, ids); }},
      {"node, 2^32 - 1 elements", 2, -199, [](auto& pos, auto& ids) {
         return extrude_rotate(pos, 1u, V2(0, 0), 1.0, 4294967295u, ids); }},
  };
  filum_test::expect_extrude_rows(rows, starting_matrices);
}

// ---------------------------------------------------------------------------
// Frame, curve geometry, subdivision: one table over all their functions.
// ---------------------------------------------------------------------------

/// Arguments for every function of the table, built fresh for each row.
struct Args {
  // Nodes 0, 1 and 2 make two perpendicular legs of lengths 3 and 4, and node 3 lies off that
  // line. With four columns, index 4 is the first one past the end, which several rows rely on.
  tavix::dense2D<double> pos = matrix(2, {0, 0, 3, 0, 3, 4, 1, 1});
  // Three indices suit both connectivity functions: two segments for the E2 form and a single
  // three-node element for the E3 form.
  tavix::dense1D<unsigned int, 8> line = ids({0, 1, 2});
  // The outputs start with recognisable contents, 42 here and 7, 5, -1 or -3 below, so that a
  // rejected call that writes to one of them can be noticed.
  tavix::dense1D<unsigned int, 8> out_line = ids({42});
  // These serve as parameters, as spline abscissae and as sort keys. There are four of them
  // against three entries in line, which is why the row for differing sort sizes needs no
  // mutation.
  tavix::dense1D<double, 8> reals = vec<double>({0, 0.5, 1, 2});
  tavix::dense1D<double, 8> sizes = vec<double>({0.1, 0.2, 0.1, 0.3});
  tavix::dense1D<double, 8> out_reals = vec<double>({-1});
  // Two edges, 0-1 and 1-2, one per column with the end nodes in the rows. The lambda runs at
  // once, so every Args gets its own matrix and a row can overwrite an entry without touching
  // another row's edges.
  tavix::dense2D<unsigned int> edges = [] {
    tavix::dense2D<unsigned int> e(2, 2);
    e(0, 0) = 0, e(1, 0) = 1, e(0, 1) = 1, e(1, 1) = 2;
    return e;
  }();
  // The shape matters: two rows are right for E2 output but wrong for E3 output, and one column
  // cannot be the adjacency of two edges. The rows for those two rejections use it as it stands.
  tavix::dense2D<unsigned int> out_edges = tavix::dense2D<unsigned int>(2, 1, 7u);
  tavix::dense2D<double> out_field = matrix(2, {5, 5});
  V2 point{-3, -3};
  // Not covered by the common checks in run_rows, because length writes it even when it rejects.
  // The row that cares checks it inside its own call.
  double len = -1;
};

// One row of the shared table. mutate may be null, which means the default Args already are the
// bad or the accepted input for that function. call adapts any signature to a plain status.
struct HostileRow {
  std::string name;
  std::function<void(Args&)> mutate;
  std::function<int(Args&)> call;
  int status;
  // The output the call empties on entry, and leaves empty when it rejects:
  // 0 none, 1 out_reals, 2 out_field.
  int empties = 0;
};

// Runs each row on fresh Args: mutate, snapshot, call, compare the status, and for a rejection
// check every tracked output. An output that a function empties on entry is checked for being
// empty, since comparing it with its old contents would fail by design.
void run_rows(std::vector<HostileRow> const& rows) {
  for (HostileRow const& row : rows) {
    SCOPED_TRACE(row.name);
    Args a;
    // A std::function made from nullptr is empty, and calling it would throw
    // std::bad_function_call.
    if (row.mutate) row.mutate(a);
    // Inputs are in the snapshot along with the index outputs, because several functions work in
    // place: convert_E2 and flip take the same matrix as input and output. out_reals and out_field
    // stay out of it, as some calls empty them.
    Outputs snap(a.pos, a.line, a.out_line, a.reals, a.sizes, a.edges, a.out_edges);
    tavix::dense1D<double, 8> const reals_before = a.out_reals;
    V2 const point_before = a.point;
    EXPECT_EQ(row.call(a), row.status);
    // An accepted call is free to change its outputs, so for status 0 the row shows only that the
    // call returns and with which value.
    if (row.status >= 0) continue;
    EXPECT_TRUE(snap.unchanged());
    if (row.empties == 1) {
      EXPECT_EQ(a.out_reals.size(), 0u);
    } else if (row.empties == 2) {
      EXPECT_EQ(a.out_field.size(), 0u);
    } else {
      EXPECT_EQ(a.out_reals.size(), reals_before.size());
      EXPECT_EQ(a.point[0], point_before[0]);
      EXPECT_EQ(a.point[1], point_before[1]);
    }
  }
}

// Several rows fix what is accepted on purpose: indices_to_connectE2 copies indices without
// knowing the node count, so 2^32 - 1 passes, and sort takes NaN and infinite keys. convert_E2
// with an empty pos is rejected even when it has nothing to convert.
TEST(HostileInputs, FrameTools) {
  using namespace tavix::filum;
  std::vector<HostileRow> const rows = {
      {"E2: one index", [](Args& a) { a.line = ids({5}); },
       [](Args& a) { return indices_to_connectE2(a.line, a.out_edges); }, -1},
      {"E2: output of 3 rows", [](Args& a) { a.out_edges = tavix::dense2D<unsigned int>(3, 1); },
       [](Args& a) { return indices_to_connectE2(a.line, a.out_edges); }, -2},
      {"E2: indices 2^32 - 1 are not validated", [](Args& a) { a.line[1] = 4294967295u; },
       [](Args& a) { return indices_to_connectE2(a.line, a.out_edges); }, 0},
      {"E3: four indices", [](Args& a) { a.line = ids({0, 1, 2, 3}); },
       [](Args& a) { return indices_to_connectE3(a.line, a.out_edges); }, -1},
      {"E3: output of 2 rows", nullptr,
       [](Args& a) { return indices_to_connectE3(a.line, a.out_edges); }, -2},
      {"E3 to E2: input of 2 rows", nullptr,
       [](Args& a) { return E3_to_2E2(a.edges, a.out_edges); }, -1},
      {"convert: 4-row pos", [](Args& a) { a.pos = matrix(4, {0, 0, 0, 0}); },
       [](Args& a) { return convert_E2(a.pos, a.edges, 2); }, -1},
      {"convert: empty pos, nothing to do", [](Args& a) { a.pos = tavix::dense2D<double>(); },
       [](Args& a) { return convert_E2(a.pos, a.edges, 0); }, -1},
      {"convert: edge node past the columns", [](Args& a) { a.edges(1, 1) = 4; },
       [](Args& a) { return convert_E2(a.pos, a.edges, 2); }, -2},
      {"convert: 2^32 - 1 nodes per edge", nullptr,
       [](Args& a) { return convert_E2(a.pos, a.edges, 4294967295u); }, -199},
      {"convert: pos as a view", [](Args& a) { a.pos = as_view(a.pos); },
       [](Args& a) { return convert_E2(a.pos, a.edges, 3); }, 0},
      {"flip: 3 rows", [](Args& a) { a.edges = tavix::dense2D<unsigned int>(3, 2); },
       [](Args& a) { return flip(a.edges); }, -1},
      {"reorient: edge node 2^32 - 1", [](Args& a) { a.edges(0, 0) = 4294967295u; },
       [](Args& a) { return mesh_reorient(a.edges, a.out_edges, 0, 0); }, -1},
      {"reorient: adjacency of another shape", nullptr,
       [](Args& a) { return mesh_reorient(a.edges, a.out_edges, 0, 0); }, -2},
      {"reorient: start = edge count",
       [](Args& a) { a.out_edges = tavix::dense2D<unsigned int>(2, 2, 9u); },
       [](Args& a) { return mesh_reorient(a.edges, a.out_edges, 2, 0); }, -3},
      {"sort: sizes differ", nullptr, [](Args& a) { return sort(a.reals, a.line); }, -1},
      {"sort: NaN and infinite keys",
       [](Args& a) { a.reals = vec<double>({kNaN, kInf, -kInf}); },
       [](Args& a) { return sort(a.reals, a.line); }, 0},
      {"length: 4-row pos", [](Args& a) { a.pos = matrix(4, {0, 0, 0, 0}); },
       [](Args& a) { return length(a.pos, a.line, a.len); }, -1},
      {"length: index 2^32 - 1", [](Args& a) { a.line[2] = 4294967295u; },
       [](Args& a) {
         int const st = length(a.pos, a.line, a.len);
         // The line is 0, 1, then the bad index, so only the segment from (0,0) to (3,0) is
         // measured before the stop. The default of -1 would remain if length validated everything
         // first and wrote nothing.
         EXPECT_EQ(a.len, 3.0);  // the segments before the bad index
         return st;
       },
       -2},
      {"length: edges of 1 row", [](Args& a) { a.edges = tavix::dense2D<unsigned int>(1, 2); },
       [](Args& a) { return length(a.pos, a.edges, a.len); }, -2},
  };
  run_rows(rows);
}

// The fifth field records which output a rejecting call leaves empty: 1 for the curvature
// functions, 2 for normals. spline_point empties nothing, so its rows omit the field and run_rows
// then requires the point to keep its old coordinates.
TEST(HostileInputs, CurveGeometry) {
  using namespace tavix::filum;
  std::vector<HostileRow> const rows = {
      {"curvatures: 4-row pos", [](Args& a) { a.pos = matrix(4, {0, 0, 0, 0}); },
       [](Args& a) { return curvatures(a.pos, a.line, a.out_reals); }, -1, 1},
      {"curvatures: index past the columns", [](Args& a) { a.line[0] = 4; },
       [](Args& a) { return curvatures(a.pos, a.line, a.out_reals); }, -2, 1},
      {"curvatures: NaN coordinates", [](Args& a) { a.pos(0, 1) = kNaN; },
       [](Args& a) { return curvatures(a.pos, a.line, a.out_reals); }, 0},
      {"curvatures: pos as a view", [](Args& a) { a.pos = as_view(a.pos); },
       [](Args& a) { return curvatures(a.pos, a.line, a.out_reals); }, 0},
      {"parametric: edge node = node count", [](Args& a) { a.edges(1, 1) = 4; },
       [](Args& a) {
         // Here pos plays the part of the derivatives, with four columns to match the four
         // parameters. The edge node 4 equals the node count and is thus the first invalid index.
         return parametric_curvatures(a.reals, a.edges, a.pos, a.out_reals);
       },
       -2, 1},
      {"parametric: derivatives of n + 1 columns",
       [](Args& a) { a.pos = matrix(2, {0, 1, 1, 0, 0, 1, 1, 1, 2, 2}); },
       [](Args& a) {
         // Ten values in two rows give five derivative columns against four parameters. The edges
         // are still valid, so the mismatch is the only ground for rejection.
         return parametric_curvatures(a.reals, a.edges, a.pos, a.out_reals);
       },
       -3, 1},
      {"normals: 3-row pos", [](Args& a) { a.pos = matrix(3, {0, 0, 0, 1, 1, 1, 2, 2, 2}); },
       [](Args& a) { return normals(a.pos, a.edges, 0.0, true, a.out_field); }, -1, 2},
      {"normals: edges of 1 row", [](Args& a) { a.edges = tavix::dense2D<unsigned int>(1, 2); },
       [](Args& a) { return normals(a.pos, a.edges, 0.0, true, a.out_field); }, -2, 2},
      {"normals: edge node past the columns", [](Args& a) { a.edges(0, 1) = 4294967295u; },
       [](Args& a) { return normals(a.pos, a.edges, 0.0, true, a.out_field); }, -2, 2},
      {"normals: NaN exponent", nullptr,
       [](Args& a) { return normals(a.pos, a.edges, kNaN, false, a.out_field); }, 0},
      {"spline_point: 3-row pos for a 2D point",
       [](Args& a) { a.pos = matrix(3, {0, 0, 0, 1, 1, 1}); },
       [](Args& a) { return spline_point(a.pos, 0, 0, 1, 1, 0.5, a.point); }, -1},
      {"spline_point: i3 past the columns", nullptr,
       [](Args& a) { return spline_point(a.pos, 0, 1, 2, 4, 0.5, a.point); }, -5},
      {"spline_point: i0 = 2^32 - 1", nullptr,
       [](Args& a) { return spline_point(a.pos, 4294967295u, 1, 2, 3, 0.5, a.point); }, -2},
      {"spline_point: infinite t", nullptr,
       [](Args& a) { return spline_point(a.pos, 0, 1, 2, 3, kInf, a.point); }, 0},
  };
  run_rows(rows);
}

TEST(HostileInputs, Subdivide) {
  using tavix::filum::subdivide;
  // Builds the call for a given pair of element bounds. The inner lambda must capture lo and hi by
  // value, as they are gone once the outer one has returned.
  auto call = [](unsigned lo, unsigned hi) {
    return [lo, hi](Args& a) {
      return subdivide(a.reals, a.sizes, a.line, true, false, lo, hi, a.out_line);
    };
  };
  // Decreasing parameters are accepted here, while interpolate_coordinates rejects them. The row
  // with sizes of 1e-300 spans parameters 0 to 1 and so asks for about 1e300 elements, with an
  // upper bound too large to bring that count into range.
  std::vector<HostileRow> const rows = {
      {"one index", [](Args& a) { a.line = ids({1}); }, call(1, 100), -2},
      {"index = size of params", [](Args& a) { a.line[2] = 4; }, call(1, 100), -2},
      {"sizes shorter than params", [](Args& a) { a.sizes = vec<double>({0.1, 0.1}); },
       call(1, 100), -2},
      {"nefs_min 0", nullptr, call(0, 100), -6},
      {"nefs_min above nefs_max", nullptr, call(5, 4), -6},
      {"sizes of 1e-300 with no upper bound",
       [](Args& a) { a.sizes = vec<double>({1e-300, 1e-300, 1e-300, 1e-300}); },
       call(1, 4294967295u), -199},
      {"2^32 - 1 elements asked for", nullptr, call(4294967295u, 4294967295u), -199},
      {"decreasing parameters", [](Args& a) { a.reals = vec<double>({2, 1, 0.5, 0}); },
       call(1, 100), 0},
      {"params as a view",
       [](Args& a) {
         // The view skips the leading 9 and yields 0, 0.5, 1, 2, the same values as the default. A
         // reader that started at the beginning of the storage instead of the view's offset would
         // pick up the 9.
         tavix::dense1D<double, 8> base = vec<double>({9, 0, 0.5, 1, 2});
         a.reals = base.sub_vector(1, 4);
       },
       call(1, 100), 0},
  };
  run_rows(rows);
}

// ---------------------------------------------------------------------------
// mesh_spline
// ---------------------------------------------------------------------------

struct SplineArgs {
  tavix::dense2D<double> pos = matrix(2, {0, 0, 1, 0, 2, 1, 3, 3});
  // The end nodes are listed twice, so that the first and last spans have a neighbour on both
  // sides. Six entries therefore describe the three spans 0-1, 1-2 and 2-3, and the shortest chain
  // the tests accept has four entries.
  tavix::dense1D<unsigned int, 8> chain = ids({0, 0, 1, 2, 3, 3});
  // One size per chain entry and not per node, so there are six values for four nodes, and the
  // repeated ends repeat their size.
  tavix::dense1D<double, 8> sizes = vec<double>({0.5, 0.5, 0.4, 0.3, 0.5, 0.5});
  // One column per chain entry, holding a symmetric 2 x 2 metric as xx, xy, yy. A diagonal value m
  // asks for the size 1 / sqrt(m), so 4 corresponds to 0.5, matching the end sizes above, and the
  // 9 to a third.
  tavix::dense2D<double> metrics = matrix(3, {4, 0, 4, 4, 0, 4, 4, 0, 9, 4, 0, 4, 4, 0, 4, 4, 0, 4});
  bool even = false;
  unsigned nefs_min = 1, nefs_max = 1000;
  double chordal = 0, min_size = 0, background = 0, gradation = -1;
  tavix::dense1D<unsigned int, 8> out_indices = ids({42});
  tavix::dense1D<double, 8> out_params = vec<double>({-1});
  tavix::dense1D<double, 8> out_sizes = vec<double>({-2});
  tavix::dense2D<double> out_metrics = matrix(3, {1, 0, 1});
  // Starts at -1 because a rejected call is expected to reset it to 0, and only a different
  // starting value can show that it did.
  double deviation = -1;

  // sized and metric pass the same arguments and differ only in the type of the third one and of
  // the matching output, which selects the overload. This lets one mutation drive both.
  int sized() {
    return tavix::filum::mesh_spline(pos, chain, sizes, even, nefs_min, nefs_max, chordal,
                                     min_size, background, gradation, out_indices, out_params,
                                     out_sizes, deviation);
  }
  int metric() {
    return tavix::filum::mesh_spline(pos, chain, metrics, even, nefs_min, nefs_max, chordal,
                                     min_size, background, gradation, out_indices, out_params,
                                     out_metrics, deviation);
  }
};

// The two statuses differ only where a mutation touches an argument that one overload never sees:
// metrics of 6 rows fail the metric form with -3, and output metrics of 6 rows with -13, while the
// sized form succeeds in both cases.
TEST(HostileInputs, MeshSpline) {
  struct Row {
    std::string name;
    std::function<void(SplineArgs&)> mutate;
    int sized, metric;  // expected status of each overload
  };
  std::vector<Row> const rows = {
      {"three chain entries", [](SplineArgs& a) { a.chain = ids({0, 1, 2}); }, -2, -2},
      {"chain entry 2^32 - 1", [](SplineArgs& a) { a.chain[3] = 4294967295u; }, -2, -2},
      {"NaN coordinate on the chain", [](SplineArgs& a) { a.pos(1, 2) = kNaN; }, -2, -2},
      // Found by fuzzing: finite coordinates DBL_MAX apart made infinite
      // spans, and the new nodes NaN parameters and sizes.
      {"chain nodes DBL_MAX apart",
       [](SplineArgs& a) {
         // Each coordinate is finite, but their difference is 2 DBL_MAX, which overflows to
         // infinity. The next row has a finite difference of about 1e200, whose square of 1e400
         // overflows in turn.
         a.pos(0, 0) = -DBL_MAX;
         a.pos(0, 3) = DBL_MAX;
       },
       -2, -2},
      {"chain nodes 1e200 apart", [](SplineArgs& a) { a.pos(1, 3) = 1e200; }, -2, -2},
      {"NaN size and metric",
       [](SplineArgs& a) {
         // Sizes and metrics are both spoiled at the same chain entry, so that each overload meets
         // a NaN in the input it reads.
         a.sizes[2] = kNaN;
         a.metrics(0, 2) = kNaN;
       },
       -3, -3},
      {"one size short",
       [](SplineArgs& a) {
         a.sizes = a.sizes.sub_vector(0, 5);
         a.metrics = a.metrics.sub_matrix(0, 0, 3, 5);
       },
       -3, -3},
      {"metrics of 6 rows in 2D", [](SplineArgs& a) { a.metrics = tavix::dense2D<double>(6, 6, 1.0); },
       0, -3},
      {"nefs_min 0", [](SplineArgs& a) { a.nefs_min = 0; }, -5, -5},
      {"nefs_min above nefs_max", [](SplineArgs& a) { a.nefs_min = 9, a.nefs_max = 8; }, -5, -5},
      {"negative min_size", [](SplineArgs& a) { a.min_size = -1; }, -8, -8},
      {"NaN min_size", [](SplineArgs& a) { a.min_size = kNaN; }, -8, -8},
      {"output metrics of 6 rows", [](SplineArgs& a) { a.out_metrics = tavix::dense2D<double>(6, 1); },
       0, -13},
      {"sizes of 1e-300 with no upper bound",
       [](SplineArgs& a) {
         for (double& h : a.sizes) h = 1e-300;
         // A size of 1e-300 would need a metric of 1e600, which no double holds. 1e100 stands for
         // a size of 1e-50, already enough for a count of about 1e50 on a chain a few units long.
         for (std::size_t j = 0; j < a.metrics.cols(); ++j) a.metrics(0, j) = a.metrics(2, j) = 1e100;
         // Lifts the default bound of 1000 elements, which could otherwise cap the count and let
         // the call succeed.
         a.nefs_max = 4294967295u;
       },
       -199, -199},
      {"chordal error of 1e-300", [](SplineArgs& a) { a.chordal = 1e-300; }, -199, -199},
      {"2^32 - 1 elements asked for",
       [](SplineArgs& a) { a.nefs_min = a.nefs_max = 4294967295u; }, -199, -199},
      {"inputs as views",
       [](SplineArgs& a) {
         a.pos = as_view(a.pos);
         a.metrics = as_view(a.metrics);
         tavix::dense1D<double, 8> base = vec<double>({9, 0.5, 0.5, 0.4, 0.3, 0.5, 0.5});
         // Six sizes starting after the leading 9, equal to the defaults. Together with the padded
         // pos and metrics this shows that offsets and leading dimensions are honoured in all
         // three inputs.
         a.sizes = base.sub_vector(1, 6);
       },
       0, 0},
  };
  for (Row const& row : rows)
    for (bool aniso : {false, true}) {
      SCOPED_TRACE(row.name + (aniso ? " (metrics)" : " (sizes)"));
      SplineArgs a;
      row.mutate(a);
      // The deviation is left out of the snapshot because a rejection resets it, so it has its own
      // check below.
      Outputs snap(a.pos, a.out_indices, a.out_params, a.out_sizes, a.out_metrics);
      int const expected = aniso ? row.metric : row.sized;
      EXPECT_EQ(aniso ? a.metric() : a.sized(), expected);
      if (expected < 0) {
        EXPECT_EQ(a.deviation, 0.0);
        // For -199 only the status and the deviation are checked. Code that calls mesh_spline
        // should not count on its outputs being preserved in that case.
        if (expected != -199) {
          EXPECT_TRUE(snap.unchanged());
        }
      }
    }
}

TEST(HostileInputs, MeshSplineOnCoincidentNodesIsRejected) {
  // Found by fuzzing: a chain whose nodes all lie on one point has no length,
  // and capping its sizes at that length left every sample a size of 0; with
  // nefs_min above 1 the new nodes then got NaN coordinates, parameters and
  // sizes. Such a spline has nothing to mesh: it is rejected, and no output
  // changes.
  for (bool aniso : {false, true}) {
    SCOPED_TRACE(aniso ? "metrics" : "sizes");
    SplineArgs a;
    a.pos = matrix(2, {1, 1});
    // Four entries are enough for a chain and index 0 exists, so the count and index checks pass
    // and only the zero length is left to reject.
    a.chain = ids({0, 0, 0, 0});
    a.even = true;
    a.nefs_min = 8;
    a.chordal = 9.97;
    EXPECT_EQ(aniso ? a.metric() : a.sized(), -2);
    // No new node may have been appended before the rejection.
    EXPECT_EQ(a.pos.cols(), 1u);
    // ASSERT, since the next line reads entry 0 and must not run on an emptied list.
    ASSERT_EQ(a.out_indices.size(), 1u);
    EXPECT_EQ(a.out_indices[0], 42u);
    ASSERT_EQ(a.out_params.size(), 1u);
    EXPECT_EQ(a.out_params[0], -1);
  }
}

// ---------------------------------------------------------------------------
// interpolate_metrics, metrics_gen_aniso2d, metrics_gen_aniso3d
// ---------------------------------------------------------------------------

TEST(HostileInputs, InterpolatedSizesFarApartKeepTheEndSize) {
  // Found by fuzzing (through mesh_spline): between the sizes 1e300 and 0.5
  // the difference rounds to -1e300, so the linear law gave the end of the
  // interval a size of 0.
  auto const params = vec<double>({0, 1});
  // Doubles near 1e300 are about 1e284 apart, so 0.5 - 1e300 rounds to -1e300, and the form a + t
  // (b - a) gives 1e300 - 1e300 = 0 at t = 1.
  auto const sizes = vec<double>({1e300, 0.5});
  auto const targets = vec<double>({0, 1});
  tavix::dense1D<double, 8> out;
  ASSERT_EQ(tavix::filum::interpolate_metrics(params, sizes, targets, out), 0);
  ASSERT_EQ(out.size(), 2u);
  // Exact comparison is intended: the targets are the two end parameters, where interpolation has
  // to return the given sizes unrounded.
  EXPECT_EQ(out[0], 1e300);
  EXPECT_EQ(out[1], 0.5);

  // The same pair of sizes taken through mesh_spline, on one span of length 1. At least nine
  // elements are forced, so that new nodes fall inside the jump and receive interpolated sizes.
  SplineArgs a;
  a.pos = matrix(2, {1, 1, 2, 1});
  a.chain = ids({0, 0, 1, 1});
  a.sizes = vec<double>({1e300, 1e300, 0.5, 0.5});
  a.nefs_min = 9;
  ASSERT_EQ(a.sized(), 0);
  for (std::size_t k = 1; k < a.out_sizes.size(); ++k) EXPECT_GT(a.out_sizes[k], 0.0) << k;
}

// Each call captures the shared inputs by reference and receives only the output matrix. Those
// inputs are used by many rows, so a row that needs a changed one has to make its own deep copy.
TEST(HostileInputs, Metrics) {
  using namespace tavix::filum;
  struct Row {
    std::string name;
    std::function<int(tavix::dense2D<double>&)> call;
    int status;
    // A symmetric metric takes 3 rows in 2D and 6 in 3D. Rows that test the output check pass the
    // other dimension's value, or keep the default 3 for a 3D call.
    std::size_t out_rows = 3;  // rows of the output metrics given
  };
  auto const pos2 = matrix(2, {0, 0, 2, 0, 2, 1});
  auto const pos3 = matrix(3, {0, 0, 0, 2, 0, 0, 2, 1, 0});
  tavix::dense2D<unsigned int> edges(2, 2);
  edges(0, 0) = 0, edges(1, 0) = 1, edges(0, 1) = 1, edges(1, 1) = 2;
  tavix::dense2D<unsigned int> bad_edges = edges;
  // Assigning a matrix shares its storage. Without this deep copy the write below would also turn
  // the valid edges into bad ones for every row that uses them.
  bad_edges.copy(edges);
  bad_edges(1, 1) = 3;
  auto const ok_params = vec<double>({0, 0.5, 1});
  auto const ok_metrics = matrix(3, {1, 0, 1, 4, 0, 4, 1, 0, 9});
  std::vector<Row> const rows = {
      {"sizes: params and sizes differ", [&](auto&) {
         // This overload fills a vector of sizes, so the row supplies its own output and leaves
         // the matrix parameter unnamed.
         tavix::dense1D<double, 8> out = vec<double>({7});
         return interpolate_metrics(ok_params, vec<double>({1, 2}), vec<double>({0.5}), out); },
       -1},
      {"metrics: decreasing params", [&](auto& out) {
         return interpolate_metrics(vec<double>({0, 1, 0.5}), ok_metrics, vec<double>({0.5}), out); },
       -1},
      {"metrics: 4 rows", [&](auto& out) {
         return interpolate_metrics(vec<double>({0}), tavix::dense2D<double>(4, 1, 1.0),
                                    vec<double>({0.5}), out); },
       -2},
      {"metrics: decreasing targets", [&](auto& out) {
         return interpolate_metrics(ok_params, ok_metrics, vec<double>({0.5, 0.2}), out); },
       -3},
      {"metrics: NaN metric and infinite target", [&](auto& out) {
         auto m = matrix(3, {kNaN, 0, 1, 4, 0, 4, 1, 0, 9});
         tavix::dense2D<double> fresh;
         // The output starts as an empty matrix without a row count, unlike the view handed to the
         // other rows. Only the status is looked at: a NaN metric and a target at infinity are
         // accepted.
         int const st = interpolate_metrics(ok_params, m, vec<double>({0.2, kInf}), fresh);
         (void)out;
         return st; },
       0},
      {"metrics: output of 6 rows", [&](auto& out) {
         return interpolate_metrics(ok_params, ok_metrics, vec<double>({0.5}), out); },
       -4, 6},
      {"gen 2D directions: index past the columns", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, ids({0, 3}), 1.0, 1.0, out); },
       -2},
      {"gen 2D directions: NaN size along", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, ids({0}), kNaN, 1.0, out); },
       -3},
      {"gen 2D directions: size across -inf", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, ids({0}), 1.0, -kInf, out); },
       -4},
      {"gen 2D directions: index 2^32 - 1", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, ids({4294967295u}), 1.0, 1.0, out); },
       -2},
      {"gen 2D edges: 1-row pos", [&](auto& out) {
         return metrics_gen_aniso2d(matrix(1, {0, 1, 2}), edges, 0.0, out); },
       -1},
      {"gen 2D edges: edge node past the columns", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, bad_edges, 0.0, out); },
       -2},
      {"gen 2D edges: output of 6 rows", [&](auto& out) {
         return metrics_gen_aniso2d(pos2, edges, 0.0, out); },
       -4, 6},
      {"gen 3D edges: 2-row pos", [&](auto& out) {
         // The output has 3 rows, which is wrong for 3D as well, yet -1 is expected. The row thus
         // also fixes the order of checks: coordinates first, output shape later.
         return metrics_gen_aniso3d(pos2, edges, 0.0, out); },
       -1},
      {"gen 3D bend: edge node past the columns", [&](auto& out) {
         return metrics_gen_aniso3d(pos3, bad_edges, 0.5, 0.1, out); },
       -2, 6},
      {"gen 3D bend: output of 3 rows", [&](auto& out) {
         return metrics_gen_aniso3d(pos3, edges, 0.5, 0.1, out); },
       -4},
      {"gen 3D bend: NaN sizes and coordinates are skipped", [&](auto& out) {
         auto p = pos3;
         // Deep copy for the same reason as bad_edges: p shares its storage with pos3 until here,
         // and the NaN would otherwise end up in the coordinates of other rows.
         p.copy(pos3);
         p(0, 2) = kNaN;
         return metrics_gen_aniso3d(p, edges, kNaN, kNaN, out); },
       0, 6},
      {"gen 2D edges: pos as a view", [&](auto& out) {
         return metrics_gen_aniso2d(as_view(pos2), edges, -0.5, out); },
       0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // The output is a view that already holds one column of ones, so a rejected call must neither
    // clear it, nor append to it, nor write through to its storage.
    tavix::dense2D<double> out = as_view(tavix::dense2D<double>(row.out_rows, 1, 1.0));
    Outputs snap(out);
    EXPECT_EQ(row.call(out), row.status);
    if (row.status < 0) {
      EXPECT_TRUE(snap.unchanged());
    }
  }
}

// ---------------------------------------------------------------------------
// mesh_line, mesh_straight
// ---------------------------------------------------------------------------

using filum_test::LineArgs;

// The row table is shared and lives in a common header, so this test contributes only the change
// of layout. The expected statuses must be the same for views as for compact matrices.
TEST(HostileInputs, MeshLine) {
  // The mutation table of every overload, with the coordinates and metrics
  // handed over as views whose leading dimension exceeds their row count.
  filum_test::expect_mesh_line_rows([](LineArgs& a) {
    a.pos = as_view(a.pos);
    a.metrics = as_view(a.metrics);
  });
}

// Covers the polyline overloads, by metrics, sizes or count, and those given single nodes. Apart
// from -199, a status is again the position of the bad argument, so the same mistake gets
// different numbers: coincident nodes are -3 for a polyline with a count and -4 for two nodes.
TEST(HostileInputs, MeshStraight) {
  using tavix::filum::mesh_straight;
  struct Row {
    std::string name;
    std::function<int(LineArgs&)> call;
    int status;
  };
  // Nodes DBL_MAX apart give -199 here, whereas mesh_spline rejects such a chain with -2.
  std::vector<Row> const rows = {
      {"metrics: one index", [](LineArgs& a) { a.line = ids({1}); return mesh_straight(a.pos, a.line, a.metrics, false, a.out_indices); }, -2},
      {"metrics: 6 rows in 2D", [](LineArgs& a) { a.metrics = tavix::dense2D<double>(6, 4, 1.0); return mesh_straight(a.pos, a.line, a.metrics, false, a.out_indices); }, -3},
      {"sizes: NaN in the last segment", [](LineArgs& a) { a.sizes[3] = kNaN; return mesh_straight(a.pos, a.line, a.sizes, true, a.out_indices); }, -3},
      {"sizes: nodes DBL_MAX apart", [](LineArgs& a) { a.pos(1, 0) = -DBL_MAX; return mesh_straight(a.pos, a.line, a.sizes, false, a.out_indices); }, -199},
      {"sizes: index past the columns", [](LineArgs& a) { a.line[3] = 4; return mesh_straight(a.pos, a.line, a.sizes, true, a.out_indices); }, -2},
      {"sizes: 1e-300 on a long line", [](LineArgs& a) { for (double& h : a.sizes) h = 1e-300; return mesh_straight(a.pos, a.line, a.sizes, false, a.out_indices); }, -199},
      {"count: 2^32 - 1 on a tiny segment", [](LineArgs& a) { a.pos = matrix(2, {0, 0, 1e-9, 0}); return mesh_straight(a.pos, 0u, 1u, 4294967295u, a.out_indices); }, -199},
      {"count: coincident polyline", [](LineArgs& a) { a.line = ids({2, 2}); return mesh_straight(a.pos, a.line, 5u, false, a.out_indices); }, -3},
      {"count: empty polyline", [](LineArgs& a) { a.line = ids({}); return mesh_straight(a.pos, a.line, 5u, false, a.out_indices); }, -2},
      {"two nodes: N1 past the columns", [](LineArgs& a) { return mesh_straight(a.pos, 0u, 4u, 5u, a.out_indices); }, -3},
      {"two nodes: coincident", [](LineArgs& a) { return mesh_straight(a.pos, 1u, 1u, 5u, a.out_indices); }, -4},
      {"three nodes: N2 = 2^32 - 1", [](LineArgs& a) { return mesh_straight(a.pos, 0u, 1u, 4294967295u, 5u, a.out_indices); }, -4},
      {"two sizes: NaN h0", [](LineArgs& a) { return mesh_straight(a.pos, 0u, 1u, kNaN, 1.0, false, a.out_indices); }, -4},
      {"two sizes: h1 = -inf", [](LineArgs& a) { return mesh_straight(a.pos, 0u, 1u, 1.0, -kInf, false, a.out_indices); }, -5},
      {"two sizes: 4-row pos", [](LineArgs& a) { a.pos = matrix(4, {0, 0, 0, 0, 1, 1, 1, 1}); return mesh_straight(a.pos, 0u, 1u, 1.0, 1.0, false, a.out_indices); }, -1},
      {"sizes: pos as a view", [](LineArgs& a) { a.pos = as_view(a.pos); return mesh_straight(a.pos, a.line, a.sizes, true, a.out_indices); }, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    LineArgs a;
    tavix::dense2D<double> const pos_before = a.pos;
    Outputs snap(a.out_indices);
    int const st = row.call(a);
    EXPECT_EQ(st, row.status);
    // The contents of the index list are compared for argument errors only. For -199 the check
    // below still requires the list to keep its single entry.
    if (row.status < 0 && row.status != -199) {
      EXPECT_TRUE(snap.unchanged());
    }
    if (row.status < 0) {
      EXPECT_EQ(a.out_indices.size(), 1u);
    }
  }
}

TEST(HostileInputs, MeshSplineWithATinyToleranceKeepsValidSizes) {
  // Found by fuzzing: a tolerance of 1e-300 on a gentle bend made c k
  // underflow to 0, the chordal size 0, and the new node a NaN parameter.
  EXPECT_GT(tavix::filum::detail::chordal_size(1e-300, 1e-30), 0.0);
  // An arc of curvature k whose chord is h bulges by about k h^2 / 8, so h = 2 sqrt(2 c / k). Here
  // c / k = 1e-270, and the size is about 2.8e-135. The tolerance of 1e-148 is relative to that
  // about 4e-14.
  EXPECT_NEAR(tavix::filum::detail::chordal_size(1e-300, 1e-30), 2 * std::sqrt(2e-270), 1e-148);
  SplineArgs a;
  a.pos = matrix(2, {1e-300, 1e-300, 1e-300, 0, 46.24609375, 1e-300, 1e-300, 1e-300});
  // The line runs from x = 46.24609375 to a point next to the origin. The three repeats of node 3
  // add spans of zero length, and node 1 differs from node 3 by only 1e-300.
  a.chain = ids({2, 2, 3, 3, 3, 1});
  a.sizes = vec<double>({1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12});
  a.even = true;
  a.nefs_min = 2;
  // Sizes of 1e-12 on a line of about 46 ask for some 4.6e13 elements, more than an unsigned
  // holds. The call is still expected to succeed, because this bound limits the count.
  a.nefs_max = 133;
  a.chordal = 1e-300;
  ASSERT_EQ(a.sized(), 0);
  // Written as a condition that is false for NaN, so it catches a NaN parameter as well as one out
  // of order. The size check below fails on NaN in the same way.
  for (std::size_t k = 1; k < a.out_params.size(); ++k)
    EXPECT_TRUE(a.out_params[k] >= a.out_params[k - 1]) << k;
  for (std::size_t k = 1; k < a.out_sizes.size(); ++k) EXPECT_GT(a.out_sizes[k], 0.0) << k;
}
