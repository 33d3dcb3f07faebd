// mesh_line (all four overloads) and mesh_straight (all six) on hostile
// polylines, parameters, sizes, metrics, counts and chordal errors.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

using Ids = tavix::dense1D<unsigned int, 8>;
using Reals = tavix::dense1D<double, 8>;
using Coords = tavix::dense2D<double>;

double chordal_error(Input& in) {
  std::uint8_t const b = in.byte();
  // A tolerance of 1e-12 on a curve a hundred units long asks for millions
  // of samples or elements: real work. Far smaller ones are refused at once.
  if (b < 16) return Input::special(b) == 1e-12 ? 1e-300 : Input::special(b);
  if (b < 80) return 0;
  if (b < 160) return in.between(0.01, 10);
  return -in.between(0.0005, 0.5);
}

/// True when nodes a and b are one point as the library measures lengths:
/// a distance (root of the summed squares) of 0.
bool same_point(Coords const& pos, unsigned a, unsigned b, std::size_t dim) {
  double s = 0;
  for (std::size_t r = 0; r < dim; ++r) s += (pos(r, a) - pos(r, b)) * (pos(r, a) - pos(r, b));
  return std::sqrt(s) == 0;
}

/// The smallest size a field prescribes among its first n entries (for
/// metrics, from the largest diagonal entry).
double least_size(Reals const& sizes, Coords const& metrics, std::size_t n, bool aniso) {
  double least = DBL_MAX;
  for (std::size_t k = 0; k < n; ++k) {
    double h = DBL_MAX;
    if (aniso && k < metrics.cols()) {
      double big = 0;
      for (std::size_t i = 0; i < metrics.rows(); ++i) big = std::fmax(big, std::fabs(metrics(i, k)));
      h = 1 / std::sqrt(big);
    } else if (!aniso && k < sizes.size()) {
      h = sizes[k];
    }
    if (h > 0 && h < least) least = h;
  }
  return least;
}

/// Everything a call may write, with its state on entry.
struct Outputs {
  Ids indices;
  Reals params, sizes;
  Coords metrics;
};

struct Entry {
  Snapshot pos, indices, params, sizes, metrics;
  std::vector<unsigned> kept_indices;
  std::vector<double> kept_params, kept_sizes, kept_metrics, kept_pos;
  std::size_t c0, rows;
  Entry(Coords const& p, Outputs const& o)
      : pos(p), indices(o.indices), params(o.params), sizes(o.sizes), metrics(o.metrics),
        kept_indices(values(o.indices)), kept_params(values(o.params)),
        kept_sizes(values(o.sizes)), kept_metrics(values(o.metrics)), kept_pos(values(p)),
        c0(p.cols()), rows(p.rows()) {}

  /// After a rejection: shapes and contents as on entry; with `strict` also
  /// the storage (only a failed growth may move it).
  void require_kept(Coords const& p, Outputs const& o, int status, bool params_too) const {
    if (status != -199) {
      FUZZ_REQUIRE(pos.unchanged() && indices.unchanged() && sizes.unchanged() &&
                       metrics.unchanged(),
                   "outputs changed by a rejection with %d", status);
      if (params_too) FUZZ_REQUIRE(params.unchanged(), "out_params changed");
      return;
    }
    FUZZ_REQUIRE(p.rows() == rows && p.cols() == c0 && same_bits(values(p), kept_pos),
                 "pos changed on -199");
    FUZZ_REQUIRE(same_bits(values(o.indices), kept_indices) &&
                     same_bits(values(o.sizes), kept_sizes) &&
                     same_bits(values(o.metrics), kept_metrics),
                 "outputs changed on -199");
    if (params_too) FUZZ_REQUIRE(same_bits(values(o.params), kept_params), "params changed");
  }
};

