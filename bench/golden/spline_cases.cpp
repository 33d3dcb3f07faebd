// mesh_spline: iso and aniso, 2D and 3D, with and without a chordal error,
// a curvature fraction, a least size and a gradation bound.
#include <cfloat>

#include "golden/golden_cases.h"

namespace filum_golden {

namespace {

/// 0, 0, 1, .., n-1, n-1: both ends free.
Ids free_end_chain(std::size_t n) {
  // For n = 3 this gives 0, 0, 1, 2, 2. n must be at least 1, or n - 1 would wrap around.
  Ids ids(n + 2);
  ids[0] = 0;
  for (std::size_t k = 0; k < n; ++k) ids[k + 1] = static_cast<unsigned>(k);
  ids[n + 1] = static_cast<unsigned>(n - 1);
  return ids;
}

// Filled by position from the variant table and handed on to mesh_spline unchanged, so the field
// order must match the table's columns.
struct SplineArgs {
  double chordal, min_size, background, gradation;
  bool force_even;
};

// Runs one mesh_spline overload on the curve with both end nodes repeated. Whatever is given per
// node therefore has n + 2 entries, one for each id, not n.
template <bool aniso>
Record run_spline(Pos pos, SplineArgs a) {
  std::size_t const n = pos.cols();
  Ids const ids = free_end_chain(n);
  Vec const sizes = graded_sizes(n + 2, 0.05);
  Record h;
  Ids out;
  // An entry already present shows in the record what the call does with earlier contents.
  out.push_back(3);
  Vec params, out_sizes;
  Pos out_metrics;
  // The starting value stays visible in the record if the call never sets the deviation.
  double deviation = -1;
  int st;
  if (aniso) {
    Pos with_ends(pos.rows(), n + 2);
    for (std::size_t k = 0; k < n + 2; ++k) {
      // Follows free_end_chain: for n = 3, columns 0 to 4 take nodes 0, 0, 1, 2, 2, so column k
      // belongs to ids[k].
      std::size_t const src = k == 0 ? 0 : (k > n ? n - 1 : k - 1);
      for (std::size_t r = 0; r < pos.rows(); ++r) with_ends(r, k) = pos(r, src);
    }
    Pos const metrics = tangent_metrics(with_ends, 0.05, 0.25);
    st = tavix::filum::mesh_spline(pos, ids, metrics, a.force_even, 2, 100000, a.chordal,
                                   a.min_size, a.background, a.gradation, out, params,
                                   out_metrics, deviation);
  } else {
    st = tavix::filum::mesh_spline(pos, ids, sizes, a.force_even, 2, 100000, a.chordal,
                                   a.min_size, a.background, a.gradation, out, params,
                                   out_sizes, deviation);
  }
  // Both the sizes and the metrics are recorded although only one of them is passed to the call;
  // the other adds an empty chunk, which keeps seven chunks in every case.
  return h.add(st).add(pos).add(out).add(params).add(out_sizes).metrics(out_metrics).add(deviation);
}

}  // namespace

void add_spline_cases(std::vector<Case>& c) {
  struct Variant {
    char const* name;
    SplineArgs args;
  };
  // Columns are chordal, min_size, background, gradation and force_even. Five rows on four curve
  // and metric combinations make 20 cases.
  Variant const variants[] = {
      {"plain", {0.0, 0.0, 0.0, -1.0, false}},
      {"chordal", {1e-4, 0.0, 0.0, -1.0, false}},
      {"fraction_even", {-0.01, 1e-3, 0.0, -1.0, true}},
      {"gradation", {1e-3, 0.0, 0.02, 1.3, false}},
      {"no_chordal_max", {-DBL_MAX, 0.0, 0.0, 0.0, false}},
  };
  for (Variant const& v : variants) {
    std::string const s = v.name;
    // Captured by value below, since the cases run after this table has gone out of scope.
    SplineArgs const a = v.args;
    c.push_back({"mesh_spline/iso2d_" + s, [a] { return run_spline<false>(sine(400), a); }});
    c.push_back({"mesh_spline/iso3d_" + s, [a] { return run_spline<false>(helix(300), a); }});
    c.push_back({"mesh_spline/aniso2d_" + s, [a] { return run_spline<true>(sine(400), a); }});
    c.push_back({"mesh_spline/aniso3d_" + s, [a] { return run_spline<true>(helix(300), a); }});
  }
}

}  // namespace filum_golden
