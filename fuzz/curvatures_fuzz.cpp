// curvatures and parametric_curvatures on hostile polylines and edge sets.
#include <filum.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

namespace {

// Draws coordinates and a line of indices independently, so the line may be empty, repeat nodes or
// be longer than the node list.
void polyline(Input& in) {
  std::size_t const rows = in.dim();
  unsigned const nodes = in.small(16);
  tavix::dense2D<double> const pos = in.coords(rows, nodes);
  tavix::dense1D<unsigned int, 8> const indices = in.indices(in.small(16), nodes);
  tavix::dense1D<double, 8> out;
  in.prefill(out);
  int const status = tavix::filum::curvatures(pos, indices, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -199}), "status %d", status);
  if (status != 0) {
    // out was prefilled, so this shows that a failure clears old values instead of leaving them in
    // place.
    FUZZ_REQUIRE(out.empty(), "output not emptied on status %d", status);
    return;
  }
  FUZZ_REQUIRE(out.size() == indices.size(), "%zu values for %zu positions", out.size(),
               indices.size());
  // Written as a negated comparison so that NaN passes here; the next check rejects NaN, but only
  // when the coordinates were all finite.
  for (double k : out) FUZZ_REQUIRE(!(k < 0), "negative curvature %g", k);
  FUZZ_REQUIRE(!finite_values(pos) || nan_free(out), "NaN output from finite input");
}

void parametric(Input& in) {
  unsigned const nodes = in.small(16);
  tavix::dense1D<double, 8> const params = in.params(nodes);
  std::size_t const edges = in.small(16);
  // Most inputs get two rows; a byte below 16 draws the row count from in.small(4) instead, to try
  // malformed connectivities.
  tavix::dense2D<unsigned int> connect =
      in.matrix_of<unsigned int>(in.byte() < 16 ? in.small(4) : 2, edges);
  for (std::size_t j = 0; j < connect.cols(); ++j)
    for (std::size_t i = 0; i < connect.rows(); ++i) connect(i, j) = in.index(nodes);
  std::size_t const drows = in.dim();
  // Normally there is one derivative column per node. The other branch draws the column count on
  // its own, so it can disagree with params.
  tavix::dense2D<double> const derivatives =
      in.coords(drows, in.byte() < 16 ? in.small(17) : nodes);
  tavix::dense1D<double, 8> out;
  in.prefill(out);
  int const status = tavix::filum::parametric_curvatures(params, connect, derivatives, out);
  // A status of -1 is not in this list, so it is reported as a failure of the check.
  FUZZ_REQUIRE(documented(status, {0, -2, -3, -199}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(out.empty(), "output not emptied on status %d", status);
    return;
  }
  // Values are counted per node, not per edge: 5 nodes joined by 2 edges need 5 values, while an
  // empty connectivity needs none.
  FUZZ_REQUIRE(out.size() == (connect.empty() ? 0 : nodes), "%zu values for %u nodes",
               out.size(), nodes);
  // The dump comes before the NaN check so that the inputs are already printed if that check
  // fails. Seventeen significant digits are enough to read each finite double back exactly.
  if (std::getenv("FUZZ_DEBUG")) {
    std::fprintf(stderr, "params:");
    for (double x : params) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\nedges:");
    for (std::size_t j = 0; j < connect.cols(); ++j)
      std::fprintf(stderr, " (%u %u)", connect(0, j), connect.rows() > 1 ? connect(1, j) : 0u);
    std::fprintf(stderr, "\nD %zu x %zu:", derivatives.rows(), derivatives.cols());
    for (std::size_t j = 0; j < derivatives.cols(); ++j)
      for (std::size_t i = 0; i < derivatives.rows(); ++i)
        std::fprintf(stderr, " %.17g", derivatives(i, j));
    std::fprintf(stderr, "\nout:");
    for (double x : out) std::fprintf(stderr, " %.17g", x);
    std::fprintf(stderr, "\n");
  }
  FUZZ_REQUIRE(!(finite_values(params) && finite_values(derivatives)) || nan_free(out),
               "NaN output from finite input");
}

}  // namespace

// One flag read from the input chooses the check, and the same Input then supplies its arguments,
// so a given input repeats the same case.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  if (in.flag())
    polyline(in);
  else
    parametric(in);
  return 0;
}