template <bool aniso>
void line(Input& in) {
  std::size_t const dim = in.dim();
  std::size_t const mrows = dim == 3 ? 6 : 3;
  unsigned const nodes = in.small(10);
  Coords pos = in.coords(dim, nodes);
  std::size_t const n = in.small(9);
  Ids const indices = in.indices(n, nodes);
  bool const with_params = in.flag();
  Reals const params = in.params(in.byte() < 16 ? in.small(9) : n);
  std::size_t fields = n + (in.byte() < 16 ? in.small(2) : 0);
  if (in.byte() < 8 && fields > 0) --fields;
  Reals const sizes = aniso ? Reals() : in.sizes(fields);
  Coords const metrics = aniso ? in.metrics(in.byte() < 16 ? in.small(7) : mrows, fields) : Coords();
  bool const even = in.flag();
  unsigned const nefs_min = in.count(20), nefs_max = in.count(300);
  double const chordal = chordal_error(in);
  double const min_size = in.byte() < 128 ? 0 : in.size();
  Outputs out;
  in.prefill(out.indices);
  in.prefill(out.params);
  if (aniso)
    in.prefill(out.metrics, mrows);
  else
    in.prefill(out.sizes);

  // The chordal refinement meshes its parts with no greatest count, so a
  // count past what can be stored is not refused at once under it: parts
  // around a size of 1e-308 are meshed one after another (10^7 nodes in
  // half a minute, found by fuzzing). Under refinement every guess of too
  // many elements is real work.
  double const guess = 2 * polyline_length(pos, indices) / least_size(sizes, metrics, n, aniso);
  bool const refines = chordal > 0 && chordal != DBL_MAX;
  if (refines && !(guess < 262144.0)) return;
  if (too_much_work(refines ? guess : std::fmin(guess, double(nefs_max)))) return;
  // The curvature limit may lower sizes to min_size.
  if (chordal < 0 && chordal > -DBL_MAX && too_much_work(std::fmin(
          2 * polyline_length(pos, indices) / min_size, double(nefs_max))))
    return;

  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "pos %zu x %zu:", pos.rows(), pos.cols());
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nindices:");
    for (unsigned id : indices) std::fprintf(stderr, " %u", id);
    std::fprintf(stderr, "\nparams (%d):", with_params);
    for (double t : params) std::fprintf(stderr, " %.17g", t);
    std::fprintf(stderr, "\nsizes:");
    for (double h : sizes) std::fprintf(stderr, " %.17g", h);
    std::fprintf(stderr, "\nmetrics %zu x %zu:", metrics.rows(), metrics.cols());
    for (std::size_t j = 0; j < metrics.cols(); ++j)
      for (std::size_t i = 0; i < metrics.rows(); ++i) std::fprintf(stderr, " %.17g", metrics(i, j));
    std::fprintf(stderr, "\neven %d nefs %u %u chordal %.17g min %.17g\n", even, nefs_min,
                 nefs_max, chordal, min_size);
  }
  Entry const entry(pos, out);
  std::size_t const old = out.indices.size();
  int status;
  using tavix::filum::mesh_line;
  if (with_params)
    status = aniso ? mesh_line(pos, indices, params, metrics, even, nefs_min, nefs_max, chordal,
                               min_size, out.indices, out.params, out.metrics)
                   : mesh_line(pos, indices, params, sizes, even, nefs_min, nefs_max, chordal,
                               min_size, out.indices, out.params, out.sizes);
  else
    status = aniso ? mesh_line(pos, indices, metrics, even, nefs_min, nefs_max, chordal,
                               min_size, out.indices, out.params, out.metrics)
                   : mesh_line(pos, indices, sizes, even, nefs_min, nefs_max, chordal, min_size,
                               out.indices, out.params, out.sizes);
  if (with_params)
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -6, -12, -199}), "status %d", status);
  else
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -5, -11, -199}), "status %d", status);
  if (!aniso) FUZZ_REQUIRE(status != -12 && status != -11, "status %d", status);

  if (status != 0) {
    entry.require_kept(pos, out, status, false);
    if (with_params) {
      FUZZ_REQUIRE(out.params.empty(), "out_params not emptied on %d", status);
    } else if (status == -1) {
      FUZZ_REQUIRE(entry.params.unchanged(), "out_params changed on -1");
    } else if (status != -2) {
      FUZZ_REQUIRE(out.params.empty(), "out_params not emptied on %d", status);
    }
    return;
  }
  FUZZ_REQUIRE(prefix_kept(out.indices, entry.kept_indices), "existing indices changed");
  std::size_t const m = check_new_line(out.indices, old, indices[0], indices[n - 1], entry.c0,
                                       chordal > 0 && chordal != DBL_MAX);
  FUZZ_REQUIRE(pos.cols() == entry.c0 + m, "%zu columns for %zu new nodes",
               pos.cols() - entry.c0, m);
  FUZZ_REQUIRE(columns_kept(pos, entry.kept_pos, dim), "existing nodes moved");
  std::size_t const added = out.indices.size() - old;
  FUZZ_REQUIRE(out.params.size() == added, "%zu parameters for %zu nodes", out.params.size(),
               added);
  FUZZ_REQUIRE(non_decreasing(out.params.data(), added), "parameters decrease");
  if (with_params)
    FUZZ_REQUIRE(out.params[0] == params[0] && out.params[added - 1] == params[n - 1],
                 "parameters run %g .. %g", out.params[0], out.params[added - 1]);
  std::size_t const elements = added - 1;
  // An infinite chordal error is a positive one (only DBL_MAX means none):
  // the refinement runs, for force_even's sake, and may split at input nodes.
  bool const refined = chordal > 0 && chordal != DBL_MAX;
  if (!refined) {
    // Metrics too far apart to share a basis in floating point leave a pass
    // without new nodes (documented): only the two end nodes then.
    // A closed line (last node = first) gets at least 3 elements, its bounds
    // raised to 3 when lower.
    bool const closed = n > 2 && indices[0] == indices[n - 1];
    unsigned const lo = closed && nefs_min < 3 ? 3 : nefs_min;
    unsigned const hi = nefs_max < lo ? lo : nefs_max;
    FUZZ_REQUIRE(elements >= lo || n == 2 || (aniso && elements == 1),
                 "%zu elements below %u", elements, lo);
    FUZZ_REQUIRE(elements <= std::uint64_t(hi) + (even ? 1 : 0),
                 "%zu elements above %u", elements, hi);
  }
  if (aniso) {
    FUZZ_REQUIRE(out.metrics.rows() == mrows &&
                     out.metrics.cols() == entry.kept_metrics.size() / mrows + added,
                 "metrics %zu x %zu", out.metrics.rows(), out.metrics.cols());
  } else {
    FUZZ_REQUIRE(out.sizes.size() == entry.kept_sizes.size() + added, "%zu sizes",
                 out.sizes.size());
    FUZZ_REQUIRE(valid_sizes(out.sizes.data() + entry.kept_sizes.size(), added),
                 "invalid size");
  }
}

