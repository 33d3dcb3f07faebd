// spline_point and mesh_spline (sizes and metrics) on hostile chains, fields,
// chordal errors and element-count bounds.
#include <filum.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

template <int dim>
void point(Input& in) {
  // The length of p is fixed by the template, while one byte value in eight draws the row count of
  // pos separately, so the two can disagree.
  std::size_t const rows = in.byte() < 32 ? in.dim() : dim;
  unsigned const nodes = in.small(6);
  tavix::dense2D<double> const pos = in.coords(rows, nodes);
  // Separate declarators are evaluated from left to right, so the input bytes go to i0 up to i3 in
  // a fixed order. Draws placed directly in the call's argument list would have no such guarantee.
  unsigned const i0 = in.index(nodes), i1 = in.index(nodes), i2 = in.index(nodes),
                 i3 = in.index(nodes);
  double const t = in.real();
  tavix::vector_fixed<double, dim> p;
  // Fills the point with a known value, so that a failing call can be shown to have left each
  // coordinate alone.
  p = -7.0;
  int const status = tavix::filum::spline_point(pos, i0, i1, i2, i3, t, p);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -4, -5}), "status %d", status);
  if (status != 0) {
    for (int i = 0; i < dim; ++i) FUZZ_REQUIRE(p[i] == -7.0, "point written on %d", status);
    return;
  }
  // The cubic of four finite nodes at a finite t can still overflow (|t| or
  // the coordinates near the largest double): only tame inputs are checked.
  bool const tame = finite_values(pos) && std::fabs(t) <= 1e3;
  // Seventeen significant digits are enough to read back exactly the same double, so a printed
  // case can be rebuilt.
  if (tame && std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "t %.17g ids %u %u %u %u pos", t, i0, i1, i2, i3);
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\npoint");
    for (int i = 0; i < dim; ++i) std::fprintf(stderr, " %.17g", p[i]);
    std::fprintf(stderr, "\n");
  }
  // The loop does not run at all for inputs that are not tame. Only NaN is refused; an infinite
  // coordinate would pass.
  for (int i = 0; tame && i < dim; ++i) FUZZ_REQUIRE(!std::isnan(p[i]), "NaN point from finite input");
}

// Of the 256 byte values, 16 give a special value, 48 give zero, 96 a positive value from 0.01 to
// 10, and 96 a negative one from -0.5 to -0.0005. Both signs therefore get equal weight.
double chordal_error(Input& in) {
  std::uint8_t const b = in.byte();
  // A tolerance of 1e-12 on a curve a hundred units long asks for millions
  // of samples or elements: real work. Far smaller ones are refused at once.
  if (b < 16) return Input::special(b) == 1e-12 ? 1e-300 : Input::special(b);
  if (b < 64) return 0;
  if (b < 160) return in.between(0.01, 10);
  return -in.between(0.0005, 0.5);
}

