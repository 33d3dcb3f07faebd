// mesh_line (all four overloads, with and without parameters, uniform and
// graded sizes, curvature limit, chordal refinement, force_even and count
// bounds) and mesh_straight (all six overloads).
#include <cfloat>
#include <cmath>

#include "golden/golden_cases.h"

namespace filum_golden {

namespace {

// One row of settings for a mesh_line call. The variant table fills it by position, so reordering
// fields silently changes the cases. The sign of chordal matters to the choice of case: the
// curvature variants pass it negative, the chordal ones positive.
struct LineArgs {
  double h;  // base size
  bool graded;
  double chordal, min_size;
  bool force_even;
  unsigned nefs_min, nefs_max;
};

/// Runs mesh_line on `curve` (a subset of its nodes when `stride` > 1, in a
/// shuffled numbering so that the indices are not the identity) and hashes
/// every output.
template <bool aniso, bool with_params>
Record run_line(Pos pos, LineArgs a) {
  std::size_t const n = pos.cols();
  // Visit the nodes in an order other than their numbering: reverse.
  Ids ids(n);
  // With n = 4 the ids are 3, 2, 1, 0. A call that confused a position along the line with a node
  // number would therefore give another result.
  for (std::size_t k = 0; k < n; ++k) ids[k] = static_cast<unsigned>(n - 1 - k);
  Vec const sizes = a.graded ? graded_sizes(n, a.h) : Vec(n, a.h);
  // The metrics must be in visiting order, matching ids: column k of reversed is node n - 1 - k,
  // which is ids[k]. Building them from pos directly would attach each metric to the node at the
  // opposite end.
  Pos reversed(pos.rows(), n);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t r = 0; r < pos.rows(); ++r) reversed(r, k) = pos(r, n - 1 - k);
  // With h = 0.05 and across = 3 the entry along the tangent is 1 / 0.0025 = 400 and the one
  // across it is 400 / 9, about 44.4.
  Pos const metrics = tangent_metrics(reversed, a.h, 3.0);
  Vec params(n);
  // Parameters rise from exactly 0 to exactly 1 but not evenly; the exponent 1.3 keeps them from
  // being proportional to the node position. Dividing by n - 1.0 forces floating point, as k / (n
  // - 1) would be 0 for all but the last node.
  for (std::size_t k = 0; k < n; ++k) params[k] = std::pow(k / (n - 1.0), 1.3);
  Ids out;
  // The outputs start with an entry already in them, so the record shows whether the call keeps,
  // replaces or appends to earlier contents.
  out.push_back(5);
  Vec out_params, out_sizes;
  out_params.push_back(9.0);
  out_sizes.push_back(2.0);
  Pos out_metrics;
  int st;
  // Only the branch chosen by the two template flags is compiled into an instance. Sizes go to the
  // iso overloads and metrics to the aniso ones; the output of the other kind is left as it was
  // set up above.
  if constexpr (aniso && with_params)
    st = tavix::filum::mesh_line(pos, ids, params, metrics, a.force_even, a.nefs_min,
                                 a.nefs_max, a.chordal, a.min_size, out, out_params,
                                 out_metrics);
  else if constexpr (aniso)
    st = tavix::filum::mesh_line(pos, ids, metrics, a.force_even, a.nefs_min, a.nefs_max,
                                 a.chordal, a.min_size, out, out_params, out_metrics);
  else if constexpr (with_params)
    st = tavix::filum::mesh_line(pos, ids, params, sizes, a.force_even, a.nefs_min,
                                 a.nefs_max, a.chordal, a.min_size, out, out_params,
                                 out_sizes);
  else
    st = tavix::filum::mesh_line(pos, ids, sizes, a.force_even, a.nefs_min, a.nefs_max,
                                 a.chordal, a.min_size, out, out_params, out_sizes);
  // All outputs are recorded in every instance, including the one the chosen overload does not
  // take, so each case has the same six chunks. pos is recorded after the call to catch changes to
  // it, and the metrics go through metrics() to be compared column by column.
  return Record().add(st).add(pos).add(out).add(out_params).add(out_sizes).metrics(out_metrics);
}

}  // namespace

