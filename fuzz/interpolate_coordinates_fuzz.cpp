// interpolate_coordinates on hostile polylines and placements.
#include <filum.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

// Decodes a coordinate matrix, a polyline with its parameters and a set of nodes to place with
// theirs, then makes one call that may rewrite pos in place. A nonzero status must leave pos
// untouched; a success must keep its shape and, for finite input, hold no NaN. The order of the
// reads fixes what each byte means, so changing it alters how saved inputs decode.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  std::size_t const rows = in.dim();
  unsigned const nodes = in.small(12);
  tavix::dense2D<double> pos = in.coords(rows, nodes);
  std::size_t const n = in.small(8);
  tavix::dense1D<unsigned int, 8> indices = in.indices(n, nodes);
  // About one time in sixteen the parameters are one longer than the indices, so mismatched
  // lengths are tried too.
  tavix::dense1D<double, 8> params = in.params(n + (in.byte() < 16 ? 1 : 0));
  std::size_t const m = in.small(8);
  tavix::dense1D<unsigned int, 8> new_indices = in.indices(m, nodes);
  tavix::dense1D<double, 8> new_params = in.params(m + (in.byte() < 16 ? 1 : 0));

  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "pos before:");
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nindices:");
    for (unsigned x : indices) std::fprintf(stderr, " %u", x);
    std::fprintf(stderr, "\nnew indices:");
    for (unsigned x : new_indices) std::fprintf(stderr, " %u", x);
    std::fprintf(stderr, "\n");
  }
  // Taken before the call, as is the finiteness test, because a success may overwrite the
  // coordinates.
  Snapshot const before(pos);
  bool const finite_input =
      finite_values(pos) && finite_values(params) && finite_values(new_params);
  int const status =
      tavix::filum::interpolate_coordinates(pos, indices, params, new_indices, new_params);
  FUZZ_REQUIRE(documented(status, {0, -2, -3, -4, -5}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(before.unchanged(), "pos changed on status %d", status);
    return 0;
  }
  FUZZ_REQUIRE(pos.rows() == rows && pos.cols() == nodes, "pos reshaped");
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "pos:");
    for (std::size_t j = 0; j < pos.cols(); ++j)
      for (std::size_t i = 0; i < pos.rows(); ++i) std::fprintf(stderr, " %.17g", pos(i, j));
    std::fprintf(stderr, "\nparams:");
    for (double x : params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nnew params:");
    for (double x : new_params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\n");
  }
  // The whole matrix is tested, not a tail of it, since no columns are appended.
  FUZZ_REQUIRE(!finite_input || nan_free(pos), "NaN output from finite input");
  return 0;
}
