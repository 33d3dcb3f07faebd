// The allocation-failure sweep over every exported function: on a
// representative input, each storage allocation of the call in turn is made
// to fail. Every such run must report -199 with the caller's data as it was
// (or the partial result the function documents), or succeed with the full
// result; none may leak.
#include <filum.h>

#include <cmath>
#include <utility>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "common/snapshot.h"
#include "reliability/alloc_sweep.h"

namespace {

using filum_test::Digest;
using filum_test::ids;
using filum_test::matrix;
using filum_test::SweepResult;
using filum_test::sweep_allocations;
using filum_test::vec;
using V2 = tavix::vector_fixed<double, 2>;
using V3 = tavix::vector_fixed<double, 3>;

/// Every container a call of the table may read or write. A case fills what
/// its call uses; the digest covers all of them, so inputs are checked too.
struct Fixture {
  // One node per column, one coordinate per row. Calls such as convert_E2 both read it and append
  // to it, so it counts as input and output.
  tavix::dense2D<double> pos;
  tavix::dense1D<unsigned int, 8> line, out_line;
  tavix::dense1D<double, 8> a, b, out_a, out_b;
  tavix::dense2D<unsigned int> edges, out_edges;
  tavix::dense2D<double> field, out_field;
  V2 p2;
  V3 p3;
  // No length or deviation can be -1, which makes an untouched value distinguishable from a
  // written one.
  double len = -1;
};

// A member added to Fixture must be added here too, otherwise a call could change it during a
// failed run without any check noticing.
void digest(Fixture const& f, Digest& d) {
  d.add(f.pos).add(f.line).add(f.out_line).add(f.a).add(f.b).add(f.out_a).add(f.out_b);
  d.add(f.edges).add(f.out_edges).add(f.field).add(f.out_field).add(f.p2).add(f.p3).add(f.len);
}

/// A -199 run of a call that empties one output on entry: that output is
/// empty and everything else is as it was.
template <class Member>
std::function<::testing::AssertionResult(Fixture const&, Fixture const&)> emptied(
    Member member) {
  // The member pointer is captured by value because the returned function outlives this call.
  // Member is a template parameter since the emptied output may be a vector or a matrix.
  return [member](Fixture const& after, Fixture const& pristine) {
    if ((after.*member).size() != 0) return ::testing::AssertionFailure() << "not emptied";
    Fixture expected = pristine;
    // Taking the emptied container from the after state makes that member agree on both sides, so
    // a digest difference can only come from the other members. Copied containers share storage
    // with pristine, which is why a whole member is assigned here and no element is written.
    expected.*member = after.*member;
    Digest a(false), e(false);
    digest(after, a);
    digest(expected, e);
    if (a != e) return ::testing::AssertionFailure() << "other data changed";
    return ::testing::AssertionSuccess();
  };
}

// One row of the sweep table: make fills a default Fixture, call runs the function under test on
// it, and the last two fields say how to judge the outcome.
struct SweepCase {
  std::string name;
  std::function<void(Fixture&)> make;
  // Returns the status of the function, with 0 for success. A call whose own success value differs
  // has to translate it.
  std::function<int(Fixture&)> call;
  // Judges a -199 run of a call that documents a partial result; empty for
  // the others, whose outputs must be untouched.
  std::function<::testing::AssertionResult(Fixture const& after, Fixture const& pristine)>
      partial;
  // The call must allocate at least this often (0: it need not allocate).
  std::uint64_t least_points;
};

// ---------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------

// A bent 2D polyline of 5 nodes, followed by 2 spare nodes, with existing
// entries in every output.
void polyline_2d(Fixture& f) {
  // Read in pairs: (0,0), (1,0), (2,1), (3,3), (4,3) form the polyline, and (9,9) and (8,8) are
  // the spare columns 5 and 6.
  f.pos = matrix(2, {0, 0, 1, 0, 2, 1, 3, 3, 4, 3, 9, 9, 8, 8});
  f.line = ids({0, 1, 2, 3, 4});
  f.out_line = ids({42});
  f.out_a = vec<double>({-1.0});
  f.out_b = vec<double>({-2.0});
  f.edges = tavix::dense2D<unsigned int>(2, 4);
  for (unsigned j = 0; j < 4; ++j) {
    f.edges(0, j) = j;
    f.edges(1, j) = j + 1;
  }
  f.out_edges = tavix::dense2D<unsigned int>(2, 1, 77u);
}

// Writes nothing but the edges 0-1, 1-2, 2-3 and 3-4, so it can follow polyline_3d without
// replacing the 3D nodes.
void polyline_2d_edges(Fixture& f) {
  f.edges = tavix::dense2D<unsigned int>(2, 4);
  for (unsigned j = 0; j < 4; ++j) {
    f.edges(0, j) = j;
    f.edges(1, j) = j + 1;
  }
}

// Five nodes and no spare ones. Edges, fields, out_a and out_b stay empty here, so a case that
// needs them has to fill them after this call.
void polyline_3d(Fixture& f) {
  f.pos = matrix(3, {0, 0, 0, 1, 0, 0.5, 2, 1, 1, 3, 3, 1, 4, 3, 0});
  f.line = ids({0, 1, 2, 3, 4});
  f.out_line = ids({42});
}

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

std::vector<SweepCase> frame_cases() {
  return {
      {"indices_to_connectE2", polyline_2d,
       [](Fixture& f) { return tavix::filum::indices_to_connectE2(f.line, f.out_edges); }, {}, 1},
      {"indices_to_connectE3",
       [](Fixture& f) {
         polyline_2d(f);
         f.out_edges = tavix::dense2D<unsigned int>(3, 1, 5u);
       },
       [](Fixture& f) { return tavix::filum::indices_to_connectE3(f.line, f.out_edges); }, {},
       1},
      {"E3_to_2E2",
       [](Fixture& f) {
         polyline_2d(f);
         // Column 0 becomes (0, 1, 2) and column 1 becomes (2, 3, 4), so the two elements share
         // node 2.
         f.edges = tavix::dense2D<unsigned int>(3, 2);
         for (unsigned j = 0; j < 2; ++j)
           for (unsigned i = 0; i < 3; ++i) f.edges(i, j) = 2 * j + i;
       },
       [](Fixture& f) { return tavix::filum::E3_to_2E2(f.edges, f.out_edges); }, {}, 1},
      // A failure after the first growth leaves both outputs grown, with
      // their original entries in place.
      {"convert_E2", polyline_2d,
       [](Fixture& f) { return tavix::filum::convert_E2(f.pos, f.edges, 3); },
       [](Fixture const& after, Fixture const& pristine) {
         // The bounds come from pristine, not after: a partly finished call may already have more
         // columns, and only the original 4 edges and 7 nodes have to be intact.
         for (std::size_t j = 0; j < pristine.edges.cols(); ++j)
           for (std::size_t i = 0; i < 2; ++i)
             if (after.edges(i, j) != pristine.edges(i, j))
               return ::testing::AssertionFailure() << "edge " << j << " lost its nodes";
         for (std::size_t j = 0; j < pristine.pos.cols(); ++j)
           for (std::size_t i = 0; i < 2; ++i)
             if (after.pos(i, j) != pristine.pos(i, j))
               return ::testing::AssertionFailure() << "node " << j << " moved";
         return ::testing::AssertionSuccess();
       },
       2},
      {"flip", polyline_2d, [](Fixture& f) { return tavix::filum::flip(f.edges); }, {}, 0},
      // The walk state lives in standard containers (see the standard
      // allocation test); no storage block is involved.
      {"mesh_reorient",
       [](Fixture& f) {
         polyline_2d(f);
         // Edge 2 now runs 3-2 against its neighbours, which leaves exactly one edge for the call
         // to turn round.
         std::swap(f.edges(0, 2), f.edges(1, 2));
         f.out_edges = tavix::dense2D<unsigned int>(2, 4);
         // Here out_edges is an input, the neighbour table of the edges 0-1, 1-2, 3-2, 3-4. Edge 2
         // ends at node 2 and meets edge 1 there, and it starts at node 3 where edge 3 begins. The
         // value 4, one past the last edge, stands at the two open ends. The table must match the
         // swapped edge, not the original order.
         unsigned const across_end[4] = {1, 2, 1, 4}, across_start[4] = {4, 0, 3, 2};
         for (unsigned j = 0; j < 4; ++j) {
           f.out_edges(0, j) = across_end[j];
           f.out_edges(1, j) = across_start[j];
         }
       },
       [](Fixture& f) {
         // The call returns how many edges it reversed. The expected 1 is mapped to 0, the success
         // status of the other cases, while an error code passes through unchanged.
         int const reversed = tavix::filum::mesh_reorient(f.edges, f.out_edges, 0, 1);
         return reversed == 1 ? 0 : reversed;
       },
       {}, 0},
      {"sort",
       [](Fixture& f) {
         // The key 0.5 occurs twice, at entries 0 and 2, with the different companions 7 and 3, so
         // the input includes a tie. Both lists need the same length.
         f.a = vec<double>({0.5, 0.1, 0.5, -3, 7});
         f.line = ids({7, 9, 3, 1, 1});
       },
       [](Fixture& f) { return tavix::filum::sort(f.a, f.line); }, {}, 1},
      {"length_of_indices", polyline_3d,
       [](Fixture& f) { return tavix::filum::length(f.pos, f.line, f.len); }, {}, 0},
      {"length_of_edges", polyline_2d,
       [](Fixture& f) { return tavix::filum::length(f.pos, f.edges, f.len); }, {}, 0},
  };
}

// ---------------------------------------------------------------------------
// Curve geometry and splines
// ---------------------------------------------------------------------------

std::vector<SweepCase> curve_cases() {
  return {
      {"curvatures",
       [](Fixture& f) {
         polyline_3d(f);
         // Old entries are needed for the check to mean something: an output that was empty
         // beforehand would pass even if the call had not cleared it.
         f.out_a = vec<double>({3, 4});
       },
       [](Fixture& f) { return tavix::filum::curvatures(f.pos, f.line, f.out_a); },
       emptied(&Fixture::out_a), 1},
      {"parametric_curvatures",
       [](Fixture& f) {
         polyline_2d(f);
         // Seven parameters and, below, seven tangent columns: one for each column of pos
         // including the spares, although the edges only refer to nodes 0 to 4.
         f.a = vec<double>({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
         f.field = matrix(2, {1, 0, 1, 1, 0, 1, -1, 1, -1, 0, 0, -1, 1, -1});
       },
       [](Fixture& f) {
         return tavix::filum::parametric_curvatures(f.a, f.edges, f.field, f.out_a);
       },
       emptied(&Fixture::out_a), 2},
      {"normals",
       [](Fixture& f) {
         polyline_2d(f);
         f.out_field = matrix(2, {5, 5});
       },
       [](Fixture& f) { return tavix::filum::normals(f.pos, f.edges, 1.0, true, f.out_field); },
       emptied(&Fixture::out_field), 2},
      {"interpolate_coordinates",
       [](Fixture& f) {
         polyline_2d(f);
         f.a = vec<double>({0, 0.25, 0.5, 0.75, 1});
         // These are the spare columns of pos, paired with the parameters 0.3 and 0.9 below. They
         // exist already, so the call has no need to grow pos, in line with a least count of 0.
         f.out_line = ids({5, 6});
         f.b = vec<double>({0.3, 0.9});
       },
       [](Fixture& f) {
         return tavix::filum::interpolate_coordinates(f.pos, f.line, f.a, f.out_line, f.b);
       },
       {}, 0},
      {"spline_point_2d", polyline_2d,
       [](Fixture& f) { return tavix::filum::spline_point(f.pos, 0, 1, 2, 3, 0.3, f.p2); }, {},
       0},
      {"spline_point_3d", polyline_3d,
       [](Fixture& f) { return tavix::filum::spline_point(f.pos, 1, 1, 2, 3, 0.7, f.p3); }, {},
       0},
  };
}

// ---------------------------------------------------------------------------
// Extrusion and subdivision
// ---------------------------------------------------------------------------

std::vector<SweepCase> extrude_cases() {
  using tavix::filum::extrude_rotate;
  using tavix::filum::extrude_translate;
  // Every case here leaves the partial check empty, so after a -199 pos must have no new node and
  // out_line must still hold its 42. Starting points come either as a vector or as the number of
  // an existing node.
  return {
      {"extrude_translate_point_count_2d", polyline_2d,
       [](Fixture& f) { return extrude_translate(f.pos, V2(1, 1), V2(2, 0), 5u, f.out_line); }, {}, 1},
      {"extrude_translate_point_sizes_2d", polyline_2d,
       [](Fixture& f) {
         return extrude_translate(f.pos, V2(1, 1), V2(2, 0), 0.1, 0.5, true, f.out_line);
       },
       {}, 1},
      {"extrude_translate_point_count_3d", polyline_3d,
       [](Fixture& f) { return extrude_translate(f.pos, V3(1, 1, 1), V3(0, 0, 2), 4u, f.out_line); },
       {}, 1},
      {"extrude_translate_point_sizes_3d", polyline_3d,
       [](Fixture& f) {
         return extrude_translate(f.pos, V3(1, 1, 1), V3(0, 0, 2), 0.3, 0.2, false, f.out_line);
       },
       {}, 1},
      {"extrude_translate_node_count_2d", polyline_2d,
       [](Fixture& f) { return extrude_translate(f.pos, 2u, V2(0, -1), 3u, f.out_line); }, {}, 1},
      {"extrude_translate_node_sizes_2d", polyline_2d,
       [](Fixture& f) { return extrude_translate(f.pos, 2u, V2(0, -1), 0.2, 0.3, false, f.out_line); },
       {}, 1},
      {"extrude_translate_node_count_3d", polyline_3d,
       [](Fixture& f) { return extrude_translate(f.pos, 4u, V3(1, 2, 3), 6u, f.out_line); }, {}, 1},
      {"extrude_translate_node_sizes_3d", polyline_3d,
       [](Fixture& f) { return extrude_translate(f.pos, 4u, V3(1, 2, 3), 1.0, 0.5, true, f.out_line); },
       {}, 1},
      {"extrude_rotate_point_count_2d", polyline_2d,
       [](Fixture& f) { return extrude_rotate(f.pos, V2(2, 0), V2(0, 0), 1.5, 6u, f.out_line); }, {}, 1},
      {"extrude_rotate_point_sizes_2d", polyline_2d,
       [](Fixture& f) {
         return extrude_rotate(f.pos, V2(2, 0), V2(0, 0), 1.5, 0.2, 0.4, false, f.out_line);
       },
       {}, 1},
      {"extrude_rotate_point_count_3d", polyline_3d,
       [](Fixture& f) {
         // In 3D the rotation is a vector: (0, 0, 1.5) points along z and has the same magnitude
         // as the scalar angle 1.5 of the 2D case.
         return extrude_rotate(f.pos, V3(2, 0, 0), V3(0, 0, 0), V3(0, 0, 1.5), 6u, f.out_line);
       },
       {}, 1},
      {"extrude_rotate_point_sizes_3d", polyline_3d,
       [](Fixture& f) {
         return extrude_rotate(f.pos, V3(2, 0, 0), V3(0, 0, 0), V3(0, 0, 1.5), 0.2, 0.4, true,
                               f.out_line);
       },
       {}, 1},
      {"extrude_rotate_node_count_2d", polyline_2d,
       [](Fixture& f) { return extrude_rotate(f.pos, 3u, V2(0, 0), -2.0, 5u, f.out_line); }, {}, 1},
      {"extrude_rotate_node_sizes_2d", polyline_2d,
       [](Fixture& f) {
         return extrude_rotate(f.pos, 3u, V2(0, 0), -2.0, 0.5, 1.0, false, f.out_line);
       },
       {}, 1},
      {"extrude_rotate_node_count_3d", polyline_3d,
       [](Fixture& f) {
         // Node 3 is (3, 3, 1), at distance sqrt(10) from the x axis, so turning about that axis
         // really moves it.
         return extrude_rotate(f.pos, 3u, V3(0, 0, 0), V3(1, 0, 0), 5u, f.out_line);
       },
       {}, 1},
      {"extrude_rotate_node_sizes_3d", polyline_3d,
       [](Fixture& f) {
         return extrude_rotate(f.pos, 3u, V3(0, 0, 0), V3(1, 0, 0), 0.5, 0.4, false, f.out_line);
       },
       {}, 1},
      {"subdivide",
       [](Fixture& f) {
         // These values ascend only when read in the order of line: nodes 0, 2, 1, 3 give 0, 0.4,
         // 1, 2. Changing either list alone would break that order.
         f.a = vec<double>({0, 1, 0.4, 2});
         f.b = vec<double>({0.25, 0.1, 0.2, 0.3});
         f.line = ids({0, 2, 1, 3});
         f.out_line = ids({42});
       },
       [](Fixture& f) {
         return tavix::filum::subdivide(f.a, f.b, f.line, true, true, 1, 100, f.out_line);
       },
       {}, 1},
  };
}

// ---------------------------------------------------------------------------
// Line meshing, spline meshing, metrics
// ---------------------------------------------------------------------------

void line_2d(Fixture& f) {
  polyline_2d(f);
  f.a = vec<double>({0, 0.2, 0.5, 0.8, 1});
  f.b = vec<double>({0.3, 0.2, 0.25, 0.4, 0.3});
  // Five packed metrics (m11, m12, m22), one per line node, all positive definite. The first has
  // an off-diagonal term and determinant 9*16 - 1*1 = 143.
  f.field = matrix(3, {9, 1, 16, 25, 0, 25, 11, 0, 16, 6, 0, 6, 9, 0, 9});
  f.out_field = matrix(3, {1, 0, 1});
}

void line_3d(Fixture& f) {
  polyline_3d(f);
  f.a = vec<double>({0, 0.2, 0.5, 0.8, 1});
  f.b = vec<double>({0.3, 0.2, 0.25, 0.4, 0.3});
  f.field = tavix::dense2D<double>(6, 5, 0.0);
  // Rows 0, 2 and 5 are the diagonal of a packed 3D metric, so 16 there means a size of 1/4 in
  // each direction.
  for (std::size_t j = 0; j < 5; ++j) f.field(0, j) = f.field(2, j) = f.field(5, j) = 16;
  f.out_field = tavix::dense2D<double>(6, 1, 1.0);
}

/// mesh_line empties `out_params` whatever the outcome; everything else is
/// as it was after a -199.
::testing::AssertionResult params_emptied(Fixture const& after, Fixture const& pristine) {
  // The mesh_line cases below pass out_a as out_params. A case using another container for it
  // would need a check of its own.
  return emptied(&Fixture::out_a)(after, pristine);
}

/// mesh_spline sets `max_deviation` to 0 on entry.
::testing::AssertionResult deviation_reset(Fixture const& after, Fixture const& pristine) {
  // The fixture starts len at -1, so a 0 shows that the call really wrote it and did not merely
  // leave it alone.
  if (after.len != 0) return ::testing::AssertionFailure() << "max_deviation " << after.len;
  Fixture expected = pristine;
  expected.len = 0;
  Digest a(false), e(false);
  digest(after, a);
  digest(expected, e);
  if (a != e) return ::testing::AssertionFailure() << "outputs changed";
  return ::testing::AssertionSuccess();
}

std::vector<SweepCase> line_cases() {
  using tavix::filum::mesh_line;
  using tavix::filum::mesh_straight;
  // Isotropic cases read sizes from b and write out_b; anisotropic ones read field and write
  // out_field. Since the digest covers both pairs, a write to the wrong one shows up after a
  // failure.
  return {
      {"mesh_line_iso_params_2d", line_2d,
       [](Fixture& f) {
         return mesh_line(f.pos, f.line, f.a, f.b, false, 1, 1000, 0.0, 0.0, f.out_line,
                          f.out_a, f.out_b);
       },
       params_emptied, 3},
      {"mesh_line_iso_chordal_2d", line_2d,
       [](Fixture& f) {
         return mesh_line(f.pos, f.line, f.a, f.b, true, 1, 1000, 0.05, 0.0, f.out_line,
                          f.out_a, f.out_b);
       },
       params_emptied, 3},
      {"mesh_line_iso_curvature_3d", line_3d,
       [](Fixture& f) {
         return mesh_line(f.pos, f.line, f.b, false, 2, 1000, -0.01, 0.05, f.out_line, f.out_a,
                          f.out_b);
       },
       params_emptied, 3},
      {"mesh_line_aniso_params_2d", line_2d,
       [](Fixture& f) {
         return mesh_line(f.pos, f.line, f.a, f.field, false, 1, 1000, 0.0, 0.0, f.out_line,
                          f.out_a, f.out_field);
       },
       params_emptied, 3},
      {"mesh_line_aniso_chordal_3d", line_3d,
       [](Fixture& f) {
         return mesh_line(f.pos, f.line, f.field, false, 1, 1000, 0.02, 0.0, f.out_line,
                          f.out_a, f.out_field);
       },
       params_emptied, 3},
      {"mesh_straight_metrics", line_2d,
       [](Fixture& f) { return mesh_straight(f.pos, f.line, f.field, true, f.out_line); }, {},
       2},
      {"mesh_straight_sizes", line_3d,
       [](Fixture& f) { return mesh_straight(f.pos, f.line, f.b, false, f.out_line); }, {}, 2},
      {"mesh_straight_count", line_2d,
       [](Fixture& f) { return mesh_straight(f.pos, f.line, 17u, false, f.out_line); }, {}, 2},
      {"mesh_straight_two_nodes", line_3d,
       [](Fixture& f) { return mesh_straight(f.pos, 0u, 4u, 9u, f.out_line); }, {}, 2},
      {"mesh_straight_three_nodes", line_2d,
       [](Fixture& f) { return mesh_straight(f.pos, 0u, 2u, 4u, 9u, f.out_line); }, {}, 2},
      {"mesh_straight_two_sizes", line_2d,
       [](Fixture& f) { return mesh_straight(f.pos, 1u, 3u, 0.1, 0.4, true, f.out_line); }, {},
       2},
  };
}

// The end nodes 0 and 4 are repeated, and so are their entries in b and field, which keeps one
// value per chain entry: 7 each. Taken four at a time the chain gives windows from (0, 0, 1, 2) to
// (2, 3, 4, 4), one for each of the polyline's 4 edges. It must run after line_2d, whose line,
// sizes and metrics it replaces.
void chain_2d(Fixture& f) {
  line_2d(f);
  f.line = ids({0, 0, 1, 2, 3, 4, 4});
  f.b = vec<double>({0.3, 0.3, 0.2, 0.25, 0.4, 0.3, 0.3});
  f.field = matrix(3, {9, 1, 16, 9, 1, 16, 25, 0, 25, 11, 0, 16, 6, 0, 6, 9, 0, 9, 9, 0, 9});
}

std::vector<SweepCase> spline_and_metric_cases() {
  using namespace tavix::filum;
  return {
      {"mesh_spline_sizes", chain_2d,
       [](Fixture& f) {
         return mesh_spline(f.pos, f.line, f.b, false, 1, 1000, 0.01, 0.0, 0.0, -1.0,
                            f.out_line, f.out_a, f.out_b, f.len);
       },
       deviation_reset, 5},
      {"mesh_spline_sizes_graded", chain_2d,
       [](Fixture& f) {
         return mesh_spline(f.pos, f.line, f.b, true, 2, 1000, -0.01, 0.01, 0.5, 0.3,
                            f.out_line, f.out_a, f.out_b, f.len);
       },
       deviation_reset, 5},
      {"mesh_spline_metrics", chain_2d,
       [](Fixture& f) {
         return mesh_spline(f.pos, f.line, f.field, false, 1, 1000, 0.01, 0.0, 0.0, 0.5,
                            f.out_line, f.out_a, f.out_field, f.len);
       },
       deviation_reset, 5},
      {"interpolate_metrics_sizes",
       [](Fixture& f) {
         line_2d(f);
         f.out_b = vec<double>({9});
         // Here out_a is an input, the parameters to interpolate at. 0.1 lies halfway between the
         // nodes at 0 and 0.2, and 1.0 coincides with the last one.
         f.out_a = vec<double>({0.1, 0.3, 0.9, 1.0});
       },
       [](Fixture& f) { return interpolate_metrics(f.a, f.b, f.out_a, f.out_b); }, {}, 1},
      {"interpolate_metrics_metrics",
       [](Fixture& f) {
         line_2d(f);
         f.out_a = vec<double>({0.1, 0.3, 0.9, 1.0});
       },
       [](Fixture& f) { return interpolate_metrics(f.a, f.field, f.out_a, f.out_field); }, {},
       1},
      {"metrics_gen_aniso2d_directions", polyline_2d,
       [](Fixture& f) {
         return metrics_gen_aniso2d(f.pos, f.line, 0.5, 0.1, f.out_field);
       },
       {}, 1},
      {"metrics_gen_aniso2d_edges", polyline_2d,
       [](Fixture& f) { return metrics_gen_aniso2d(f.pos, f.edges, -0.5, f.out_field); }, {}, 1},
      {"metrics_gen_aniso3d_edges",
       [](Fixture& f) {
         polyline_3d(f);
         polyline_2d_edges(f);
       },
       [](Fixture& f) { return metrics_gen_aniso3d(f.pos, f.edges, 0.2, f.out_field); }, {}, 1},
      {"metrics_gen_aniso3d_bend",
       [](Fixture& f) {
         polyline_3d(f);
         polyline_2d_edges(f);
       },
       [](Fixture& f) {
         return metrics_gen_aniso3d(f.pos, f.edges, -0.3, 0.2, f.out_field);
       },
       {}, 2},
  };
}

std::vector<SweepCase> cases() {
  std::vector<SweepCase> all;
  // A new group of cases has to be listed here, otherwise it is not run. The temporary vectors
  // live until the loop ends, and their elements are copied because an initializer list is const.
  for (auto const& group : {frame_cases(), curve_cases(), extrude_cases(), line_cases(),
                            spline_and_metric_cases()})
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

SweepResult run(SweepCase const& c) {
  // Builds the fixture from scratch on each call. A copy of an earlier one would not do, since
  // copied containers share storage and would carry over the writes of a previous run.
  auto make = [&c] {
    Fixture f;
    c.make(f);
    return f;
  };
  // An empty std::function converts to false and would throw if called, so cases without a partial
  // check use the overload that takes none.
  if (c.partial) return sweep_allocations(make, c.call, digest, c.partial);
  return sweep_allocations(make, c.call, digest);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SweepCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(SweepCase const& c, std::ostream* os) { *os << c.name; }

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AllocationSweep, EveryFailureIsReportedAndHarmless) {
  SweepResult const r = run(GetParam());
  // Guards against an empty sweep: if the call stopped allocating, there would be no failure to
  // inject and the test would otherwise pass without checking anything.
  EXPECT_GE(r.points, GetParam().least_points);
  // The count of allocation points swept, for the reliability report.
  std::cout << "sweep " << GetParam().name << ": " << r.points << " allocation points, "
            << r.absorbed << " absorbed\n";
}

INSTANTIATE_TEST_SUITE_P(Exported, AllocationSweep, ::testing::ValuesIn(cases()),
                         [](::testing::TestParamInfo<SweepCase> const& info) {
                           // GoogleTest requires these names to be unique and made of letters,
                           // digits and underscores, which restricts what a case may be called.
                           return info.param.name;
                         });

}  // namespace