// Registers 51 cases: six for each of the eight variants, then three that need inputs of their
// own.
void add_line_cases(std::vector<Case>& c) {
  struct Variant {
    char const* name;
    LineArgs args;
  };
  // Columns follow LineArgs: h, graded, chordal, min_size, force_even, nefs_min, nefs_max. In
  // tiny_count, h = 10 exceeds the whole circle of radius 1.5, about 9.42 long, so the lower bound
  // of 3 comes into play there.
  Variant const variants[] = {
      {"uniform", {0.05, false, 0.0, 0.0, false, 1, 100000}},
      {"graded", {0.02, true, 0.0, 0.0, false, 1, 100000}},
      {"graded_even_bounded", {0.02, true, DBL_MAX, 0.0, true, 40, 61}},
      {"curvature", {0.5, false, -1e-3, 0.0, false, 1, 100000}},
      {"curvature_min_size", {0.5, true, -1e-2, 0.2, false, 1, 100000}},
      {"chordal", {0.5, false, 1e-3, 0.0, false, 1, 100000}},
      {"chordal_graded_even", {0.3, true, 2e-4, 0.0, true, 1, 100000}},
      {"tiny_count", {10.0, false, 0.0, 0.0, false, 3, 100000}},
  };
  for (Variant const& v : variants) {
    std::string const s = v.name;
    // Each lambda captures its own copy of the settings, because it runs after this function has
    // returned and the local table is gone.
    LineArgs const a = v.args;
    c.push_back({"mesh_line/iso2d_" + s, [a] { return run_line<false, false>(circle(700, 1.5), a); }});
    c.push_back({"mesh_line/iso3d_" + s, [a] { return run_line<false, false>(helix(600), a); }});
    c.push_back({"mesh_line/aniso2d_" + s, [a] { return run_line<true, false>(sine(500), a); }});
    c.push_back({"mesh_line/aniso3d_" + s, [a] { return run_line<true, false>(helix(400), a); }});
    c.push_back({"mesh_line/iso2d_params_" + s, [a] { return run_line<false, true>(sine(600), a); }});
    c.push_back({"mesh_line/aniso3d_params_" + s, [a] { return run_line<true, true>(helix(300), a); }});
  }
  // Repeated parameters that span positive lengths (stretched runs), and a
  // polyline with coincident neighbours.
  c.push_back({"mesh_line/iso2d_stretched_runs", [] {
                 Pos pos = sine(200);
                 Ids ids = chain(200);
                 Vec params(200), sizes(200, 0.3);
                 // Seven successive nodes share a parameter: nodes 0 to 6 get 0, nodes 7 to 13 get
                 // 1/28, and nodes 196 to 199 get 1. Their positions still differ, so the
                 // parameter stands still over a positive length.
                 for (std::size_t k = 0; k < 200; ++k) params[k] = std::floor(k / 7.0) / 28.0;
                 params[199] = 1.0;
                 Ids out;
                 Vec op, os;
                 int const st =
                     tavix::filum::mesh_line(pos, ids, params, sizes, false, 1, 100000, 0.0, 0.0,
                                             out, op, os);
                 return Record().add(st).add(pos).add(out).add(op).add(os);
               }});
  c.push_back({"mesh_line/iso3d_coincident", [] {
                 Pos pos = helix(300);
                 // Nodes 10, 20, .., 290 are moved onto the node before them, which makes 29 edges
                 // of zero length. The source nodes 9, 19, .. are never themselves overwritten, so
                 // no more than two nodes coincide.
                 for (std::size_t k = 10; k < 300; k += 10)
                   for (std::size_t r = 0; r < 3; ++r) pos(r, k) = pos(r, k - 1);
                 Ids ids = chain(300);
                 Vec sizes = graded_sizes(300, 0.05);
                 Ids out;
                 Vec op, os;
                 int const st = tavix::filum::mesh_line(pos, ids, sizes, false, 1, 100000, -1e-3,
                                                        0.0, out, op, os);
                 return Record().add(st).add(pos).add(out).add(op).add(os);
               }});

  c.push_back({"mesh_straight/all_overloads", [] {
                 Record h;
                 // The two point sets and out are shared by all the calls below, so whatever one
                 // call leaves in them is input to the next. Reordering the calls can change the
                 // record.
                 Pos p2 = circle(40, 2.0), p3 = helix(30);
                 Ids out;
                 h.add(tavix::filum::mesh_straight(p2, chain(40), graded_sizes(40, 0.05), false, out));
                 h.add(tavix::filum::mesh_straight(p3, chain(30), graded_sizes(30, 0.07), true, out));
                 // The metrics come from a fresh 40-node circle rather than from p2, so their
                 // columns match the 40 ids whatever the earlier calls did to p2.
                 h.add(tavix::filum::mesh_straight(p2, chain(40), tangent_metrics(circle(40, 2.0), 0.05, 2.0),
                                                   false, out));
                 h.add(tavix::filum::mesh_straight(p3, chain(30), tangent_metrics(helix(30), 0.05, 2.0),
                                                   true, out));
                 // From here the argument types pick the overload: unsigned literals pass counts
                 // or node numbers, and double literals pass sizes. Dropping a u suffix could
                 // select another overload or make the call ambiguous.
                 h.add(tavix::filum::mesh_straight(p2, chain(40), 333u, false, out));
                 h.add(tavix::filum::mesh_straight(p3, 3u, 17u, 250u, out));
                 h.add(tavix::filum::mesh_straight(p2, 0u, 20u, 35u, 301u, out));
                 h.add(tavix::filum::mesh_straight(p2, 1u, 30u, 1e-3, 2e-2, true, out));
                 h.add(tavix::filum::mesh_straight(p3, 2u, 25u, 3e-2, 4e-4, false, out));
                 // Each status has its own chunk above, but the points and indices are recorded
                 // once, in the state left by the last call.
                 return h.add(p2).add(p3).add(out);
               }});
}

}  // namespace filum_golden