// One body drives both mesh_spline overloads. The field array that is not wanted stays empty, so
// each instantiation compiles both calls but runs only the one chosen by aniso.
template <bool aniso>
void mesh(Input& in) {
  std::size_t const rows = in.dim();
  // A symmetric matrix has 6 independent entries in three dimensions and 3 in two, which sets the
  // rows of a metric column.
  std::size_t const mrows = rows == 3 ? 6 : 3;
  unsigned const nodes = in.small(10);
  tavix::dense2D<double> pos = in.coords(rows, nodes);
  std::size_t const n = in.small(10);
  tavix::dense1D<unsigned int, 8> const indices = in.indices(n, nodes);
  std::size_t fields = n + (in.byte() < 16 ? in.small(2) : 0);
  // The test for zero keeps the unsigned count from wrapping round. With n = 5 and no extra
  // fields, this leaves 4.
  if (in.byte() < 8 && fields > 0) --fields;  // one field short
  tavix::dense1D<double, 8> const sizes = aniso ? tavix::dense1D<double, 8>() : in.sizes(fields);
  tavix::dense2D<double> const metrics =
      aniso ? in.metrics(in.byte() < 16 ? in.small(7) : mrows, fields) : tavix::dense2D<double>();
  bool const even = in.flag();
  // The bounds are drawn independently, so the minimum may exceed the maximum. The element-count
  // check after the call allows for that.
  unsigned const nefs_min = in.count(20), nefs_max = in.count(400);
  double const chordal = chordal_error(in);
  double const min_size = in.byte() < 128 ? 0 : in.size();
  double const background = in.byte() < 128 ? 0 : in.size();
  double const gradation = in.byte() < 96 ? -1 : in.between(0, 3);
  tavix::dense1D<unsigned int, 8> out_indices;
  tavix::dense1D<double, 8> out_params, out_sizes;
  tavix::dense2D<double> out_metrics;
  // The outputs start with contents of their own, because the call must append to them. The old
  // sizes recorded below mark where the new entries begin.
  in.prefill(out_indices);
  in.prefill(out_params);
  if (aniso)
    in.prefill(out_metrics, mrows);
  else
    in.prefill(out_sizes);

  // Skip lines of millions of elements: a correct library builds them, slowly.
  double least = DBL_MAX;
  // Fields beyond n are ignored, and a list that is one short is not read past its end.
  for (std::size_t k = 0; k < fields && k < n; ++k) {
    // For metrics, the smallest size any entry could prescribe.
    double big = 0;
    // fmax passes over NaN entries. A largest entry of 100 gives h = 0.1; if all entries are zero,
    // h is infinite and does not lower the minimum.
    for (std::size_t i = 0; aniso && i < metrics.rows(); ++i)
      big = std::fmax(big, std::fabs(metrics(i, k)));
    double const h = aniso ? 1 / std::sqrt(big) : sizes[k];
    // The comparison with zero also drops NaN, which would otherwise spoil the estimate.
    if (h > 0 && h < least) least = h;
  }
  // A polyline of length 10 with a smallest size of 0.1 gives 400. The next line caps that at
  // nefs_max, so a maximum of 50 counts as 50 elements of work.
  double const guess = 4 * polyline_length(pos, indices) / least;
  if (too_much_work(std::fmin(guess, double(nefs_max)))) return;

  // Printed before the call, so the input is on record even if the library crashes or doesn't
  // return.
  if (std::getenv("FUZZ_DEBUG_ALL")) {
    std::fprintf(stderr, "pos %zu x %zu:", pos.rows(), pos.cols());
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < rows; ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nindices:");
    for (unsigned id : indices) std::fprintf(stderr, " %u", id);
    std::fprintf(stderr, "\nsizes:");
    for (double h : sizes) std::fprintf(stderr, " %.17g", h);
    std::fprintf(stderr, "\nmetrics %zu x %zu:", metrics.rows(), metrics.cols());
    for (std::size_t j = 0; j < metrics.cols(); ++j)
      for (std::size_t i = 0; i < metrics.rows(); ++i) std::fprintf(stderr, " %.17g", metrics(i, j));
    std::fprintf(stderr, "\neven %d nefs %u %u chordal %.17g min %.17g bg %.17g grad %.17g\n",
                 even, nefs_min, nefs_max, chordal, min_size, background, gradation);
  }
  // The snapshots serve the failures that must leave everything alone. The plain copies serve
  // status -199, where only contents and shape have to match, and the prefix checks after a
  // success.
  Snapshot const s_pos(pos), s_ids(out_indices), s_params(out_params), s_sizes(out_sizes),
      s_metrics(out_metrics);
  auto const kept_ids = values(out_indices);
  auto const kept_params = values(out_params);
  auto const kept_sizes = values(out_sizes);
  auto const kept_metrics = values(out_metrics);
  // Has to be worked out before the call, which appends the new nodes to pos. Afterwards a NaN in
  // the output would make the input look non-finite and switch off the last check.
  bool const finite_pos = finite_values(pos);
  std::size_t const N = pos.cols(), old = out_indices.size(), old_p = out_params.size(),
                    old_f = aniso ? out_metrics.cols() : out_sizes.size();
  // Negative at first, so a call that doesn't write it fails either way: an error must set it to
  // 0, and a success must not leave it below 0.
  double deviation = -7;
  int const status =
      aniso ? tavix::filum::mesh_spline(pos, indices, metrics, even, nefs_min, nefs_max, chordal,
                                        min_size, background, gradation, out_indices,
                                        out_params, out_metrics, deviation)
            : tavix::filum::mesh_spline(pos, indices, sizes, even, nefs_min, nefs_max, chordal,
                                        min_size, background, gradation, out_indices,
                                        out_params, out_sizes, deviation);
  // Status -13 is accepted from the metric overload only.
  if (aniso)
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -5, -8, -13, -199}), "status %d", status);
  else
    FUZZ_REQUIRE(documented(status, {0, -1, -2, -3, -5, -8, -199}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(deviation == 0, "max_deviation %g on %d", deviation, status);
    if (status != -199) {
      FUZZ_REQUIRE(s_pos.unchanged() && s_ids.unchanged() && s_params.unchanged() &&
                       s_sizes.unchanged() && s_metrics.unchanged(),
                   "outputs changed, status %d", status);
      return;
    }
    // Out of storage: contents and shapes as on entry, capacity may differ.
    FUZZ_REQUIRE(pos.cols() == N && pos.rows() == rows, "pos reshaped on -199");
    FUZZ_REQUIRE(same_bits(values(out_indices), kept_ids) &&
                     same_bits(values(out_params), kept_params) &&
                     same_bits(values(out_sizes), kept_sizes) &&
                     same_bits(values(out_metrics), kept_metrics),
                 "outputs changed on -199");
    return;
  }
  FUZZ_REQUIRE(!(deviation < 0), "max_deviation %g", deviation);
  FUZZ_REQUIRE(prefix_kept(out_indices, kept_ids) && prefix_kept(out_params, kept_params),
               "existing entries changed");
  // The line runs from the second index to the last but one: indices 4, 7, 9, 2 must give a line
  // from 7 to 9. This relies on chains too short for that having been refused. The result m is the
  // number of new nodes, which pos must have gained as columns.
  std::size_t const m = check_new_line(out_indices, old, indices[1], indices[n - 2], N);
  FUZZ_REQUIRE(pos.cols() == N + m, "%zu columns for %zu new nodes", pos.cols() - N, m);
  // Metrics too far apart to share a basis in floating point give a line of
  // its end nodes only (documented).
  FUZZ_REQUIRE(m + 1 >= nefs_min || m + 1 > nefs_max || (aniso && m == 0),
               "%zu elements below nefs_min %u", m + 1, nefs_min);
  std::size_t const added = out_indices.size() - old;
  FUZZ_REQUIRE(out_params.size() == old_p + added, "%zu parameters for %zu nodes",
               out_params.size() - old_p, added);
  // The comparison is exact: the ends must be 0 and 1 themselves, not values rounded close to
  // them.
  FUZZ_REQUIRE(out_params[old_p] == 0 && out_params.back() == 1, "parameters run %g .. %g",
               out_params[old_p], out_params.back());
  // Evaluates the conditions of the later checks in advance, so that the details can be printed
  // before a failed check ends the run.
  bool const suspicious = !non_decreasing(out_params.data() + old_p, added) ||
                          (!aniso && !valid_sizes(out_sizes.data() + old_f, added));
  if (suspicious && std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "pos %zu x %zu:", pos.rows(), N);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t i = 0; i < rows; ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nindices:");
    for (unsigned id : indices) std::fprintf(stderr, " %u", id);
    std::fprintf(stderr, "\nsizes:");
    for (double h : sizes) std::fprintf(stderr, " %.17g", h);
    std::fprintf(stderr, "\neven %d nefs %u %u chordal %.17g min %.17g bg %.17g grad %.17g\nparams:",
                 even, nefs_min, nefs_max, chordal, min_size, background, gradation);
    for (std::size_t k = old_p; k < out_params.size(); ++k) std::fprintf(stderr, " %.17g", out_params[k]);
    std::fprintf(stderr, "\nout sizes:");
    for (std::size_t k = old_f; k < out_sizes.size(); ++k) std::fprintf(stderr, " %.17g", out_sizes[k]);
    std::fprintf(stderr, "\n");
  }
  // Equal neighbouring parameters are allowed; only a step backwards fails.
  FUZZ_REQUIRE(non_decreasing(out_params.data() + old_p, added), "parameters decrease");
  if (aniso) {
    FUZZ_REQUIRE(out_metrics.cols() == old_f + added && out_metrics.rows() == mrows,
                 "metrics %zu x %zu", out_metrics.rows(), out_metrics.cols());
  } else {
    FUZZ_REQUIRE(out_sizes.size() == old_f + added, "%zu sizes", out_sizes.size() - old_f);
    FUZZ_REQUIRE(valid_sizes(out_sizes.data() + old_f, added), "invalid size");
  }
  bool const finite_input = finite_pos && finite_values(sizes) && finite_values(metrics) &&
                            std::isfinite(chordal) && std::isfinite(min_size) &&
                            std::isfinite(background) && std::isfinite(gradation);
  // Reads as "finite input implies no NaN". The offsets N, old_p and old_f point at the first new
  // entry of each output, since the older contents are not this call's results.
  FUZZ_REQUIRE(!finite_input || (nan_free(pos, N) && nan_free(out_params, old_p) &&
                                 nan_free(out_sizes, old_f) && nan_free(out_metrics, old_f)),
               "NaN output from finite input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  // Remainders 2 and 3 both reach the default, so half of the byte values test sizes, a quarter
  // metrics and a quarter single points.
  switch (in.byte() % 4) {
    case 0: in.flag() ? point<2>(in) : point<3>(in); break;
    case 1: mesh<true>(in); break;
    default: mesh<false>(in); break;
  }
  return 0;
}
