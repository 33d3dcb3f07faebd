// normals on hostile 2D edge meshes and weight exponents.
#include <filum.h>

#include <cfloat>

#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace filum_fuzz;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in(data, size);
  std::size_t const rows = in.byte() < 32 ? in.dim() : 2;
  unsigned const nodes = in.small(16);
  tavix::dense2D<double> const pos = in.coords(rows, nodes);
  // A byte below 16 draws the row count, so that connectivity without exactly two rows is tried
  // too.
  tavix::dense2D<unsigned int> connect =
      in.matrix_of<unsigned int>(in.byte() < 16 ? in.small(4) : 2, in.small(16));
  for (std::size_t j = 0; j < connect.cols(); ++j)
    for (std::size_t i = 0; i < connect.rows(); ++i) connect(i, j) = in.index(nodes);
  std::uint8_t const mode = in.byte();
  // DBL_MAX and -DBL_MAX are finite, so the NaN check at the end still holds for these two
  // exponents.
  double const p = mode < 32 ? DBL_MAX : mode < 64 ? -DBL_MAX : in.real();
  bool const unit = in.flag();
  tavix::dense2D<double> out;
  // Filled beforehand so that the checks for an emptied output can tell clearing from never having
  // been written.
  in.prefill(out, 2);
  int const status = tavix::filum::normals(pos, connect, p, unit, out);
  FUZZ_REQUIRE(documented(status, {0, -1, -2, -199}), "status %d", status);
  if (status != 0) {
    FUZZ_REQUIRE(out.rows() == 0 && out.cols() == 0, "output not emptied on %d", status);
    return 0;
  }
  if (pos.empty() || connect.empty()) {
    FUZZ_REQUIRE(out.rows() == 0 && out.cols() == 0, "output not emptied");
    return 0;
  }
  // There is one column per node, not per edge: 5 nodes with a single edge still give 2 x 5.
  FUZZ_REQUIRE(out.rows() == 2 && out.cols() == nodes, "normals %zu x %zu for %u nodes",
               out.rows(), out.cols(), nodes);
  FUZZ_REQUIRE(!(finite_values(pos) && std::isfinite(p)) || nan_free(out),
               "NaN output from finite input");
  return 0;
}
