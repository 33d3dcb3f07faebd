// subdivide on hostile parameters, sizes, index vectors and count bounds.
#include <filum.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "kernel/size_laws.h"

using namespace filum_fuzz;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  std::size_t const points = in.small(10);
  tavix::dense1D<double, 8> params = in.byte() < 128 ? in.params(points) : in.reals(points);
  // Usually there is one size per point. One byte value in sixteen draws the length separately, so
  // the arrays may disagree.
  tavix::dense1D<double, 8> sizes = in.sizes(in.byte() < 16 ? in.small(10) : points);
  tavix::dense1D<unsigned int, 8> const indices =
      in.indices(in.small(10), static_cast<unsigned>(points));
  bool const round_up = in.flag(), even = in.flag();
  // Nothing orders the two bounds, so lo may be above hi.
  unsigned const lo = in.count(20), hi = in.count(400);
  tavix::dense1D<unsigned int, 8> out;
  in.prefill(out);

  // Skip lines of millions of elements, which a correct library builds.
  double measure = 0;
  for (std::size_t k = 1; k < indices.size(); ++k) {
    unsigned const a = indices[k - 1], b = indices[k];
    // An index outside either array ends the estimate before it can be used for reading. The sum
    // so far is kept, and the call is still made with the bad index.
    if (a >= params.size() || b >= params.size() || a >= sizes.size() || b >= sizes.size()) break;
    measure += tavix::filum::detail::normalized_edge_length(std::fabs(params[b] - params[a]),
                                                            sizes[a], sizes[b]);
  }
  // The cap is applied before the floor, so lo wins if the bounds conflict. With lo 20 and hi 400,
  // a measure of 1000 counts as 400 and one of 5 as 20; with lo 20 and hi 5 the count is 20.
  double const count = std::fmax(std::fmin(measure, double(hi)), double(lo));
  // The measure is tested by itself as well, so an enormous one is skipped even if hi would keep
  // the count small.
  if (too_much_work(count) || too_much_work(measure)) return 0;

  Snapshot const s_params(params), s_sizes(sizes), s_out(out);
  // params and sizes are inputs that the call also extends, so the later checks need copies of
  // what they held on entry.
  auto const kept_params = values(params), kept_sizes = values(sizes);
  auto const kept_out = values(out);
  std::size_t const p = params.size(), old = out.size();
  int const status =
      tavix::filum::subdivide(params, sizes, indices, round_up, even, lo, hi, out);
  FUZZ_REQUIRE(documented(status, {0, -2, -6, -199}), "status %d", status);
  if (status != 0) {
    // Status -199 is held to equal contents only, because storage may have been replaced before
    // memory ran out.
    if (status != -199) {
      FUZZ_REQUIRE(s_params.unchanged() && s_sizes.unchanged() && s_out.unchanged(),
                   "changed, status %d", status);
      return 0;
    }
    FUZZ_REQUIRE(same_bits(values(params), kept_params) && same_bits(values(sizes), kept_sizes) &&
                     same_bits(values(out), kept_out),
                 "changed on -199");
    return 0;
  }
  FUZZ_REQUIRE(prefix_kept(params, kept_params) && prefix_kept(sizes, kept_sizes) &&
                   prefix_kept(out, kept_out),
               "existing entries changed");
  // The unsigned subtraction relies on the prefix check above, which rules out an array that has
  // shrunk.
  std::size_t const r = params.size() - p;
  FUZZ_REQUIRE(sizes.size() == kept_sizes.size() + r, "%zu sizes for %zu points",
               sizes.size() - kept_sizes.size(), r);
  // Here the line runs from the first index to the last. The count of new points it names must
  // equal the number of parameters appended.
  std::size_t const m =
      check_new_line(out, old, indices[0], indices[indices.size() - 1], p);
  FUZZ_REQUIRE(m == r, "%zu new points, %zu named", r, m);
  std::size_t const elements = r + 1;
  // A single element, meaning no new point, is accepted even below lo. With lo = 4, three elements
  // fail but one passes.
  FUZZ_REQUIRE(elements >= lo || elements == 1, "%zu elements below %u", elements, lo);
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "params:");
    for (double x : kept_params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nsizes:");
    for (double x : kept_sizes) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nindices:");
    for (unsigned x : indices) std::fprintf(stderr, " %u", x);
    std::fprintf(stderr, "\nround_up %d even %d lo %u hi %u\nnew:", round_up, even, lo, hi);
    // sizes may have begun with a different length from params, so it needs its own offset: with 5
    // old parameters and 7 old sizes, point 6 belongs to sizes[8].
    for (std::size_t k = p; k < params.size(); ++k)
      std::fprintf(stderr, " (%.17g, %.17g)", params[k], sizes[kept_sizes.size() + k - p]);
    std::fprintf(stderr, "\n");
  }
  // Finiteness is judged on the copies from before the call, because the arrays now hold the
  // results under test.
  FUZZ_REQUIRE(!(finite_values(kept_params) && finite_values(kept_sizes)) ||
                   (nan_free(params, p) && nan_free(sizes, kept_sizes.size())),
               "NaN output from finite input");
  return 0;
}
