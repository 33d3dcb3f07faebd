// interpolate_metrics (sizes and metrics), metrics_gen_aniso2d and
// metrics_gen_aniso3d (all overloads) on hostile fields, parameters,
// directions, edges and sizes.
#include <filum.h>

#include <cmath>

#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

// Checks the overload for scalar sizes. A rejection must leave out as it was on entry, while a
// success may lengthen it but not shorten it, and must give no NaN when all values going in were
// finite.
void interpolate_sizes(Input& in) {
  std::size_t const n = in.small(8);
  tavix::dense1D<double, 8> const params = in.params(n);
  // A byte below 16 draws the number of sizes on its own, so that it may disagree with the n
  // parameters; otherwise the two counts match.
  tavix::dense1D<double, 8> const sizes = in.sizes(in.byte() < 16 ? in.small(8) : n);
  tavix::dense1D<double, 8> const targets = in.params(in.small(8));
  tavix::dense1D<double, 8> out;
  in.prefill(out);
  // Taken after the prefill and before the call: the call may resize and overwrite out, and both
  // the snapshot and old must describe its state on entry.
  Snapshot const before(out);
  std::size_t const old = out.size();
  // The prefilled out counts as input here. Where it is longer than targets it keeps its length,
  // so a NaN it held on entry can still be there afterwards.
  bool const finite_input = finite_values(params) && finite_values(sizes) &&
                            finite_values(targets) && finite_values(out);
  int const status = tavix::filum::interpolate_metrics(params, sizes, targets, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -199}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(before.unchanged(), "output changed, status %d", status);
    return;
  }
  // The longer of the two lengths must result: 5 old entries and 3 targets give 5, 2 old entries
  // and 3 targets give 3.
  FUZZ_REQUIRE(out.size() == (old > targets.size() ? old : targets.size()), "%zu entries",
               out.size());
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "params:");
    for (double x : params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nsizes:");
    for (double x : sizes) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\ntargets:");
    for (double x : targets) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nout:");
    for (double x : out) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\n");
  }
  FUZZ_REQUIRE(!finite_input || nan_free(out), "NaN output from finite input");
}

// The same check for metrics, one per column. Field and output are drawn with the same row count,
// so a mismatch between those two is not tried here.
void interpolate_field(Input& in) {
  std::size_t const n = in.small(8);
  tavix::dense1D<double, 8> const params = in.params(n);
  // Mostly 3 entries per metric (2D) or 6 (3D); a byte below 16 draws a row count that may be
  // neither.
  std::size_t const rows = in.byte() < 16 ? in.small(7) : (in.flag() ? 3 : 6);
  tavix::dense2D<double> const metrics = in.metrics(rows, in.byte() < 16 ? in.small(8) : n);
  tavix::dense1D<double, 8> const targets = in.params(in.small(8));
  tavix::dense2D<double> out;
  in.prefill(out, rows);
  Snapshot const before(out);
  std::size_t const old_cols = out.cols();
  bool const finite_input = finite_values(params) && finite_values(metrics) &&
                            finite_values(targets) && finite_values(out);
  int const status = tavix::filum::interpolate_metrics(params, metrics, targets, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -199}), "status %d", status);
  // A call without targets succeeds but has nothing to write, so it is held to the same unchanged
  // output as a rejection.
  if (status != 0 || targets.size() == 0) {
    FUZZ_REQUIRE(before.unchanged(), "output changed, status %d", status);
    return;
  }
  if (rows == 0) return;
  FUZZ_REQUIRE(out.rows() == rows, "%zu rows for %zu", out.rows(), rows);
  // Only lower bounds are asked for: each target needs its column, and columns held on entry must
  // not be dropped.
  FUZZ_REQUIRE(out.cols() >= targets.size() && out.cols() >= old_cols, "%zu columns",
               out.cols());
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "params:");
    for (double x : params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nmetrics:");
    for (std::size_t j = 0; j < metrics.cols(); ++j)
      for (std::size_t i = 0; i < metrics.rows(); ++i) std::fprintf(stderr, " %.17g", metrics(i, j));
    std::fprintf(stderr, "\ntargets:");
    for (double x : targets) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nout:");
    for (std::size_t j = 0; j < out.cols(); ++j)
      for (std::size_t i = 0; i < out.rows(); ++i) std::fprintf(stderr, " %.17g", out(i, j));
    std::fprintf(stderr, "\n");
  }
  FUZZ_REQUIRE(!finite_input || nan_free(out), "NaN output from finite input");
}

// One edge per column. A byte below 16 draws the row count, so that matrices without exactly two
// rows also reach the generators; the ids then replace whatever matrix_of put in the entries.
tavix::dense2D<unsigned int> edges_of(Input& in, unsigned nodes) {
  tavix::dense2D<unsigned int> e =
      in.matrix_of<unsigned int>(in.byte() < 16 ? in.small(3) : 2, in.small(10));
  for (std::size_t j = 0; j < e.cols(); ++j)
    for (std::size_t i = 0; i < e.rows(); ++i) e(i, j) = in.index(nodes);
  return e;
}

/// Sizes read by sign: mostly a size or a multiple of the edge length.
double signed_size(Input& in) {
  // Bands of one byte: 0 to 31 give a special value, 32 to 63 zero, 64 to 127 a multiple between
  // 0.1 and 3 passed as a negative number, and the rest a drawn size.
  std::uint8_t const b = in.byte();
  if (b < 32) return Input::special(b);
  if (b < 64) return 0;
  if (b < 128) return -in.between(0.1, 3);
  return in.size();
}

