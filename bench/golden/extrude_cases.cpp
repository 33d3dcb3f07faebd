// Extrusions and subdivision: counts and graded sizes, 2D and 3D, from a
// point and from a node.
#include <cmath>

#include "golden/golden_cases.h"

namespace filum_golden {

namespace {
using V2 = tavix::vector_fixed<double, 2>;
using V3 = tavix::vector_fixed<double, 3>;
using tavix::filum::extrude_rotate;
using tavix::filum::extrude_translate;

// Builds the golden cases for extrusions by count and by a pair of sizes, from a point and from an
// existing node, plus one subdivision. The extrusion helper gives each call the same fresh inputs,
// a 2D and a 3D matrix and an index list, and records all of them with the status. Each lambda
// names only the matrix it extrudes into and leaves the other parameter unnamed.
template <class Call>
Case extrusion(std::string name, Call call) {
  // The callable is captured by value because the returned Case runs after this function's
  // parameter is gone.
  return {std::move(name), [call] {
            Pos pos = circle(5);
            Pos pos3 = helix(5);
            Ids ids;
            // An entry already in the list makes the record show whether a call keeps or replaces
            // existing indices.
            ids.push_back(7);
            int const st = call(pos, pos3, ids);
            // Both matrices are recorded although a call uses one, so a stray write to the other
            // would show.
            return Record().add(st).add(pos).add(pos3).add(ids);
          }};
}
}  // namespace

// The lambdas capture these constants by copy, since they run after this function has returned.
// V2v has length 5 and W3 has length 1.3.
void add_extrude_cases(std::vector<Case>& c) {
  V2 const P2(0.25, -0.5), V2v(3.0, 4.0), C2(1.0, 1.0);
  V3 const P3(0.25, -0.5, 2.0), V3v(1.0, -2.0, 3.0), C3(1.0, 1.0, 0.0), W3(0.3, -0.4, 1.2);
  c.push_back(extrusion("extrude_translate/2d_point_count", [=](Pos& p, Pos&, Ids& i) {
    return extrude_translate(p, P2, V2v, 1001u, i);
  }));
  c.push_back(extrusion("extrude_translate/2d_point_sizes", [=](Pos& p, Pos&, Ids& i) {
    return extrude_translate(p, P2, V2v, 1e-3, 0.2, false, i);
  }));
  // Nearly equal sizes: the logarithm of their ratio is only about -3.3e-5, close to the
  // degenerate case of a grading formula that divides by it.
  c.push_back(extrusion("extrude_translate/2d_point_sizes_even", [=](Pos& p, Pos&, Ids& i) {
    return extrude_translate(p, P2, V2v, 0.3, 0.29999, true, i);
  }));
  c.push_back(extrusion("extrude_translate/3d_point_count", [=](Pos&, Pos& p, Ids& i) {
    return extrude_translate(p, P3, V3v, 777u, i);
  }));
  // Sizes shrink along the path here, the reverse of the 2D case.
  c.push_back(extrusion("extrude_translate/3d_point_sizes", [=](Pos&, Pos& p, Ids& i) {
    return extrude_translate(p, P3, V3v, 0.5, 1e-3, false, i);
  }));
  c.push_back(extrusion("extrude_translate/2d_node_count", [=](Pos& p, Pos&, Ids& i) {
    return extrude_translate(p, 2u, V2v, 999u, i);
  }));
  c.push_back(extrusion("extrude_translate/2d_node_sizes", [=](Pos& p, Pos&, Ids& i) {
    return extrude_translate(p, 3u, V2v, 2e-3, 1e-2, false, i);
  }));
  // Node 4 is the last of the five, so the extrusion starts from the end of the existing columns.
  c.push_back(extrusion("extrude_translate/3d_node_count", [=](Pos&, Pos& p, Ids& i) {
    return extrude_translate(p, 4u, V3v, 1000u, i);
  }));
  c.push_back(extrusion("extrude_translate/3d_node_sizes", [=](Pos&, Pos& p, Ids& i) {
    return extrude_translate(p, 1u, V3v, 1e-2, 1e-3, true, i);
  }));
  c.push_back(extrusion("extrude_rotate/2d_point_count", [=](Pos& p, Pos&, Ids& i) {
    return extrude_rotate(p, P2, C2, 5.5, 1003u, i);
  }));
  // The negative angle covers the opposite sense of rotation.
  c.push_back(extrusion("extrude_rotate/2d_point_sizes", [=](Pos& p, Pos&, Ids& i) {
    return extrude_rotate(p, P2, C2, -2.0, 1e-3, 3e-2, false, i);
  }));
  c.push_back(extrusion("extrude_rotate/3d_point_count", [=](Pos&, Pos& p, Ids& i) {
    return extrude_rotate(p, P3, C3, W3, 1000u, i);
  }));
  c.push_back(extrusion("extrude_rotate/3d_point_sizes", [=](Pos&, Pos& p, Ids& i) {
    return extrude_rotate(p, P3, C3, W3, 4e-3, 1e-3, true, i);
  }));
  // The angle falls about 7e-9 short of a full turn, so the end comes very near the start without
  // being given as exactly 2 pi.
  c.push_back(extrusion("extrude_rotate/2d_node_count", [=](Pos& p, Pos&, Ids& i) {
    return extrude_rotate(p, 1u, C2, 6.2831853, 500u, i);
  }));
  // Equal sizes make the ratio exactly 1 and its logarithm zero.
  c.push_back(extrusion("extrude_rotate/2d_node_sizes", [=](Pos& p, Pos&, Ids& i) {
    return extrude_rotate(p, 2u, C2, 1.0, 1e-3, 1e-3, false, i);
  }));
  c.push_back(extrusion("extrude_rotate/3d_node_count", [=](Pos&, Pos& p, Ids& i) {
    return extrude_rotate(p, 3u, C3, W3, 1001u, i);
  }));
  c.push_back(extrusion("extrude_rotate/3d_node_sizes", [=](Pos&, Pos& p, Ids& i) {
    return extrude_rotate(p, 0u, C3, W3, 1e-2, 2e-3, false, i);
  }));

  c.push_back({"subdivide/graded", [] {
                 std::size_t const n = 200;
                 Vec params(n), sizes = graded_sizes(n, 1e-3);
                 // The power 1.5 crowds parameters towards 0: the first step is about 0.00036, the
                 // last about 0.0075.
                 for (std::size_t k = 0; k < n; ++k)
                   params[k] = std::pow(static_cast<double>(k) / (n - 1), 1.5);
                 Ids const ids = chain(n);
                 Ids out;
                 int const st = tavix::filum::subdivide(params, sizes, ids, true, true, 1,
                                                        100000, out);
                 // params and sizes are recorded after the call, so any change made to them in
                 // place is compared as well.
                 return Record().add(st).add(params).add(sizes).add(out);
               }});
}

}  // namespace filum_golden