void straight(Input& in) {
  std::size_t const dim = in.dim();
  std::size_t const mrows = dim == 3 ? 6 : 3;
  unsigned const nodes = in.small(10);
  Coords pos = in.coords(dim, nodes);
  unsigned const form = in.byte() % 6;
  std::size_t const n = in.small(8);
  Ids indices = in.indices(n, nodes);
  std::size_t fields = n;
  if (in.byte() < 8 && fields > 0) --fields;
  Reals const sizes = in.sizes(fields);
  Coords const metrics = in.metrics(in.byte() < 16 ? in.small(7) : mrows, fields);
  bool const even = in.flag();
  unsigned const nefs = in.count(300);
  unsigned const N0 = in.index(nodes), N1 = in.index(nodes), N2 = in.index(nodes);
  double const h0 = in.size(), h1 = in.size();
  Outputs out;
  in.prefill(out.indices);

  // The line each form meshes, for the work estimate and the check.
  Ids line;
  double least = DBL_MAX;
  switch (form) {
    case 0: line = indices; least = least_size(sizes, metrics, n, true); break;
    case 1: line = indices; least = least_size(sizes, metrics, n, false); break;
    case 2: line = indices; break;
    case 3: line = Ids(2); line[0] = N0, line[1] = N1; break;
    case 4: line = Ids(3); line[0] = N0, line[1] = N1, line[2] = N2; break;
    default:
      line = Ids(2);
      line[0] = N0, line[1] = N1;
      least = std::fmin(h0 > 0 ? h0 : DBL_MAX, h1 > 0 ? h1 : DBL_MAX);
  }
  // Each segment is meshed on its own: its count must be quick to build or
  // refused at once, and so must the whole line when it has several.
  double const L = polyline_length(pos, line);
  bool const by_count = form == 2 || form == 3 || form == 4;
  double total = 0, largest = 0;
  for (std::size_t k = 1; k < line.size(); ++k) {
    Ids pair(2);
    pair[0] = line[k - 1], pair[1] = line[k];
    double const d = polyline_length(pos, pair);
    double const count = by_count ? (L > 0 ? 2.0 * nefs * d / L : 0) : 2 * d / least;
    total += count;
    largest = std::fmax(largest, count);
  }
  double const guess = line.size() > 2 ? total : largest;
  if (too_much_work(largest) || too_much_work(guess) || (line.size() > 2 && guess >= 262144.0))
    return;

  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "form %u pos %zu x %zu:", form, pos.rows(), pos.cols());
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nindices:");
    for (unsigned id : indices) std::fprintf(stderr, " %u", id);
    std::fprintf(stderr, "\nsizes:");
    for (double h : sizes) std::fprintf(stderr, " %.17g", h);
    std::fprintf(stderr, "\nmetrics %zu x %zu:", metrics.rows(), metrics.cols());
    for (std::size_t j = 0; j < metrics.cols(); ++j)
      for (std::size_t i = 0; i < metrics.rows(); ++i) std::fprintf(stderr, " %.17g", metrics(i, j));
    std::fprintf(stderr, "\neven %d nefs %u N %u %u %u h %.17g %.17g guess %g\n", even, nefs,
                 N0, N1, N2, h0, h1, guess);
  }
  Entry const entry(pos, out);
  std::size_t const old = out.indices.size();
  using tavix::filum::mesh_straight;
  int status;
  switch (form) {
    case 0: status = mesh_straight(pos, indices, metrics, even, out.indices); break;
    case 1: status = mesh_straight(pos, indices, sizes, even, out.indices); break;
    case 2: status = mesh_straight(pos, indices, nefs, even, out.indices); break;
    case 3: status = mesh_straight(pos, N0, N1, nefs, out.indices); break;
    case 4: status = mesh_straight(pos, N0, N1, N2, nefs, out.indices); break;
    default: status = mesh_straight(pos, N0, N1, h0, h1, even, out.indices); break;
  }
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -5, -199}), "status %d", status);
  if (std::getenv("FUZZ_DEBUG"))
    std::fprintf(stderr, "form %u n %zu nefs %u N %u %u %u h %g %g status %d pos %zu x %zu ld %zu\n",
                 form, n, nefs, N0, N1, N2, h0, h1, status, pos.rows(), pos.cols(), pos.ld());
  if (status != 0) {
    // A segment rejected after earlier ones were meshed takes them back;
    // the storage they grew may stay grown (contents as on entry).
    entry.require_kept(pos, out, -199, true);
    return;
  }
  bool const nothing = ((form <= 1) && n == 0) || ((form >= 2 && form <= 4) && nefs == 0);
  if (nothing) {
    entry.require_kept(pos, out, 0, true);
    return;
  }
  // The polyline nodes in order, each segment's new nodes between them. A
  // segment whose end lies on the node it starts from (length 0) is passed
  // over: the line goes on from that node. The line's nodes are the starts of
  // the meshed segments and the polyline's last node.
  FUZZ_REQUIRE(prefix_kept(out.indices, entry.kept_indices), "existing indices changed");
  std::vector<unsigned> expected = {line[0]};
  for (std::size_t s = 1; s < line.size(); ++s)
    if (!same_point(pos, expected.back(), line[s], dim)) expected.push_back(line[s]);
  if (expected.size() > 1) expected.pop_back();  // the last meshed segment's end ...
  expected.push_back(line.back());               // ... is the polyline's last node
  std::size_t next = entry.c0, k = old;
  for (std::size_t s = 0; s < expected.size(); ++s) {
    FUZZ_REQUIRE(k < out.indices.size() && out.indices[k] == expected[s],
                 "node %zu of the line missing", s);
    ++k;
    if (s + 1 == expected.size()) break;
    std::size_t segment = 0;
    while (k < out.indices.size() && out.indices[k] == next) ++k, ++next, ++segment;
    // A pair of metrics that cannot be interpolated leaves its segment a
    // single element (the placement core's documented outcome).
    if (even && form != 3 && form != 4 && !(form == 0 && segment == 0))
      FUZZ_REQUIRE(segment % 2 == 1, "odd count on segment %zu", s);
  }
  FUZZ_REQUIRE(k == out.indices.size(), "entries past the line's end");
  FUZZ_REQUIRE(pos.cols() == next, "%zu columns for %zu new nodes", pos.cols() - entry.c0,
               next - entry.c0);
  FUZZ_REQUIRE(columns_kept(pos, entry.kept_pos, dim), "existing nodes moved");
  bool const finite_input = finite_values(entry.kept_pos) && finite_values(sizes) &&
                            finite_values(metrics) && std::isfinite(h0) && std::isfinite(h1);
  // No edge joins two polyline nodes on one point (a segment of length 0
  // kept). New nodes closer than the coordinates resolve (sizes of 1e-300
  // beside 121.4) may still round onto each other: that is not checked.
  for (std::size_t j = old; finite_input && j + 1 < out.indices.size(); ++j)
    FUZZ_REQUIRE(out.indices[j] >= entry.c0 || out.indices[j + 1] >= entry.c0 ||
                     !same_point(pos, out.indices[j], out.indices[j + 1], dim),
                 "edge %zu joins two polyline nodes on one point", j - old);
  FUZZ_REQUIRE(!finite_input || nan_free(pos, entry.c0), "NaN output from finite input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  switch (in.byte() % 3) {
    case 0: line<false>(in); break;
    case 1: line<true>(in); break;
    default: straight(in); break;
  }
  return 0;
}