// The form picks the overload: 0 is 2D from a list of node ids, 1 is 2D from edges, 2 is 3D with
// one size and 3 is 3D with two. The forms share the checks on the result at the end.
void generate(Input& in) {
  unsigned const form = in.byte() % 4;
  std::size_t const want = form == 0 || form == 1 ? 3 : 6;
  // A byte below 32 takes the dimension from the input instead of the form, so 3D points may go to
  // a 2D overload and the reverse.
  std::size_t const rows = in.byte() < 32 ? in.dim() : (form < 2 ? 2 : 3);
  unsigned const nodes = in.small(12);
  tavix::dense2D<double> const pos = in.coords(rows, nodes);
  tavix::dense2D<double> metrics;
  in.prefill(metrics, want);
  // Either a zero field, an existing field of the right width, or anything.
  Snapshot const before(metrics);
  std::size_t const old_cols = metrics.cols(), old_rows = metrics.rows();
  // A field held on entry is merged into: only one of zero columns (which
  // prescribe nothing) leaves the result to the new metrics alone.
  // (Coordinates up to 1e300 are held to the check: edges of 1e300 beside
  // edges of 1 intersect metrics whose eigenvalues lie 1e600 apart.)
  bool finite_input = finite_values(pos) && finite_values(metrics);
  for (std::size_t j = 0; j < pos.cols(); ++j)
    for (std::size_t i = 0; i < pos.rows(); ++i)
      finite_input = finite_input && std::fabs(pos(i, j)) <= 1e300;
  // A field without columns passes this loop untouched, and one of zeros also keeps the NaN check
  // on; a single other entry turns it off.
  for (std::size_t j = 0; j < metrics.cols(); ++j)
    for (std::size_t i = 0; i < metrics.rows(); ++i) finite_input = finite_input && metrics(i, j) == 0;
  int status;
  // A largest id of 0 can mean node 0 or no ids at all; any tells the two apart.
  std::size_t largest = 0;
  bool any = false;
  if (form == 0) {
    tavix::dense1D<unsigned int, 8> const ids = in.indices(in.small(10), nodes);
    for (unsigned id : ids) largest = id > largest ? id : largest;
    any = !ids.empty();
    // Drawn into named variables because the order in which function arguments are evaluated is
    // not fixed, and each draw reads on in the input.
    double const along = in.size(), across = in.size();
    finite_input = finite_input && std::isfinite(along) && std::isfinite(across);
    status = tavix::filum::metrics_gen_aniso2d(pos, ids, along, across, metrics);
    // Status -5 is accepted from this overload alone, not from those taking edges.
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -5, -199}), "status %d", status);
  } else {
    tavix::dense2D<unsigned int> const e = edges_of(in, nodes);
    for (std::size_t j = 0; j < e.cols(); ++j)
      for (std::size_t i = 0; i < e.rows(); ++i) largest = e(i, j) > largest ? e(i, j) : largest;
    any = !e.empty();
    double const normal = signed_size(in), binormal = signed_size(in);
    finite_input = finite_input && std::isfinite(normal) && std::isfinite(binormal);
    if (std::getenv("FUZZ_DEBUG")) {
      std::fprintf(stderr, "normal %.17g binormal %.17g edges:", normal, binormal);
      for (std::size_t j = 0; j < e.cols(); ++j) std::fprintf(stderr, " (%u %u)", e(0, j), e(1, j));
      std::fprintf(stderr, "\n");
    }
    if (form == 1)
      status = tavix::filum::metrics_gen_aniso2d(pos, e, normal, metrics);
    else if (form == 2)
      status = tavix::filum::metrics_gen_aniso3d(pos, e, normal, metrics);
    else
      status = tavix::filum::metrics_gen_aniso3d(pos, e, normal, binormal, metrics);
    // -3: an edge metric beyond the largest double.
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -199}), "status %d", status);
  }
  if (status != 0 || !any) {
    FUZZ_REQUIRE(before.unchanged(), "metrics changed, status %d", status);
    return;
  }
  FUZZ_REQUIRE(metrics.rows() == want, "%zu rows", metrics.rows());
  // Columns are indexed by node id, so a largest id of 7 needs at least 8 columns, and a field
  // that had 10 keeps at least 10.
  FUZZ_REQUIRE(metrics.cols() >= largest + 1 && metrics.cols() >= old_cols, "%zu columns",
               metrics.cols());
  (void)old_rows;
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "form %u pos %zu x %zu:", form, pos.rows(), pos.cols());
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nmetrics %zu x %zu:", metrics.rows(), metrics.cols());
    for (std::size_t j = 0; j < metrics.cols(); ++j)
      for (std::size_t i = 0; i < metrics.rows(); ++i) std::fprintf(stderr, " %.17g", metrics(i, j));
    std::fprintf(stderr, "\n");
  }
  FUZZ_REQUIRE(!finite_input || nan_free(metrics), "NaN output from finite input");
}

}  // namespace

// The first byte picks the check and the rest feeds its draws. Adding, removing or reordering
// draws changes what a saved input stands for.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  switch (in.byte() % 3) {
    case 0: interpolate_sizes(in); break;
    case 1: interpolate_field(in); break;
    default: generate(in); break;
  }
  return 0;
}
